// The point files of other surveying software (CASS, SV300, CT2100,
// TOPCON): one point per line, fields joined by single commas, no header.
#pragma once

#include <string>
#include <string_view>

#include "exchange/text_io.h"

namespace qv {

class TStringGrid;
class TStringList;
struct MapModel;
struct MapExtents;

enum class PointFormat { CASS, SV300, CT2100, TOPCON };

// The dialog filters of a format: the full one ("CASS (*.dat)|*.dat|All
// files (*.*)|*.*") and the short one of the stake-out imports.
const char* PointFileFilter(PointFormat format);
const char* PointFileShortFilter(PointFormat format);

// The texts of one point.
struct PointText {
  std::string_view name, code, north, east, elevation;
};

// Appends the line of one point (without line end); index is the SV300
// index field.
void AppendPointLine(std::string& out, PointFormat format, long long index, const PointText& p);

// Reads one line of a point file; the SV300 index is dropped.  Sets cut
// when a field was longer than kMaxFieldBytes.
PointText ReadPointLine(PointFormat format, std::string_view line, bool& cut);

// A grid source of points.
struct GridPointSource {
  int nameColumn, codeColumn;
  int coordinateColumn;  // the first of the two plan-coordinate columns
  int elevationColumn;
  int columns;           // the list's columns: 0 .. columns - 1
  bool zeroEmpty;        // an empty coordinate or elevation is written as "0"
};
extern const GridPointSource kRawRecordPoints;  // StringGrid7
extern const GridPointSource kListPoints;       // StringGrid1 and StringGrid2

// Appends one line per grid row with data, up to the list's last filled row
// (a blank row between them is skipped); a point without a name is written
// with an empty name.  The known and stake-out points write an empty
// coordinate or elevation cell as "0" (the grid does not change); the raw
// records write it empty.  A cell with a comma or a line break raises
// Exception naming it (CheckFieldCell).
void ExportGridPoints(PointFormat format, const TStringGrid& grid, const GridPointSource& source,
                      int coordinateOrder, TStringList& out);

// Appends one line per map point 0 to PointLast, deleted ones included: the
// control-point name or the point number, an empty code, the coordinates in
// the general number format.  A name with a comma or a line break raises
// Exception naming the point.
void ExportMapPoints(PointFormat format, const MapModel& map, TStringList& out);

// Fills the known-point or stake-out grid from point-file lines (line k into
// row k + 1) after emptying columns 0 to 4; grows the grid when needed and
// widens the extents by every point with a numeric north and east.
ImportResult ImportPointFile(PointFormat format, const TStringList& lines, TStringGrid& grid,
                             int coordinateOrder, MapExtents& extents);

}  // namespace qv
