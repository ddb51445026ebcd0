/*
 * Reads and writes the map section of a project file and moves the feature-code table between the
 * model and StringGrid8. Reading checks every last-index count against its table. It then takes
 * the view values, layer names, points, lines, areas, point names and codes in file order. Writing
 * emits the same layout as version 300, with each count clamped into its table.
 */
#include "core/map_section.h"

#include <algorithm>
#include <cstring>

#include "core/grid_cells.h"
#include "core/list_tables.h"
#include "core/project_io.h"
#include "platform/components.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

// A stored code entry: a 16-byte code then a 16-byte description.
constexpr size_t kCodeEntrySize = 32;

// A name entry: an int32 n, the n bytes of the text, n bytes of no meaning.
// The text ends at its first NUL, if any.
bool ReadNameEntry(ProjectReader& in, size_t room, const std::string& what, std::string& name) {
  if (!in.Need(4, what)) return false;
  int32_t n = in.Int32();
  // A length above room marks the entry damaged, so a name read never exceeds what the writer may
  // store; e.g. length 20 against kPointNameRoom 15 fails.
  if (!in.InRange(n, 0, static_cast<int64_t>(room), what + "的长度")) return false;
  if (!in.Need(2 * static_cast<size_t>(n), what)) return false;
  std::string bytes(static_cast<size_t>(n), '\0');
  in.Bytes(bytes.data(), bytes.size());
  in.Skip(static_cast<size_t>(n));
  name = FieldText(bytes.data(), bytes.size());
  return in.ok();
}

// The layout ReadNameEntry reads: the length, the text, then as many zero bytes.
void WriteNameEntry(BinaryWriter& out, const std::string& name, size_t room) {
  std::string text = FieldText(name.data(), std::min(name.size(), room));
  out.Int32(static_cast<int32_t>(text.size()));
  out.Bytes(text.data(), text.size());
  out.Zeros(text.size());
}

// The last index of a table as written: within the table.
int32_t Last(int32_t last, int capacity) { return std::clamp(last, -1, capacity - 1); }

}  // namespace

bool ReadMapSection(ProjectReader& in, int version, MapModel& map, ViewState& view) {
  // Files before version 200 hold six counts (24 bytes) and no code table; later ones hold seven
  // (28).
  const bool hasCodes = version >= 200;
  if (!in.Need(hasCodes ? 28 : 24, "图形数据的计数")) return false;
  struct Count {
    int32_t* last;
    int capacity;
    const char* what;
  } counts[] = {{&map.LayerLast, kMaxLayers, "图层数"},   {&map.PointLast, kMaxPoints, "点数"},
                {&map.LineLast, kMaxLines, "线数"},       {&map.PolygonLast, kMaxPolygons, "面数"},
                {&map.TextLast, kMaxTexts, "文字数"},     {&map.NameListLast, kMaxNames, "点名数"},
                {&map.CodeLast, kMaxCodes, "代码数"}};
  for (auto& c : counts) {
    if (c.last == &map.CodeLast && !hasCodes) break;
    *c.last = in.Int32();
  }
  for (auto& c : counts) {
    // A count is the table's last index: -1 (empty) .. capacity - 1.
    if (!in.InRange(int64_t(*c.last) + 1, 0, c.capacity, c.what)) return false;
  }
  if (!in.Need(7 * 8, "图形数据的视图")) return false;
  for (double& f : map.MapFrameValues) f = in.Double();
  view.ViewOriginX = in.Double();
  view.ViewOriginY = in.Double();
  view.ViewScale = in.Double();

  for (int i = 0; i <= map.LayerLast; ++i)
    if (!ReadNameEntry(in, kLayerNameRoom, "图层名 " + IntToStr(i) + " ", map.LayerNames[i])) return false;

  const size_t pointSize = TPOINT::RecordSize(version);
  // Point records have one size per version, so a single check covers the table; e.g. PointLast
  // 100 in version 300 needs 101 × 100 = 10100 bytes.
  if (!in.NeedRecords(int64_t(map.PointLast) + 1, pointSize, "点表")) return false;
  for (int i = 0; i <= map.PointLast; ++i) map.PointArray[i].ReadRecord(in, version);
  // Lines come after all points because each line's bounds are computed from the PointArray
  // entries read above.
  for (int i = 0; i <= map.LineLast; ++i)
    if (!map.LineArray[i].ReadRecord(in, map.PointArray, i)) return false;
  for (int i = 0; i <= map.PolygonLast; ++i)
    if (!map.PolygonArray[i].ReadRecord(in, i)) return false;

  for (int i = 0; i <= map.NameListLast; ++i)
    if (!ReadNameEntry(in, kPointNameRoom, "点名 " + IntToStr(i) + " ", map.NameList16[i])) return false;

  if (hasCodes) {
    // Each code entry is a fixed 32 bytes, so the count is checked against the bytes left before
    // any entry is read.
    if (!in.NeedRecords(int64_t(map.CodeLast) + 1, kCodeEntrySize, "代码表")) return false;
    for (int i = 0; i <= map.CodeLast; ++i) {
      in.Bytes(map.CodeTable[i].code, sizeof map.CodeTable[i].code);
      in.Bytes(map.CodeTable[i].description, sizeof map.CodeTable[i].description);
    }
  }
  // Extents are widened only after a clean read, so a failed read adds no point to them.
  if (!in.ok()) return false;
  for (int i = 0; i <= map.PointLast; ++i) map.Extents.Widen(map.PointArray[i].north, map.PointArray[i].east);
  return true;
}

int32_t WriteMapSection(BinaryWriter& out, const MapModel& map, const ViewState& view) {
  const int32_t pos = static_cast<int32_t>(out.Size());
  // Clamping keeps a last index beyond its table from writing past it; e.g. a PointLast of 25000
  // is written as 19999.
  const int32_t layers = Last(map.LayerLast, kMaxLayers), points = Last(map.PointLast, kMaxPoints),
                lines = Last(map.LineLast, kMaxLines), polygons = Last(map.PolygonLast, kMaxPolygons),
                names = Last(map.NameListLast, kMaxNames), codes = Last(map.CodeLast, kMaxCodes);
  for (int32_t c : {layers, points, lines, polygons, Last(map.TextLast, kMaxTexts), names, codes})
    out.Int32(c);
  for (double f : map.MapFrameValues) out.Double(f);
  out.Double(view.ViewOriginX);
  out.Double(view.ViewOriginY);
  out.Double(view.ViewScale);
  for (int i = 0; i <= layers; ++i) WriteNameEntry(out, map.LayerNames[i], kLayerNameRoom);
  for (int i = 0; i <= points; ++i) map.PointArray[i].WriteRecord(out);
  for (int i = 0; i <= lines; ++i) map.LineArray[i].WriteRecord(out);
  for (int i = 0; i <= polygons; ++i) map.PolygonArray[i].WriteRecord(out);
  for (int i = 0; i <= names; ++i) WriteNameEntry(out, map.NameList16[i], kPointNameRoom);
  for (int i = 0; i <= codes; ++i) {
    const CodeEntry& e = map.CodeTable[i];
    // Each field is rebuilt zero-filled from its text, so any bytes after the text are written as
    // zeros.
    char code[16] = {}, description[16] = {};
    CopyToField(code, sizeof code, FieldText(e.code, sizeof e.code));
    CopyToField(description, sizeof description, FieldText(e.description, sizeof e.description));
    out.Bytes(code, sizeof code);
    out.Bytes(description, sizeof description);
  }
  return pos;
}

void FillCodeGrid(TStringGrid& g8, const MapModel& map) {
  g8.BeginUpdate();
  PrepareGrid(g8, static_cast<size_t>(map.CodeLast + 1));
  // Also bounded by kMaxCodes, so a CodeLast beyond the table cannot index past it; entry p goes
  // to row p + 1.
  for (int p = 0; p <= map.CodeLast && p < kMaxCodes; ++p) {
    const CodeEntry& e = map.CodeTable[p];
    g8.SetCell(0, p + 1, FieldText(e.code, sizeof e.code));
    g8.SetCell(1, p + 1, FieldText(e.description, sizeof e.description));
  }
  g8.EndUpdate();
}

std::vector<CodeEntry> ReadCodeGrid(const TStringGrid& g8, std::vector<std::string>* cuts) {
  // last is both the last filled row and the entry count, since row r becomes entry r - 1; e.g.
  // rows 1 and 3 filled give three entries, the second empty.
  const int last = LastFilledRow(g8, {0, 2});
  if (last > kMaxCodes) throw Exception("代码列表超过 " + IntToStr(kMaxCodes) + " 行, 无法保存");
  std::vector<CodeEntry> codes(static_cast<size_t>(last));
  for (int r = 1; r <= last; ++r) {
    CodeEntry& e = codes[static_cast<size_t>(r - 1)];
    CellToField(e.code, sizeof e.code, g8, 0, r, cuts);
    CellToField(e.description, sizeof e.description, g8, 1, r, cuts);
  }
  return codes;
}

}  // namespace qv
