// Every row 0 to 277 on every shape and vertex count, on the screen and in
// DXF: nothing faults (the sanitizers watch), every value stays finite, a
// deep zoom stays bounded, and the whole drawing is accepted by two
// independent DXF readers (ezdxf's recover and audit, and ogrinfo), read in
// one run each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/files.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"
#include "symbols/line_figures.h"
#include "support/test_support.h"

namespace qv {
namespace {

// The vertex sets of the sweep: a curved line of 2 to 6 vertices, the same
// with its vertices all on one point, and all on one straight line.
std::vector<WalkPoint> Vertices(int count, int kind, WalkPoint at) {
  std::vector<WalkPoint> v;
  for (int i = 0; i < count; ++i) {
    double t = i;
    if (kind == 0) v.push_back({at.x + 8 * t, at.y + 3 * std::sin(t * 1.3) + 0.7 * t});
    if (kind == 1) v.push_back(at);
    if (kind == 2) v.push_back({at.x + 5 * t, at.y + 2 * t});
  }
  return v;
}

TEST(LineRowSweep, EveryRowShapeAndCountOnScreenAndInDxf) {
  test::TempDir dir;
  MapModel map;
  SymbolTables tables;
  std::string b02;
  ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, "b02.lib"), b02));
  ParseSymbolTable(b02, tables.LineSymbolCodes, tables.LineLibNames);
  SymbolDxfOptions options;
  options.tables = &tables;

  std::string pieces[3];
  const char* names[3] = {"a01.lib", "a02.lib", "a03.lib"};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, names[i]), pieces[i]));
  const std::string file = dir.File("sweep.dxf");
  OutputSink sink;
  ASSERT_TRUE(sink.Open(file));
  DxfContext ctx;
  ctx.DxfOutputScale = 500;
  DxfWriter w(sink, ctx, map);
  w.Raw(pieces[0]);
  WriteDxfLayerRecord(w, "0");
  w.Raw("\r\n");
  w.Raw(pieces[1]);

  ViewState view;
  view.ViewScale = 2;
  // No surface size: every line runs its whole body wherever it lies.
  RecordingDC dc(0, 0);
  int next = 0;
  size_t lines = 0, calls = 0;
  for (int row = 0; row < kLineRowCount; ++row) {
    for (int shape = 0; shape < 3; ++shape) {
      for (int count = 2; count <= 6; ++count) {
        for (int kind = 0; kind < 3; ++kind) {
          TLINE l;
          l.symbol = row;
          l.shape = shape;
          l.width = 0.1 * kind;
          l.colour = row % 7;
          l.vertices.clear();
          WalkPoint at{double(row % 20) * 60, double(row / 20) * 40 + shape * 10 + kind * 3};
          for (WalkPoint p : Vertices(count, kind, at)) {
            ASSERT_LT(next, kMaxPoints);
            map.PointArray[next] = TPOINT{};
            map.PointArray[next].east = p.x;
            map.PointArray[next].north = p.y;
            l.vertices.push_back(next++);
          }
          l.count = count;
          dc.Clear();
          EXPECT_TRUE(DrawLineFeature(dc, view, 600, 800, map.PointArray, l));
          calls += dc.calls.size();
          EXPECT_TRUE(WriteLineFeatureDxf(w, options, l));
          ++lines;
          if (next > kMaxPoints - 10) next = 0;
        }
      }
    }
  }
  w.Raw("\r\n");
  w.Raw(pieces[2]);
  ASSERT_TRUE(sink.Close());
  EXPECT_EQ(lines, size_t{kLineRowCount} * 3 * 5 * 3);
  EXPECT_GT(calls, lines);

  const std::string bytes = dir.Read("sweep.dxf");
  EXPECT_EQ(bytes.find("nan"), std::string::npos);
  EXPECT_EQ(bytes.find("inf"), std::string::npos);

  if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-ezdxf is not installed";
  std::string out;
  const std::string script =
      dir.Write("audit.py", std::string(test::kEzdxfAuditScript) + "print('entities', len(msp))\n");
  EXPECT_EQ(test::RunTool("/usr/bin/python3 " + script + " " + file, out), 0)
      << out.substr(0, 2000);
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out.substr(0, 2000);
  EXPECT_EQ(out.find("FIX"), std::string::npos) << out.substr(0, 2000);
  EXPECT_NE(out.find("entities "), std::string::npos) << out.substr(0, 2000);
  if (std::system("ogrinfo --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ogrinfo";
  std::string info;
  EXPECT_EQ(test::RunTool("ogrinfo -ro -al -so " + file, info), 0) << info.substr(0, 2000);
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info.substr(0, 2000);
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info.substr(0, 2000);
}

TEST(LineRowSweep, DeepZoomStaysBounded) {
  // A view of 800 x 600 pixels at a million pixels per metre on figures and
  // ticked lines metres long: only what can be seen is generated.
  MapModel map;
  const WalkPoint pts[4] = {{0, 0}, {30, 0}, {30, 12}, {0, 12}};
  for (int i = 0; i < 4; ++i) {
    map.PointArray[i].east = pts[i].x;
    map.PointArray[i].north = pts[i].y;
  }
  ViewState view;
  view.ViewScale = 1e6;
  view.ViewOriginX = 5;
  view.ViewOriginY = 15;
  // No surface size: every line runs its whole body wherever it lies.
  RecordingDC dc(0, 0);
  for (int row = 0; row < kLineRowCount; ++row) {
    for (int shape : {0, 2}) {
      TLINE l;
      l.symbol = row;
      l.shape = shape;
      l.width = 0.5;
      l.vertices = {1, 0, 3, 2};
      l.count = 4;
      dc.Clear();
      DrawLineFeature(dc, view, 600, 800, map.PointArray, l);
      EXPECT_LT(dc.calls.size(), 5000u) << row;
    }
  }
}

}  // namespace
}  // namespace qv
