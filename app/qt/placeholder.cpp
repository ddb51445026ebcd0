// The Qt front end's widgets.
