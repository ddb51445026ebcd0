// Fuzzes the readers of the list texts, the code list and the point files.
// The first byte chooses the reader and its settings; the rest is the file.
// Besides the sanitizers' checks it holds the readers to their limits, and a
// point list that is read, written and read again comes back unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/map_model.h"
#include "exchange/list_text.h"
#include "exchange/point_files.h"
#include "platform/components.h"

namespace {

using namespace qv;

void Check(bool ok) {
  if (!ok) std::abort();
}

void SetUp(TStringGrid& g, int rows) {
  g.SetColCount(6);
  g.SetRowCount(rows);
}

void CheckCells(const TStringGrid& g, int cols, size_t maxBytes) {
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < cols; ++c) Check(g.Cell(c, r).size() <= maxBytes);
}

// The rows with data of a point grid, as a read-write-read round trip must
// keep them, blank rows left out (an empty coordinate or elevation is
// written as 0, into the file only).
void CheckPointRoundTrip(TStringGrid& grid, int order,
                         void (*write)(TStringGrid&, int, TStringList&),
                         void (*read)(const TStringList&, TStringGrid&, int)) {
  TStringList written;
  write(grid, order, written);
  TStringGrid again("again");
  SetUp(again, 2);
  read(written, again, order);
  int r2 = 1;
  for (int r = 1; r < grid.RowCount(); ++r) {
    bool filled = false;
    for (int c = 0; c < 5; ++c) filled = filled || !grid.Cell(c, r).empty();
    if (!filled) continue;
    for (int c = 0; c < 5; ++c) {
      const std::string& cell = grid.Cell(c, r);
      Check(again.Cell(c, r2) == (c >= 2 && cell.empty() ? "0" : cell));
    }
    ++r2;
  }
  Check(r2 == written.Count() + 1);
}

PointFormat g_format = PointFormat::CASS;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  TStringList lines;
  lines.SetText(text);
  const int order = (mode >> 3) & 3;  // 2 and 3 are no order: read as 0
  const int initialRows = 1 + ((mode >> 5) & 7);
  TStringGrid grid("grid");
  SetUp(grid, initialRows);
  MapExtents extents;

  for (const auto& line : lines.Lines) {
    LineFields f = SplitFields(line, LineFields::kMaxFields);
    Check(f.count <= LineFields::kMaxFields);
    for (int i = 0; i < f.count; ++i) {
      Check(f[i].size() <= kMaxFieldBytes);
      Check(f[i].data() >= line.data() && f[i].data() + f[i].size() <= line.data() + line.size());
    }
  }

  size_t maxBytes = kMaxFieldBytes;
  int expectedRows = std::max(initialRows, lines.Count() + 1);
  switch (mode & 7) {
    case 0:
    case 1:
    case 2:
    case 3: {
      g_format = static_cast<PointFormat>(mode & 3);
      ImportPointFile(g_format, lines, grid, order, extents);
      CheckPointRoundTrip(
          grid, order,
          [](TStringGrid& g, int o, TStringList& out) {
            ExportGridPoints(g_format, g, kListPoints, o, out);
          },
          [](const TStringList& in, TStringGrid& g, int o) {
            MapExtents e;
            ImportPointFile(g_format, in, g, o, e);
          });
      break;
    }
    case 4: {
      ImportListText(ListKind::KnownPoints, lines, grid, order, 0, extents);
      CheckPointRoundTrip(
          grid, order,
          [](TStringGrid& g, int o, TStringList& out) {
            ExportListText(ListKind::KnownPoints, g, o, out);
          },
          [](const TStringList& in, TStringGrid& g, int o) {
            MapExtents e;
            ImportListText(ListKind::KnownPoints, in, g, o, 0, e);
          });
      break;
    }
    case 5: {
      ImportListText(ListKind::StakeoutAngles, lines, grid, order, order, extents);
      TStringList out;
      ExportListText(ListKind::StakeoutAngles, grid, order, out);
      break;
    }
    case 6: {
      ImportListText(ListKind::HorizontalCurve, lines, grid, order, 0, extents);
      TStringList out;
      ExportListText(ListKind::HorizontalCurve, grid, order, out);
      Check(out.Count() <= lines.Count());
      break;
    }
    case 7: {
      ImportCodeList(lines, grid);
      maxBytes = sizeof(CodeEntry::code) - 1;
      expectedRows = std::max(initialRows, std::min(lines.Count(), kMaxCodes) + 1);
      TStringList out;
      ExportCodeList(grid, out);
      Check(out.Count() <= kMaxCodes);
      break;
    }
  }
  Check(grid.RowCount() == expectedRows);
  CheckCells(grid, 6, maxBytes);
  if (!extents.Empty()) {
    Check(extents.minN <= extents.maxN && extents.minE <= extents.maxE);
  }
  return 0;
}
