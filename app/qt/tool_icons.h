// The pictures of the map page's tool buttons, drawn at start.
#pragma once

#include <QIcon>

namespace qv {

enum class ToolIcon { ZoomExtents, ZoomIn, ZoomOut, Pan, ZoomWindow, PreviousView };

QIcon DrawToolIcon(ToolIcon which, int size = 24);

}  // namespace qv
