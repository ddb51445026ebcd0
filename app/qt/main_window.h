// The main window of QVTOOLS: the form window of TForm1 with the map page's
// tool pictures, the outer size and position the form gives, and the close
// event.
#pragma once

#include <QString>

#include "core/form1.h"
#include "qt/form_window.h"

namespace qv {

class MainWindow : public FormWindow {
 public:
  MainWindow(TForm1& form, QtHost& host);

  // Shows the window with the form's outer size, centred on the screen.
  void ShowCentred();
  // Saves a picture of the window with each reachable page shown into dir
  // (<page name>.png), then shows the page shown before.  False when a
  // picture could not be written.
  bool SaveScreenshots(const QString& dir);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TForm1& form1_;
};

}  // namespace qv
