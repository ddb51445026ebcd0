// The drawing's DXF export ("转成DXF格式"): the file's layout and the checks
// of every input before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/road.h"
#include "symbols/feature_dxf.h"

namespace qv {

class DxfWriter;
class TForm1;
struct MapModel;

constexpr char kDrawingDxfFilter[] = "Auto Cad files (*.dxf)|*.dxf|All files (*.*)|*.*";

// The range of the DXF output scale (the map scale denominator): the symbol
// writers divide lengths by it, so a tiny or huge value would make them
// work without end.
constexpr double kMinDxfOutputScale = 1;
constexpr double kMaxDxfOutputScale = 1000000;

// The last index a loop over a kind may reach: its last index, or less when
// the array is shorter.
inline int64_t LastIndexOf(int32_t last, size_t size) {
  return last < static_cast<int64_t>(size) ? last : static_cast<int64_t>(size) - 1;
}

// The output name of the chosen one: kept when its file name is longer than
// ".dxf" and ends in ".dxf" (in any case), else with ".dxf" appended.  The
// name is never changed otherwise, so the folder and the file keep their
// spelling.
std::string DrawingDxfName(const std::string& chosen);

// A layer name as the export writes it: an empty name as "0", a CR or LF
// inside it as a blank, and each character that CAD programs refuse in a
// layer name (< > / \ " : ; ? * | = `) as "_".
std::string DxfLayerNameOf(std::string_view stored);
// The layer names as the export writes them, by layer index 0 .. LayerLast.
std::vector<std::string> DxfLayerNames(const MapModel& map);
// The layer records: each distinct name of `names` once (layer names are
// compared without ASCII case, as CAD programs do), then "0" when it was not
// among them, then "序号" and "高程标注" (the layers of the points' numbers
// and elevation labels) when there are layers or points.
void WriteDrawingLayerRecords(DxfWriter& w, const std::vector<std::string>& names,
                              bool points);

// What the entity passes write besides the map's features.
struct DrawingGridPoint {
  double north, east, elevation;  // metres
};
struct DrawingExtras {
  std::vector<DrawingGridPoint> knownPoints;     // point symbol 1
  std::vector<DrawingGridPoint> stakeoutPoints;  // point symbol 5
  const TROAD* road = nullptr;                   // intersection points, or none
  double roadMetresPerUnit = 1;
};

// The export's inputs from the window, each checked: the output scale from
// Edit1 (a number from kMinDxfOutputScale to kMaxDxfOutputScale), the three
// template pieces from the start directory (readable and not empty), and as
// the display check boxes say the grids' points and the road (every cell
// the passes convert, and no row past the 255th element), and every line and area (none may write more
// entities than a feature may: CheckLineFeatureDxf, CheckAreaFeatureDxf).
// False with the message naming the first bad one.
struct DrawingExportInputs {
  DrawingExportInputs() = default;
  DrawingExportInputs(const DrawingExportInputs&) = delete;
  DrawingExportInputs& operator=(const DrawingExportInputs&) = delete;
  double scale = 0;
  std::string pieces[3];
  TROAD road;  // a copy refilled from StringGrid5; extras.road points here
  DrawingExtras extras;
};
bool ReadDrawingExportInputs(TForm1& form, DrawingExportInputs& in, std::string& fault);
// What the symbol writers read of the settings page and the symbol tables.
SymbolDxfOptions DrawingSymbolOptions(const TForm1& form);

// The whole DXF file: the first piece, the layer records, the second piece,
// every point, line and area by its symbol, the grids' points and the road,
// a line break and the third piece.  The features are formatted in pieces
// on worker threads (WriteDxfPieces) and reach the file in order; progress
// runs on the calling thread between pieces and while it waits (the
// window's pending messages).
void WriteDrawingDxf(DxfWriter& w, const std::string pieces[3], const MapModel& map,
                     const SymbolDxfOptions& options, const DrawingExtras& extras,
                     const std::function<void()>& progress);

}  // namespace qv
