/*
 * Reads and writes the road block and the cross-section images of the project file, shows the road
 * in its two grids and reads it back for a save. Each Load checks its whole fixed-size block with
 * Need before reading, reads the fields without further checks, then range-checks the counts. A
 * false return can therefore leave the struct holding the file's values.
 */
#include "core/road.h"

#include <cstring>

#include "core/grid_cells.h"
#include "core/list_tables.h"
#include "core/map_model.h"
#include "core/project_io.h"
#include "core/road_view.h"
#include "platform/components.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

// Zeroes both counts, both starts and all 256 entries of each of the eight arrays.
void TROAD::Clear() {
  hCount = vCount = 0;
  hStart = vStart = 0;
  for (double* a : {ipN, ipE, ipCol3, ipCol4, ipCol5, vCol1, vCol2, vCol3})
    std::memset(a, 0, sizeof(double) * 256);
}

// 4 + 8 + 5·256·8 bytes, then 4 + 8 + 3·256·8, giving 16408 in all, which equals kRoadBlockSize
// checked by Load.
void TROAD::Save(BinaryWriter& out) const {
  out.Int32(hCount);
  out.Double(hStart);
  for (const double* a : {ipN, ipE, ipCol3, ipCol4, ipCol5})
    for (int i = 0; i < 256; ++i) out.Double(a[i]);
  out.Int32(vCount);
  out.Double(vStart);
  for (const double* a : {vCol1, vCol2, vCol3})
    for (int i = 0; i < 256; ++i) out.Double(a[i]);
}

bool TROAD::Load(ProjectReader& in) {
  if (!in.Need(kRoadBlockSize, "线路数据")) return false;
  hCount = in.Int32();
  hStart = in.Double();
  for (double* a : {ipN, ipE, ipCol3, ipCol4, ipCol5})
    for (int i = 0; i < 256; ++i) a[i] = in.Double();
  vCount = in.Int32();
  vStart = in.Double();
  for (double* a : {vCol1, vCol2, vCol3})
    for (int i = 0; i < 256; ++i) a[i] = in.Double();
  // Counts are checked only after the block is read, so a damaged count still consumes all 16408
  // bytes.
  return in.InRange(hCount, 0, kMaxRoadElements, "线路平曲线要素数") &&
         in.InRange(vCount, 0, kMaxRoadElements, "线路竖曲线要素数");
}

void TROAD::WidenExtents(MapExtents& ext, double metresPerUnit) const {
  // Bounded by kMaxRoadElements as well, so a count above 255 cannot index past the arrays; entry
  // 0 is skipped.
  for (int i = 1; i <= hCount && i <= kMaxRoadElements; ++i)
    ext.Widen(ipN[i] * metresPerUnit, ipE[i] * metresPerUnit);
}

void FillRoadGrids(TStringGrid& g5, TStringGrid& g6, const TROAD& road, const Units& u) {
  // Order 1 puts east in column 1 and north in column 2; the values are shown without unit
  // conversion.
  bool swap = u.CoordinateOrder == 1;
  g5.BeginUpdate();
  PrepareGrid(g5, road.hCount);
  for (int i = 1; i <= road.hCount; ++i) {
    g5.SetCell(0, i, IntToStr(i));
    g5.SetCell(swap ? 2 : 1, i, FloatToStr(road.ipN[i]));
    g5.SetCell(swap ? 1 : 2, i, FloatToStr(road.ipE[i]));
    g5.SetCell(3, i, FloatToStr(road.ipCol3[i]));
    g5.SetCell(4, i, FloatToStr(road.ipCol4[i]));
    g5.SetCell(5, i, FloatToStr(road.ipCol5[i]));
  }
  g5.EndUpdate();
  g6.BeginUpdate();
  PrepareGrid(g6, road.vCount);
  for (int i = 1; i <= road.vCount; ++i) {
    g6.SetCell(0, i, IntToStr(i));
    g6.SetCell(1, i, FloatToStr(road.vCol1[i]));
    g6.SetCell(2, i, FloatToStr(road.vCol2[i]));
    g6.SetCell(3, i, FloatToStr(road.vCol3[i]));
  }
  g6.EndUpdate();
}

std::string RoadRowsFault(const TStringGrid& g, bool vertical) {
  int filled = 0;
  // The refill stops quietly at 255 elements, so 256 filled rows would lose the last one; counting
  // the rows here turns that into a fault.
  ListRows(g, RoadGridColumns(vertical)).ForEachFilled([&](int) { ++filled; });
  if (filled > kMaxRoadElements)
    return std::string(RoadGridName(vertical)) + "超过 " + IntToStr(kMaxRoadElements) + " 行";
  return std::string();
}

namespace {

// A road grid must not go on below its last element.
void CheckRoadRows(const TStringGrid& g, bool vertical) {
  if (std::string fault = RoadRowsFault(g, vertical); !fault.empty())
    throw Exception(fault + ", 无法保存");
}

}  // namespace

TROAD ReadRoadGrids(const TStringGrid& g5, const TStringGrid& g6, const TROAD& from, const Units& u) {
  // Starts from a copy, so a grid with no rows leaves its half of the road as in `from`. The
  // refill runs before the row check.
  TROAD road = from;
  if (g5.RowCount() > 0) {
    RefillRoadFromGrid(road, g5, u.CoordinateOrder, BlankRows::Refuse);
    CheckRoadRows(g5, false);
  }
  if (g6.RowCount() > 0) {
    RefillRoadVerticalFromGrid(road, g6, BlankRows::Refuse);
    CheckRoadRows(g6, true);
  }
  return road;
}

TDMCLASS::TDMCLASS() {
  std::memset(name, 0, sizeof name);
  // An empty section: every offset and elevation starts at 999999.9 and last stays -1.
  for (int i = 0; i < kCrossSectionPoints; ++i) offset[i] = elevation[i] = 999999.9;
  std::memset(notes, 0, sizeof notes);
}

void TDMCLASS::Save(BinaryWriter& out) const {
  // Eight zero bytes for the two links, then 52 + 4 + 200·16 + 200·50, giving 13264, which is
  // kCrossSectionSize.
  out.Zeros(8);
  out.Bytes(name, sizeof name);
  out.Int32(last);
  for (int i = 0; i < kCrossSectionPoints; ++i) {
    out.Double(offset[i]);
    out.Double(elevation[i]);
  }
  out.Bytes(notes, sizeof notes);
}

bool TDMCLASS::Load(ProjectReader& in, int index) {
  std::string what = "断面 " + IntToStr(index) + " ";
  if (!in.Need(kCrossSectionSize, what)) return false;
  in.Skip(8);
  in.Bytes(name, sizeof name);
  // Forcing the last byte of the name and of each note to '\0' keeps a full field from running
  // past its end.
  name[sizeof name - 1] = '\0';
  last = in.Int32();
  for (int i = 0; i < kCrossSectionPoints; ++i) {
    offset[i] = in.Double();
    elevation[i] = in.Double();
  }
  in.Bytes(notes, sizeof notes);
  for (auto& note : notes) note[sizeof note - 1] = '\0';
  return in.InRange(last, -1, kCrossSectionPoints - 1, what + "的末点序号");
}

}  // namespace qv
