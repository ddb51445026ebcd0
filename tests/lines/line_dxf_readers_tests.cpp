// A DXF of every line shape and of every DXF line primitive, judged by
// independent readers: ezdxf (through /usr/bin/python3) and ogrinfo.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lines/line_fixture.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "symbols/line_feature.h"
#include "tin/dxf_pairs.h"

namespace qv {
namespace {

// Reads a data file whole from the test data directory; a failed read marks the test failed with
// the file's name but still returns the string, so the test goes on.
std::string Piece(const char* name) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, name), bytes)) << name;
  return bytes;
}

// What the audit prints after its errors and fixes.
const char* const kCounts = R"(
for t in ('LWPOLYLINE', 'SPLINE', 'ARC', 'CIRCLE'):
    print(t, len(msp.query(t)))
for s in msp.query('SPLINE'):
    s.construction_tool()
print('entities', len(msp))
)";

using LineDxfReaders = test::LineFixture;

TEST_F(LineDxfReaders, EveryShapeAndPrimitiveReadsCleanly) {
  // The line table must be parsed before any line is written so that each symbol row finds its
  // linetype; the test stops unless the parse reports more than five.
  ASSERT_GT(ParseSymbolTable(Piece("b02.lib"), tables.LineSymbolCodes, tables.LineLibNames), 5);
  // Layer 1 must be named here for the lines below, which set layer 1, and for the LINES layer
  // record written next.
  map.LayerNames[1] = "LINES";
  w.Raw(Piece("a01.lib"));
  WriteDxfLayerRecord(w, "0");
  WriteDxfLayerRecord(w, "LINES");
  w.Raw("\r\n");
  w.Raw(Piece("a02.lib"));
  // Take empties the sink, so the head is kept apart and only the entities that follow are
  // counted.
  const std::string head = Take();
  // Every shape, far from the origin as survey coordinates are.
  const double E = 500000, N = 3400000;
  int written = 0;
  // Two symbols, three shapes, both spline settings and five vertex counts give 60 lines.
  for (int symbol : {5, 300})
    for (int shape : {0, 1, 2})
      for (bool pline : {false, true})
        for (int n = 2; n <= 6; ++n) {
          std::vector<WalkPoint> pts;
          // The points step 10 east and zigzag 7 north: for n = 3 they are (E, N), (E+10, N+7),
          // (E+20, N).
          for (int i = 0; i < n; ++i) pts.push_back({E + 10.0 * i, N + (i % 2 ? 7.0 : 0.0)});
          if (n == 4) pts[2] = pts[1];  // coincident vertices
          TLINE l = Line(pts, shape, symbol);
          l.layer = 1;
          l.colour = 3;
          // Odd vertex counts are written with width 0, even ones with 0.3.
          l.width = n % 2 ? 0.0 : 0.3;
          options.splineToPolyline = pline;
          ASSERT_TRUE(WriteLineFeatureDxf(w, options, l));
          ++written;
        }
  // Curves whose vertices all coincide, and a closed curve.
  for (const std::vector<WalkPoint>& pts :
       {std::vector<WalkPoint>{{E, N}, {E, N}, {E, N}},
        std::vector<WalkPoint>{{E, N}, {E + 10, N + 10}, {E + 20, N}, {E, N}}}) {
    TLINE l = Line(pts, 1, 300);
    options.splineToPolyline = false;
    ASSERT_TRUE(WriteLineFeatureDxf(w, options, l));
  }
  // The primitives on a smooth curve, an arc and a polyline.
  DxfLineScratch scratch;
  for (int shape : {0, 1, 2}) {
    TLINE l = Line({{E, N}, {E + 20, N + 15}, {E + 40, N}, {E + 60, N + 10}, {E + 80, N}}, shape);
    DxfLine L(w, map.PointArray, l, 1.0, false, scratch);
    L.WriteDxfBaseLine();
    const TickSeries series[] = {{0, 90, 0, 0, 1.5, 4}, {90, 0, 2, 3, -0.5, 6}, {0, 0, 1, 0, 2, 3}};
    L.WriteDxfTicks(series);
    L.WriteDxfParallel(2);
    L.WriteDxfParallel(-2);
    L.WriteDxfArc3P(0);
  }
  const std::string entities = Take();
  int count = 0;
  // Each entity starts with a group-code-0 pair, so this counts the entities that both readers
  // must then report.
  for (const auto& p : test::DxfPairs(entities)) count += p.code == 0;
  ASSERT_GT(count, 200);

  test::TempDir dir;
  const std::string file =
      dir.Write("lines.dxf", head + entities + "\r\n" + Piece("a03.lib"));
  const std::string script = dir.Write("audit.py", std::string(test::kEzdxfAuditScript) + kCounts);
  std::string out;
  ASSERT_EQ(test::RunTool("/usr/bin/python3 " + script + " " + file, out), 0) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("FIX"), std::string::npos) << out;
  // ezdxf must see exactly as many model-space entities as were written.
  EXPECT_NE(out.find("entities " + std::to_string(count) + "\n"), std::string::npos) << out;
  // Each entity type must appear at least once, since a zero count would print this line.
  EXPECT_EQ(out.find("SPLINE 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ARC 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("CIRCLE 0\n"), std::string::npos) << out;

  std::string info;
  // Read-only, all layers, no geometry; the messages are cut to 2000 characters.
  EXPECT_EQ(test::RunTool("ogrinfo -ro -al -geom=NO " + file, info), 0) << info.substr(0, 2000);
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info.substr(0, 2000);
  EXPECT_NE(info.find("Feature Count: " + std::to_string(count) + "\n"), std::string::npos)
      << info.substr(0, 2000);
}

}  // namespace
}  // namespace qv
