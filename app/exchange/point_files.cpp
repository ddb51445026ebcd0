/*
 * Converts points between the main window's grids or the map model and the comma-separated lines
 * of four point formats, and holds the menu commands for them. Each format has a layout that gives
 * the field slot of index, name, code, north, east and elevation. AppendPointLine places a point's
 * texts into those slots and ReadPointLine takes them back out, so writing and reading share one
 * description. Grid exports read the columns a GridPointSource names, map exports read the point
 * array, and imports fill columns 0 to 4 of the known-point or stake-out grid. The command helpers
 * own the dialogs, the saving and the truncation warning.
 */
#include "exchange/point_files.h"

#include <algorithm>

#include "core/form1.h"
#include "core/grid_cells.h"
#include "core/map_model.h"
#include "platform/components.h"
#include "platform/text.h"

namespace qv {

namespace {

// Where each text sits in a format's line; -1 when the format has no such
// field.
struct Layout {
  // Fields on a line; every slot below is less than this.
  int fields;
  // Slot of each text; only index is ever -1, the other five are set in every layout.
  int index, name, code, north, east, elevation;
};

const Layout& LayoutOf(PointFormat format) {
  static const Layout kLayouts[] = {
      {5, -1, 0, 1, 3, 2, 4},  // CASS: name, code, east, north, elevation
      {6, 0, 1, 2, 4, 3, 5},   // SV300: index, name, code, east, north, elevation
      {5, -1, 0, 4, 1, 2, 3},  // CT2100: name, north, east, elevation, code
      {5, -1, 0, 1, 2, 3, 4},  // TOPCON: name, code, north, east, elevation
  };
  // Indexed by the enum value, so the rows must stay in PointFormat order, as must both filter
  // tables.
  return kLayouts[static_cast<int>(format)];
}

}  // namespace

const char* PointFileFilter(PointFormat format) {
  static const char* const kFilters[] = {
      "CASS (*.dat)|*.dat|All files (*.*)|*.*", "SV300 (*.txt)|*.txt|All files (*.*)|*.*",
      "CT2100 (*.txt)|*.txt|All files (*.*)|*.*", "TOPCON (*.txt)|*.txt|All files (*.*)|*.*"};
  return kFilters[static_cast<int>(format)];
}

const char* PointFileShortFilter(PointFormat format) {
  static const char* const kFilters[] = {"CASS (*.dat)|*.dat", "SV300 (*.txt)|*.txt",
                                         "CT2100 (*.txt)|*.txt", "TOPCON (*.txt)|*.txt"};
  return kFilters[static_cast<int>(format)];
}

void AppendPointLine(std::string& out, PointFormat format, long long index, const PointText& p) {
  const Layout& l = LayoutOf(format);
  // Held in a local so the view placed in field stays valid while the loop copies it.
  std::string indexText = l.index >= 0 ? std::to_string(index) : std::string();
  // Slots the layout does not fill stay empty views. Six-field layout with index 12:
  // 12,name,code,east,north,elevation.
  std::string_view field[LineFields::kMaxFields];
  if (l.index >= 0) field[l.index] = indexText;
  field[l.name] = p.name;
  field[l.code] = p.code;
  field[l.north] = p.north;
  field[l.east] = p.east;
  field[l.elevation] = p.elevation;
  // Single commas and nothing escaped, so callers check their texts for commas first.
  for (int i = 0; i < l.fields; ++i) {
    if (i > 0) out += ',';
    out += field[i];
  }
}

PointText ReadPointLine(PointFormat format, std::string_view line, bool& cut) {
  const Layout& l = LayoutOf(format);
  // Fields past the layout's count are not read. The returned views point into line, so it must
  // outlive them.
  LineFields f = SplitFields(line, l.fields);
  cut |= f.cut;
  return {f[l.name], f[l.code], f[l.north], f[l.east], f[l.elevation]};
}

// Raw records: name 0, code 1, plan coordinates 7 and 8, elevation 9, rows found over columns 0 to
// 9, empty cells written empty.
const GridPointSource kRawRecordPoints{0, 1, 7, 9, 10, false};
// Known and stake-out points: name 0, code 1, coordinates 2 and 3, elevation 4, rows found over
// columns 0 to 4.
const GridPointSource kListPoints{0, 1, 2, 4, 5, true};

void ExportGridPoints(PointFormat format, const TStringGrid& grid, const GridPointSource& source,
                      int coordinateOrder, TStringList& out) {
  // The order only swaps the two plan columns: for the lists, east-first gives north 3 and east 2,
  // otherwise north 2 and east 3.
  const int northColumn = source.coordinateColumn + (EastFirst(coordinateOrder) ? 1 : 0);
  const int eastColumn = source.coordinateColumn + (EastFirst(coordinateOrder) ? 0 : 1);
  const int columns[] = {source.nameColumn, source.codeColumn, northColumn, eastColumn,
                         source.elevationColumn};
  std::string line;
  ListRows(grid, {0, source.columns}).ForEachFilled([&](int r) {
    std::string_view text[5];
    for (int i = 0; i < 5; ++i) {
      // All five cells are checked; a throw leaves out with earlier rows only, and the command
      // then saves nothing.
      CheckFieldCell(grid, columns[i], r);
      // Views into the grid's cell strings, valid while the grid is unchanged.
      text[i] = grid.Cell(columns[i], r);
      // The known and stake-out points give an empty coordinate or
      // elevation as "0".
      if (source.zeroEmpty && i >= 2 && text[i].empty()) text[i] = "0";
    }
    // AppendPointLine appends, so the shared buffer is emptied per row.
    line.clear();
    // The grid row number is the index field of a format that has one.
    AppendPointLine(line, format, r, {text[0], text[1], text[2], text[3], text[4]});
    out.Add(line);
  });
}

void ExportMapPoints(PointFormat format, const MapModel& map, TStringList& out) {
  // Bounded by both PointLast and the array size, so a PointLast past the end reads no further
  // than the last element; a negative bound gives no lines.
  const int last = std::min<int>(map.PointLast, static_cast<int>(map.PointArray.size()) - 1);
  std::string line;
  for (int i = 0; i <= last; ++i) {
    const TPOINT& p = map.PointArray[i];
    std::string name;
    // Only symbols 1 to 11 look up a name; a point whose name comes out empty is written with its
    // number.
    if (p.symbol >= 1 && p.symbol <= 11) name = map.PointName(p.nameIndex);
    if (name.empty()) name = std::to_string(p.number);
    // Only the name is checked here; the coordinate texts and empty code are written as made.
    CheckFieldText(name, "图形中序号 " + std::to_string(i) + " 的点的点名");
    const std::string north = FloatToStr(p.north), east = FloatToStr(p.east),
                      elevation = FloatToStr(p.elevation);
    line.clear();
    // The map index i is the index field.
    AppendPointLine(line, format, i, {name, "", north, east, elevation});
    out.Add(line);
  }
}

ImportResult ImportPointFile(PointFormat format, const TStringList& lines, TStringGrid& grid,
                             int coordinateOrder, MapExtents& extents) {
  // The same column choice as the list layout, so point-file imports and list exports agree.
  const int northColumn = EastFirst(coordinateOrder) ? 3 : 2;
  const int eastColumn = EastFirst(coordinateOrder) ? 2 : 3;
  GridUpdate update(grid);
  // Columns 0 to 4 are emptied before row k + 1 is filled from line k, so a shorter file leaves no
  // old rows.
  ClearGridColumns(grid, 5);
  EnsureDataRows(grid, lines.Count());
  ImportResult result;
  for (int k = 0; k < lines.Count(); ++k) {
    const int r = k + 1;
    // Truncation from any line is gathered into result for one warning.
    PointText p = ReadPointLine(format, lines.Lines[k], result.cut);
    grid.SetCell(0, r, p.name);
    grid.SetCell(1, r, p.code);
    grid.SetCell(northColumn, r, p.north);
    grid.SetCell(eastColumn, r, p.east);
    grid.SetCell(4, r, p.elevation);
    // Widened only when both texts start with a number.
    WidenByTexts(extents, p.north, p.east);
    ++result.lines;
  }
  return result;
}

// ---- Commands ----

namespace {

enum class Source { RawRecords, KnownPoints, StakeoutPoints, MapPoints };

void ExportPoints(TForm1& f, PointFormat format, Source source) {
  f.SaveDialog1->Filter = PointFileFilter(format);
  f.SaveDialog1->FilterIndex = 1;
  if (!f.host().ExecuteSave(*f.SaveDialog1)) return;
  TStringList lines;
  // Read once; the map export does not use it.
  const int order = f.st().units.CoordinateOrder;
  switch (source) {
    case Source::RawRecords:
      ExportGridPoints(format, *f.StringGrid7, kRawRecordPoints, order, lines);
      break;
    case Source::KnownPoints:
      ExportGridPoints(format, *f.StringGrid1, kListPoints, order, lines);
      break;
    case Source::StakeoutPoints:
      ExportGridPoints(format, *f.StringGrid2, kListPoints, order, lines);
      break;
    case Source::MapPoints: ExportMapPoints(format, f.st().map, lines); break;
  }
  // Saved without backup.
  SaveTextLines(f.SaveDialog1->FileName, lines, /*backup=*/false);
}

// The imports act only while their list's page is the active page; on any
// other page they ask for no file and change nothing.
void ImportPoints(TForm1& f, PointFormat format, bool stakeout) {
  // Compared with the page that holds the target grid, before any dialog.
  if (f.PageControl1->ActivePage() != (stakeout ? f.TabSheet2 : f.TabSheet1)) return;
  // Stake-out imports offer only the format's own file type; known-point imports add all files.
  f.OpenDialog1->Filter = stakeout ? PointFileShortFilter(format) : PointFileFilter(format);
  f.OpenDialog1->FilterIndex = 1;
  if (!f.host().ExecuteOpen(*f.OpenDialog1)) return;
  TStringList lines;
  LoadTextLines(f.OpenDialog1->FileName, lines);
  ReportImport(f.host(),
               ImportPointFile(format, lines, stakeout ? *f.StringGrid2 : *f.StringGrid1,
                               f.st().units.CoordinateOrder, f.st().map.Extents));
}

}  // namespace

// Four handlers per source, one per format: raw records, then known points, stake-out points and
// map points.
void TForm1::CASS1Click() { ExportPoints(*this, PointFormat::CASS, Source::RawRecords); }
void TForm1::SV3001Click() { ExportPoints(*this, PointFormat::SV300, Source::RawRecords); }
void TForm1::CT21001Click() { ExportPoints(*this, PointFormat::CT2100, Source::RawRecords); }
void TForm1::TOPCON1Click() { ExportPoints(*this, PointFormat::TOPCON, Source::RawRecords); }
void TForm1::CASS2Click() { ExportPoints(*this, PointFormat::CASS, Source::KnownPoints); }
void TForm1::SV3002Click() { ExportPoints(*this, PointFormat::SV300, Source::KnownPoints); }
void TForm1::CT21002Click() { ExportPoints(*this, PointFormat::CT2100, Source::KnownPoints); }
void TForm1::TOPCON2Click() { ExportPoints(*this, PointFormat::TOPCON, Source::KnownPoints); }
void TForm1::CASS3Click() { ExportPoints(*this, PointFormat::CASS, Source::StakeoutPoints); }
void TForm1::SV3003Click() { ExportPoints(*this, PointFormat::SV300, Source::StakeoutPoints); }
void TForm1::CT21003Click() { ExportPoints(*this, PointFormat::CT2100, Source::StakeoutPoints); }
void TForm1::TOPCON3Click() { ExportPoints(*this, PointFormat::TOPCON, Source::StakeoutPoints); }
void TForm1::CASS4Click() { ExportPoints(*this, PointFormat::CASS, Source::MapPoints); }
void TForm1::SV3004Click() { ExportPoints(*this, PointFormat::SV300, Source::MapPoints); }
void TForm1::CT21004Click() { ExportPoints(*this, PointFormat::CT2100, Source::MapPoints); }
void TForm1::TOPCON4Click() { ExportPoints(*this, PointFormat::TOPCON, Source::MapPoints); }

// Known-point imports, then stake-out imports; ImportPoints checks the active page.
void TForm1::CASS5Click() { ImportPoints(*this, PointFormat::CASS, false); }
void TForm1::SV3005Click() { ImportPoints(*this, PointFormat::SV300, false); }
void TForm1::CT21005Click() { ImportPoints(*this, PointFormat::CT2100, false); }
void TForm1::TOPCON5Click() { ImportPoints(*this, PointFormat::TOPCON, false); }
void TForm1::StakeOutDataImportCASSClick() { ImportPoints(*this, PointFormat::CASS, true); }
void TForm1::StakeOutDataImportSV300Click() { ImportPoints(*this, PointFormat::SV300, true); }
void TForm1::StakeOutDataImportCT2100Click() { ImportPoints(*this, PointFormat::CT2100, true); }
void TForm1::StakeOutDataImportTOPCONClick() { ImportPoints(*this, PointFormat::TOPCON, true); }

}  // namespace qv
