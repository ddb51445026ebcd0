// Every boundary row (and rows outside the table) on every shape with one
// to eight vertices, on the screen and in DXF: the result, the fill drawn
// last, finite output, the record unchanged, and each DXF file accepted by
// ezdxf (recover and audit) and ogrinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "area_harness.h"
#include "core/symbol_tables.h"
#include "exchange/drawing_export.h"
#include "platform/files.h"
#include "symbols/area_rows.h"
#include "support/test_support.h"

namespace qv::test {
namespace {

// The three rows outside the table come first, then each table row from 0 up to kAreaRowCount - 1,
// so the fallback outline is swept alongside every real row.
std::vector<int> SweepRows() {
  std::vector<int> rows{-1, 278, 1000};
  for (int r = 0; r < kAreaRowCount; ++r) rows.push_back(r);
  return rows;
}

// n vertices round a centre, every other one drawn in (concave from four
// on); an even count of six or more closes the ring.
std::vector<std::pair<double, double>> Shape(int n, double cx, double cy, double r) {
  std::vector<std::pair<double, double>> v;
  for (int k = 0; k < n; ++k) {
    // For an even count of six or more, the last vertex repeats the first: n = 6 gives five
    // distinct points and a closing copy, while odd counts and counts below six stay open.
    if (n >= 6 && n % 2 == 0 && k == n - 1) {
      v.push_back(v.front());
      break;
    }
    const double a = 2 * 3.14159265358979 * k / n + 0.3;
    // Odd-numbered vertices sit at 0.6 r, which pulls every other point inward and makes shapes of
    // four or more vertices concave.
    const double rr = k % 2 ? r * 0.6 : r;
    v.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  return v;
}

// Compares each field that drawing or writing could touch, so any change to the caller's record
// shows up.
bool SameRecord(const TPOLYGON& a, const TPOLYGON& b) {
  return a.deleted == b.deleted && a.layer == b.layer && a.symbol == b.symbol &&
         a.fillSymbol == b.fillSymbol && a.colour == b.colour && a.width == b.width &&
         a.count == b.count && a.vertices == b.vertices && a.shape == b.shape;
}

TEST(AreaSweep, ScreenEveryRowShapeAndCountEndsWithTheFill) {
  AreaMap m;
  // Two pixels per metre, so a radius of 60 m spans 120 px.
  m.view.ViewScale = 2;
  for (int row : SweepRows())
    for (int shape = 0; shape < 3; ++shape)
      for (int n = 1; n <= 8; ++n) {
        // Resetting PointLast lets every shape reuse point slots from 0, rather than piling up
        // points across all rows, shapes and counts.
        m.map.PointLast = -1;
        // A fill of -1 draws the boundary alone, which becomes the prefix the filled drawing must
        // start with.
        TPOLYGON a = m.Ground(Shape(n, 100, 100, 60), row, shape, 1.5, -1);
        const TPOLYGON before = a;
        bool drew = false;
        const std::vector<std::string> boundary = m.Draw(a, &drew);
        // A single vertex draws nothing and returns false; two or more return true.
        EXPECT_EQ(drew, n >= 2) << row << " " << shape << " " << n;
        a.fillSymbol = 1;
        const std::vector<std::string> filled = m.Draw(a);
        // The boundary's calls come first, the fill's after them.
        ASSERT_GE(filled.size(), boundary.size());
        EXPECT_TRUE(std::equal(boundary.begin(), boundary.end(), filled.begin()))
            << row << " " << shape << " " << n;
        // Row 70 keeps two vertices, which enclose nothing.
        if (n >= 3 && shape == 0 && row != 70) {
          EXPECT_GT(filled.size(), boundary.size()) << row << " " << n;
        }
        // The fill was changed on purpose above, so it is restored before the record is compared.
        a.fillSymbol = before.fillSymbol;
        EXPECT_TRUE(SameRecord(a, before));
        for (const std::string& c : filled) {
          // Every number is a pixel within the saturation limits.
          for (size_t i = 0; i < c.size();) {
            // A minus sign or a digit starts a number; stoll reads the whole run and used skips
            // past it, so "Polyline 100,-3" yields 100 and then -3.
            if (c[i] == '-' || (c[i] >= '0' && c[i] <= '9')) {
              size_t used = 0;
              const long long v = std::stoll(c.substr(i), &used);
              EXPECT_LE(std::llabs(v), kPixelLimit + 1000) << c;
              i += used;
            } else {
              ++i;
            }
          }
        }
      }
}

// Reads a data file under QV_DATA_DIR; a failed read is recorded as a test failure, and whatever
// was read is still returned.
std::string Piece(const char* name) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, name), bytes)) << name;
  return bytes;
}

// Each file is loaded with recover and audited again, and every error, fix, unknown block name or
// unknown linetype is printed under a keyword that the test later searches for.
const char* const kCheckScript = R"(import sys
from ezdxf import recover
for name in sys.argv[1:]:
    doc, auditor = recover.readfile(name)
    second = doc.audit()
    for e in list(auditor.errors) + list(second.errors):
        print('ERROR', name, e.code, e.message)
    for f in list(auditor.fixes) + list(second.fixes):
        print('FIX', name, f.code, f.message)
    blocks = set(b.name.lower() for b in doc.blocks)
    linetypes = set(l.dxf.name.lower() for l in doc.linetypes) | {'bylayer', 'byblock'}
    count = 0
    for e in doc.modelspace():
        count += 1
        if e.dxftype() == 'INSERT' and e.dxf.name.lower() not in blocks:
            print('UNDEFINED-BLOCK', e.dxf.name)
        if e.dxf.hasattr('linetype') and e.dxf.linetype.lower() not in linetypes:
            print('UNDEFINED-LINETYPE', e.dxf.linetype)
    print('entities', name, count)
)";

TEST(AreaSweep, DxfEveryRowShapeAndCountReadsCleanly) {
  TempDir dir;
  const std::string pieces[3] = {Piece("a01.lib"), Piece("a02.lib"), Piece("a03.lib")};
  SymbolTables tables;
  // The b pieces fill the point and line code tables that the symbols look up; the a pieces are
  // passed whole to WriteDrawingDxf.
  ParseSymbolTable(Piece("b01.lib"), tables.PointSymbolCodes, tables.PointLibNames);
  ParseSymbolTable(Piece("b02.lib"), tables.LineSymbolCodes, tables.LineLibNames);
  const std::vector<int> rows = SweepRows();
  std::vector<std::string> files;
  // Rows in batches, each batch one file of at most 100 x 8 areas.
  constexpr size_t kBatch = 100;
  for (size_t first = 0; first < rows.size(); first += kBatch)
  for (int shape = 0; shape < 3; ++shape) {
    for (bool splineToPolyline : {false, true}) {
      // The spline-to-polyline option only matters for smooth curves, so each batch yields four
      // files: shapes 0, 1 and 2, plus shape 1 again as polylines.
      if (splineToPolyline && shape != 1) continue;
      AreaMap m;
      m.map.LayerLast = 2;
      int k = 0;
      for (size_t ri = first; ri < std::min(rows.size(), first + kBatch); ++ri)
        for (int n = 1, row = rows[ri]; n <= 8; ++n, ++k) {
          // Centres lie on a lattice 40 columns wide with 100 m spacing, so k = 41 gives (500100,
          // 3400100).
          const double cx = 500000 + (k % 40) * 100, cy = 3400000 + (k / 40) * 100;
          // Three neighbours of a many-sided shape lie nearly on a line: a
          // circle through them is wide, so circles are swept small.
          TPOLYGON a = m.Ground(Shape(n, cx, cy, shape == 2 ? 4 : 15), row, shape, 0.5 * (k % 4), (k * 7) % 190 - 1);
          a.layer = k % 3;
          const TPOLYGON before = a;
          // Storing the area in the map makes WriteDrawingDxf write it again into the batch file,
          // while the single write below checks its result and its numbers on their own.
          m.map.PolygonArray[++m.map.PolygonLast] = a;
          OutputSink one;
          DxfWriter w(one, m.ctx, m.map);
          SymbolDxfOptions o;
          o.tables = &tables;
          o.splineToPolyline = splineToPolyline;
          EXPECT_EQ(WriteAreaFeatureDxf(w, o, a), n >= 2) << row << " " << n;
          EXPECT_TRUE(SameRecord(a, before));
          const std::string& text = one.Buffer();
          EXPECT_EQ(text.find("nan"), std::string::npos) << row << " " << n;
          EXPECT_EQ(text.find("inf"), std::string::npos) << row << " " << n;
        }
      SymbolDxfOptions o;
      o.tables = &tables;
      o.splineToPolyline = splineToPolyline;
      OutputSink sink;
      DxfWriter w(sink, m.ctx, m.map);
      WriteDrawingDxf(w, pieces, m.map, o, DrawingExtras{}, {});
      const std::string name = "areas" + std::to_string(first) + "_shape" +
                               std::to_string(shape) + (splineToPolyline ? "_pline" : "") +
                               ".dxf";
      files.push_back(dir.Write(name, sink.Buffer()));
    }
  }
  // The files are already written at this point, so only the external check is skipped.
  if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-ezdxf is not installed";
  std::string cmd = "/usr/bin/python3 " + dir.Write("check.py", kCheckScript);
  for (const std::string& f : files) cmd += " " + f;
  std::string out;
  EXPECT_EQ(RunTool(cmd, out), 0) << out.substr(0, 3000);
  for (const char* bad : {"ERROR", "FIX", "UNDEFINED", "Traceback"})
    EXPECT_EQ(out.find(bad), std::string::npos) << out.substr(0, 3000);
  for (const std::string& f : files) {
    std::string info;
    // The flags open the file read-only and print only a summary of every layer.
    EXPECT_EQ(RunTool("ogrinfo -ro -al -so " + f, info), 0) << info.substr(0, 2000);
    EXPECT_EQ(info.find("ERROR"), std::string::npos) << info.substr(0, 2000);
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info.substr(0, 2000);
  }
}

}  // namespace
}  // namespace qv::test
