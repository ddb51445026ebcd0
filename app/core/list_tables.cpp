/*
 * Moves the six list tables between the project file, the in-memory lists and the string grids.
 * File records are read field by field in a version-dependent layout through ReadTable. ReadTable
 * checks the count and the bytes left before appending each record and widening the map extents;
 * the writers always emit the version-300 layout. Grids are filled through a GridLayout per record
 * type, which maps each number field to a column by coordinate order and unit conversion. ReadGrid
 * walks the same layout back, using ListRows so that blank rows before the last filled one are
 * refused.
 */
#include "core/list_tables.h"

#include <cstring>
#include <vector>

#include "core/geometry.h"
#include "core/grid_cells.h"
#include "core/project_io.h"
#include "platform/components.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

// ---- File records ----

void ReadText(ProjectReader& in, char* field, size_t size) { in.Bytes(field, size); }

// Writes a text field cut to size - 1 characters and NUL-filled.
void WriteText(BinaryWriter& out, const char* field, size_t size) {
  // size must not exceed the buffer's 32 bytes. Copying through the zero-initialised buffer writes
  // every byte after the text as 0.
  char buf[32] = {};
  CopyToField(buf, size, FieldText(field, size));
  out.Bytes(buf, size);
}

// The station layout is the same in every version, so the version is ignored. The field order must
// match WriteStation byte for byte.
void ReadStation(ProjectReader& in, int, StationRecord& r) {
  ReadText(in, r.name, sizeof r.name);
  ReadText(in, r.backsightName, sizeof r.backsightName);
  for (double* d : {&r.stationN, &r.stationE, &r.stationZ, &r.backsightN, &r.backsightE,
                    &r.backsightAzimuth, &r.instrumentHeight})
    *d = in.Double();
  r.orientationMode = in.Int32();
}

void WriteStation(BinaryWriter& out, const StationRecord& r) {
  WriteText(out, r.name, sizeof r.name);
  WriteText(out, r.backsightName, sizeof r.backsightName);
  for (double d : {r.stationN, r.stationE, r.stationZ, r.backsightN, r.backsightE,
                   r.backsightAzimuth, r.instrumentHeight})
    out.Double(d);
  out.Int32(r.orientationMode);
}

void ReadPoint(ProjectReader& in, int version, PointRecord& r) {
  ReadText(in, r.name, sizeof r.name);
  ReadText(in, r.code, sizeof r.code);
  r.v1 = in.Double();
  r.v2 = in.Double();
  r.v3 = in.Double();
  // Records from files before version 300 get -1, the same value ReadGrid gives a row it cannot
  // match to a loaded record.
  r.station = version >= 300 ? in.Int32() : -1;
}

void WritePoint(BinaryWriter& out, const PointRecord& r) {
  WriteText(out, r.name, sizeof r.name);
  WriteText(out, r.code, sizeof r.code);
  out.Double(r.v1);
  out.Double(r.v2);
  out.Double(r.v3);
  out.Int32(r.station);
}

void ReadResection(ProjectReader& in, int version, ResectionRecord& r) {
  ReadText(in, r.name, sizeof r.name);
  for (double* d : {&r.angle1, &r.angle2, &r.length1, &r.length2, &r.north, &r.east, &r.elevation})
    *d = in.Double();
  r.station = version >= 300 ? in.Int32() : -1;
}

void WriteResection(BinaryWriter& out, const ResectionRecord& r) {
  WriteText(out, r.name, sizeof r.name);
  for (double d : {r.angle1, r.angle2, r.length1, r.length2, r.north, r.east, r.elevation})
    out.Double(d);
  out.Int32(r.station);
}

// Two int32 fields come before the doubles, and the doubles follow file order, which differs from
// the grid's column order.
void ReadRaw(ProjectReader& in, int version, RawRecord& r) {
  ReadText(in, r.name, sizeof r.name);
  ReadText(in, r.code, sizeof r.code);
  r.aux1 = in.Int32();
  r.aux2 = in.Int32();
  for (double* d : {&r.heightValue, &r.length2, &r.angle1, &r.angle2, &r.distance, &r.north,
                    &r.east, &r.elevation})
    *d = in.Double();
  r.station = version >= 300 ? in.Int32() : -1;
}

void WriteRaw(BinaryWriter& out, const RawRecord& r) {
  WriteText(out, r.name, sizeof r.name);
  WriteText(out, r.code, sizeof r.code);
  out.Int32(r.aux1);
  out.Int32(r.aux2);
  for (double d : {r.heightValue, r.length2, r.angle1, r.angle2, r.distance, r.north, r.east,
                   r.elevation})
    out.Double(d);
  out.Int32(r.station);
}

// Reads a table of `count` records: the count must be non-negative and its
// records must all be in the file; then each record is read and handed on.
template <class R, class Read, class Add>
bool ReadTable(ProjectReader& in, int version, int32_t count, size_t size, const char* what,
               Read read, Add add) {
  // An earlier failure on the same reader stops the table before anything is appended.
  if (!in.ok()) return false;
  if (count < 0)
    return in.Fail(ProjectFault::Damaged,
                   std::string(what) + "的记录数 " + IntToStr(count) + " 无效");
  // Checks that count records of size bytes remain before the loop, so a damaged count fails
  // before any record is read.
  if (!in.NeedRecords(count, size, what)) return false;
  for (int32_t k = 0; k < count; ++k) {
    R r;
    read(in, version, r);
    add(r);
  }
  // A failure while reading a record shows here as false; records already handed to add stay
  // appended.
  return in.ok();
}

template <class R>
int32_t WriteTable(BinaryWriter& out, const ChainHead<R>& list, void (*write)(BinaryWriter&, const R&)) {
  for (const R& r : list.items) write(out, r);
  return static_cast<int32_t>(list.size());
}

// ---- Grids ----

enum class Conv { Length, Angle, Dms };

// A number column: its grid column in coordinate order 0 and 1, the
// conversion between the stored value and the cell, the record field, and
// whether an empty cell ends the list when the grid is read.
template <class R>
struct NumCol {
  // col0 is used when CoordinateOrder is not 1 and col1 when it is 1. A layout swaps north and
  // east by giving a pair of fields opposite columns.
  int col0, col1;
  Conv conv;
  double R::*field;
  // When true, ReadGrid raises Exception on an empty cell; when false, an empty cell reads as 0.
  bool required = true;
  int Col(const Units& u) const { return u.CoordinateOrder == 1 ? col1 : col0; }
};

// The number columns of a grid; column 0 holds the name and, where the
// record has one, column 1 the code.  The list's cells are columns 0 to
// columns - 1.
template <class R>
struct GridLayout {
  std::vector<NumCol<R>> nums;
  // The end of the list's data columns: ReadGrid treats a row as filled when any of columns 0 ..
  // columns - 1 holds text.
  int columns;
};

std::string FormatCell(double v, Conv c, const Units& u) {
  switch (c) {
    case Conv::Length: return FormatDistance(v, u.LengthUnit);
    case Conv::Angle: return FormatAngle(v, u.AngleUnit);
    // A Dms value is stored as DDD.MMSS and shown as decimal degrees in the display unit. Example:
    // 30.1530 becomes 30.258333 degrees before the unit conversion.
    case Conv::Dms: return FormatAngle(DmsToDegrees(v), u.AngleUnit);
  }
  return std::string();
}

// A number cell as the record stores it; a cell that is not a number raises
// EConvertError naming it.
double ParseCell(const TStringGrid& g, int col, int row, Conv c, const Units& u) {
  const double v = CellToFloat(g, col, row);
  // Angle and Dms both go through AngleToDegrees. Only kRawLayout has Dms columns, and ReadGrid is
  // not given that layout here.
  return c == Conv::Length ? DistanceToMeters(v, u.LengthUnit) : AngleToDegrees(v, u.AngleUnit);
}

template <class R>
std::vector<std::string> RowCells(const R& r, const GridLayout<R>& layout, int cols,
                                  const Units& u) {
  // Cells that a layout does not name stay empty strings.
  std::vector<std::string> c(static_cast<size_t>(cols));
  c[0] = FieldText(r.name, sizeof r.name);
  // Only a record type with a code member fills column 1.
  if constexpr (requires { r.code; }) c[1] = FieldText(r.code, sizeof r.code);
  for (const auto& n : layout.nums) c[n.Col(u)] = FormatCell(r.*n.field, n.conv, u);
  return c;
}

// Empties the data rows, grows the grid for every record and writes record k
// into row k + 1 with the row formatter.
template <class R, class Cells>
void FillRows(TStringGrid& g, const ChainHead<R>& list, Cells cells) {
  g.BeginUpdate();
  // PrepareGrid must come before the rows are written, since it clears rows 1 onward.
  PrepareGrid(g, list.size());
  int row = 1;
  for (const R& r : list.items) {
    // The formatter also gets the grid row, which the station formatter shows in column 0.
    WriteRecordRow(g, row, cells(row, r));
    ++row;
  }
  g.EndUpdate();
}

template <class R>
void FillGrid(TStringGrid& g, const ChainHead<R>& list, const GridLayout<R>& layout, int cols,
              const Units& u) {
  FillRows(g, list, [&](int, const R& r) { return RowCells(r, layout, cols, u); });
}

template <class R>
ChainHead<R> ReadGrid(const TStringGrid& g, const GridLayout<R>& layout, const Units& u,
                      const ChainHead<R>& loaded, std::vector<std::string>* cuts) {
  ChainHead<R> out;
  // The list ends at its last filled row; rows after it are ignored.
  const ListRows rows(g, {0, layout.columns});
  rows.Walk([&](int row) {
    for (const auto& n : layout.nums)
      if (n.required) CheckCellFilled(g, n.Col(u), row);
    R r;
    CellToField(r.name, sizeof r.name, g, 0, row, cuts);
    if constexpr (requires { r.code; }) CellToField(r.code, sizeof r.code, g, 1, row, cuts);
    for (const auto& n : layout.nums) {
      const int col = n.Col(u);
      // An empty cell that reaches here is an optional one and reads as 0.
      r.*n.field = g.Cell(col, row).empty() ? 0.0 : ParseCell(g, col, row, n.conv, u);
    }
    size_t k = static_cast<size_t>(row - 1);
    r.station = -1;
    // A row keeps a loaded station number only when it sits at the same position and still has the
    // same name. Example: loaded record 0 named A with station 3 keeps 3 in row 1, but renaming
    // row 1 to B gives -1.
    if (k < loaded.size() && FieldText(loaded.items[k].name, sizeof r.name) == g.Cell(0, row))
      r.station = loaded.items[k].station;
    out.Append(r);
  }, [&](int row) { RefuseBlankRow(RowPlace(g, row), rows.Last()); });
  return out;
}

// North and east swap between columns 2 and 3 with the coordinate order, and v3 stays in column 4.
const GridLayout<PointRecord> kPointLayout{
    {{2, 3, Conv::Length, &PointRecord::v1},
     {3, 2, Conv::Length, &PointRecord::v2},
     {4, 4, Conv::Length, &PointRecord::v3}},
    5};

// The angle stays in column 2 and the two lengths stay in columns 3 and 4, whatever the coordinate
// order.
const GridLayout<PointRecord> kStakeoutAngleLayout{
    {{2, 2, Conv::Angle, &PointRecord::v1},
     {3, 3, Conv::Length, &PointRecord::v2},
     {4, 4, Conv::Length, &PointRecord::v3}},
    5};

// The resection grid keeps north and east in fixed columns.
const GridLayout<ResectionRecord> kResectionLayout{
    {{1, 1, Conv::Angle, &ResectionRecord::angle1},
     {2, 2, Conv::Angle, &ResectionRecord::angle2},
     {3, 3, Conv::Length, &ResectionRecord::length1},
     {4, 4, Conv::Length, &ResectionRecord::length2},
     {5, 5, Conv::Length, &ResectionRecord::north},
     {6, 6, Conv::Length, &ResectionRecord::east},
     {7, 7, Conv::Length, &ResectionRecord::elevation, false}},
    8};

// The two angles are stored as DDD.MMSS. North and east swap between columns 7 and 8 with the
// coordinate order.
const GridLayout<RawRecord> kRawLayout{
    {{2, 2, Conv::Dms, &RawRecord::angle1},
     {3, 3, Conv::Dms, &RawRecord::angle2},
     {4, 4, Conv::Length, &RawRecord::distance},
     {5, 5, Conv::Length, &RawRecord::heightValue},
     {6, 6, Conv::Length, &RawRecord::length2},
     {7, 8, Conv::Length, &RawRecord::north},
     {8, 7, Conv::Length, &RawRecord::east},
     {9, 9, Conv::Length, &RawRecord::elevation}},
    10};

}  // namespace

// Version 300 adds a 4-byte station number to each of these records.
size_t PointRecordFileSize(int version) { return version >= 300 ? 58 : 54; }
size_t ResectionRecordFileSize(int version) { return version >= 300 ? 80 : 76; }
size_t RawRecordFileSize(int version) { return version >= 300 ? 106 : 102; }

namespace {

// Cuts a name field read without a terminator to the bytes a name holds, on
// a character boundary; true when it had to.
template <size_t N>
bool TerminateName(char (&field)[N]) {
  // FieldText stops at a terminator within N bytes, so a text as long as N means no terminator was
  // found.
  const std::string text = FieldText(field, N);
  if (text.size() < N) return false;
  // Cuts to N - 1 bytes on a character boundary. Example: a 15-byte name becomes at most 14 bytes.
  CopyToField(field, N, text);
  return true;
}

}  // namespace

void AddStationRecord(Lists& lists, MapExtents& ext, const StationRecord& in,
                      std::vector<StationNameCut>* cuts) {
  StationRecord r = in;
  // The new record's position is taken before the append, so a cut note points at the record it
  // will become.
  const int k = static_cast<int>(lists.StationList.size());
  // 2 and 3 are the columns where StationRowCells shows the name and the backsight name.
  if (TerminateName(r.name) && cuts) cuts->push_back({k, 2});
  if (TerminateName(r.backsightName) && cuts) cuts->push_back({k, 3});
  lists.StationList.Append(r);
  ext.Widen(r.stationN, r.stationE);
  ext.Widen(r.backsightN, r.backsightE);
  // StationCount is kept in step with the list's size by counting here.
  ++lists.StationCount;
}

bool ReadStationTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext,
                      std::vector<StationNameCut>* cuts) {
  // Station records have one size in every version.
  return ReadTable<StationRecord>(in, version, count, kStationRecordSize, "测站表", ReadStation,
                                  [&](const StationRecord& r) { AddStationRecord(lists, ext, r, cuts); });
}

bool ReadKnownPointTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext) {
  return ReadTable<PointRecord>(in, version, count, PointRecordFileSize(version), "已知点表",
                                ReadPoint, [&](const PointRecord& r) {
                                  lists.KnownPointList.Append(r);
                                  ext.Widen(r.v1, r.v2);
                                });
}

bool ReadStakeoutPointTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext) {
  return ReadTable<PointRecord>(in, version, count, PointRecordFileSize(version), "放样点表",
                                ReadPoint, [&](const PointRecord& r) {
                                  lists.StakeoutPointList.Append(r);
                                  ext.Widen(r.v1, r.v2);
                                });
}

// The extents are not widened: in this table v1 holds an angle, as kStakeoutAngleLayout converts
// it, so the record carries no plan coordinates.
bool ReadStakeoutAngleTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents&) {
  return ReadTable<PointRecord>(in, version, count, PointRecordFileSize(version), "放样距离角度表",
                                ReadPoint,
                                [&](const PointRecord& r) { lists.StakeoutAngleList.Append(r); });
}

bool ReadResectionTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext) {
  return ReadTable<ResectionRecord>(in, version, count, ResectionRecordFileSize(version),
                                    "后方交会表", ReadResection, [&](const ResectionRecord& r) {
                                      lists.ResectionList.Append(r);
                                      ext.Widen(r.north, r.east);
                                    });
}

bool ReadRawRecordTable(ProjectReader& in, int version, int32_t count, Lists& lists, MapExtents& ext) {
  return ReadTable<RawRecord>(in, version, count, RawRecordFileSize(version), "原始数据表", ReadRaw,
                              [&](const RawRecord& r) {
                                lists.RawRecordList.Append(r);
                                ext.Widen(r.north, r.east);
                              });
}

int32_t WriteStationTable(BinaryWriter& out, const ChainHead<StationRecord>& list) {
  return WriteTable(out, list, WriteStation);
}
int32_t WritePointTable(BinaryWriter& out, const ChainHead<PointRecord>& list) {
  return WriteTable(out, list, WritePoint);
}
int32_t WriteResectionTable(BinaryWriter& out, const ChainHead<ResectionRecord>& list) {
  return WriteTable(out, list, WriteResection);
}
int32_t WriteRawRecordTable(BinaryWriter& out, const ChainHead<RawRecord>& list) {
  return WriteTable(out, list, WriteRaw);
}

void NoteRawRecordCuts(const ChainHead<RawRecord>& list, const TStringGrid& g7,
                       std::vector<std::string>& cuts) {
  // row counts records from 1, matching record k in grid row k + 1.
  int row = 0;
  for (const RawRecord& r : list.items) {
    ++row;
    // A text as long as its field has no terminator within it. The save's WriteText cuts it to
    // size - 1 bytes, the figure the note states.
    if (FieldText(r.name, sizeof r.name).size() >= sizeof r.name)
      cuts.push_back(CutNote(g7, 0, row, sizeof r.name - 1));
    if (FieldText(r.code, sizeof r.code).size() >= sizeof r.code)
      cuts.push_back(CutNote(g7, 1, row, sizeof r.code - 1));
  }
}

void WriteRecordRow(TStringGrid& g, int row, const std::vector<std::string>& cells) {
  for (size_t col = 0; col < cells.size(); ++col) g.SetCell(static_cast<int>(col), row, cells[col]);
  g.MarkRowWritten(row);
}

void PrepareGrid(TStringGrid& g, size_t records) {
  // The grid is only ever grown, never shrunk, so rows past the data remain as empty rows.
  for (int row = 1; row <= g.RowCount(); ++row) g.ClearRow(row);
  // Row 0 is the heading, then one row per record, then one empty row. Example: 3 records need 5
  // rows: 0 heading, 1 to 3 data and 4 empty.
  size_t need = records + 2;
  if (need > static_cast<size_t>(g.RowCount())) g.SetRowCount(static_cast<int>(need));
}

std::vector<std::string> StationRowCells(int row, const StationRecord& r, const Units& u) {
  std::vector<std::string> c(10);
  auto len = [&](double m) { return FormatDistance(m, u.LengthUnit); };
  // Example: with order 1, north goes to column 5 and east to column 4; with order 0 it is the
  // other way round.
  int n = u.CoordinateOrder == 1 ? 1 : 0;  // offset of north in a plan pair
  c[0] = IntToStr(row);
  c[1] = len(r.instrumentHeight);
  c[2] = FieldText(r.name, sizeof r.name);
  c[3] = FieldText(r.backsightName, sizeof r.backsightName);
  c[4 + n] = len(r.stationN);
  c[5 - n] = len(r.stationE);
  c[6] = len(r.stationZ);
  // Backsight coordinates are shown only in orientation mode 1; in other modes cells 7 and 8 stay
  // empty.
  if (r.orientationMode == 1) {
    c[7 + n] = len(r.backsightN);
    c[8 - n] = len(r.backsightE);
  }
  c[9] = FormatAngle(r.backsightAzimuth, u.AngleUnit);
  return c;
}

std::vector<std::string> KnownPointRowCells(const PointRecord& r, const Units& u) {
  // 5 equals kPointLayout's column count, so the cells match what FillPointGrid writes.
  return RowCells(r, kPointLayout, 5, u);
}

std::vector<std::string> RawRecordRowCells(const RawRecord& r, const Units& u) {
  return RowCells(r, kRawLayout, 10, u);
}

void FillStationGrid(TStringGrid& g, const ChainHead<StationRecord>& list, const Units& u) {
  FillRows(g, list, [&](int row, const StationRecord& r) { return StationRowCells(row, r, u); });
}

void FillPointGrid(TStringGrid& g, const ChainHead<PointRecord>& list, const Units& u) {
  // Each fill passes the same column count that its layout declares.
  FillGrid(g, list, kPointLayout, 5, u);
}
void FillStakeoutAngleGrid(TStringGrid& g, const ChainHead<PointRecord>& list, const Units& u) {
  FillGrid(g, list, kStakeoutAngleLayout, 5, u);
}
void FillResectionGrid(TStringGrid& g, const ChainHead<ResectionRecord>& list, const Units& u) {
  FillGrid(g, list, kResectionLayout, 8, u);
}
void FillRawRecordGrid(TStringGrid& g, const ChainHead<RawRecord>& list, const Units& u) {
  FillGrid(g, list, kRawLayout, 10, u);
}

ChainHead<PointRecord> ReadPointGrid(const TStringGrid& g, const Units& u,
                                     const ChainHead<PointRecord>& loaded,
                                     std::vector<std::string>* cuts) {
  return ReadGrid(g, kPointLayout, u, loaded, cuts);
}
ChainHead<PointRecord> ReadStakeoutAngleGrid(const TStringGrid& g, const Units& u,
                                             const ChainHead<PointRecord>& loaded,
                                             std::vector<std::string>* cuts) {
  return ReadGrid(g, kStakeoutAngleLayout, u, loaded, cuts);
}
ChainHead<ResectionRecord> ReadResectionGrid(const TStringGrid& g, const Units& u,
                                             const ChainHead<ResectionRecord>& loaded,
                                             std::vector<std::string>* cuts) {
  return ReadGrid(g, kResectionLayout, u, loaded, cuts);
}

}  // namespace qv
