// The program's process-wide state, grouped by role.  The program makes one
// AppState; each test makes a fresh one.
#pragma once

#include <memory>
#include <string>

#include "core/dxf_context.h"
#include "core/lists.h"
#include "core/map_model.h"
#include "core/road.h"
#include "core/symbol_tables.h"
#include "core/tin.h"
#include "core/ui_text.h"
#include "core/units.h"
#include "core/view.h"

namespace qv {

struct AppState {
  Units units;
  UiText uiText;
  SymbolTables symbols;
  MapModel map;
  Lists lists;
  TROAD road;
  CrossSections sections;
  ViewState view;
  DxfContext dxf;
  std::unique_ptr<Tin> tin = std::make_unique<Tin>();

  // The current directory at start-up: the symbol tables and the DXF
  // template pieces are read from it.
  std::string StartDirectory;
  // The map image's size taken at start-up.
  int ViewHeight = 445, ViewWidth = 746;
  // The road grid in which a mouse button last went down (5 or 6, 0 before
  // any): the road page's list commands act on it.
  int LastRoadGrid = 0;
};

}  // namespace qv
