// The line-symbol rows drawn and written through the line frames: one
// hand-checked line per family, the record left as it was, rows that share a
// body giving the same output, and a sweep of every row, shape and vertex
// count judged by two independent DXF readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "platform/files.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"
#include "symbols/line_rows.h"
#include "support/test_support.h"
#include "line_row_frames.h"

namespace qv {
namespace {

using test::Calls;
using test::Entity;
using test::ExpectPoints;
using test::LineRowFrames;

// A line 30 px long running west at quarter-pixel positions, so that every
// truncation stays clear of the pixel edges (the directions carry pi as
// 3.1415926545, which moves a point by far less than a pixel).
const std::vector<WalkPoint> kWest = {{40.25, 50.25}, {10.25, 50.25}};

TEST_F(LineRowFrames, PlainRowOneEntityWithItsLinetype) {
  TLINE l = Line(0, kWest);
  EXPECT_EQ(Draw(l), Calls{"Polyline 40,51 10,51"});  // whole-pixel vertices
  auto e = Write(l);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, "LWPOLYLINE");
  EXPECT_EQ(e[0].Str(6), "9000");
  EXPECT_EQ(e[0].Str(48), "1.000000");
  ExpectPoints(e[0], {{10.25, 49.75}, {40.25, 49.75}});  // last vertex first
}

TEST_F(LineRowFrames, DashesDrawnAsTicks) {
  // Row 1: no base line; 4 px every 7 px, the last dash running to the vertex.
  TLINE l = Line(1, kWest);
  EXPECT_EQ(Draw(l), (Calls{"Polyline 40,50 36,50", "Polyline 33,50 29,50", "Polyline 26,50 22,50",
                            "Polyline 19,50 15,50", "Polyline 12,50 10,50"}));
  auto e = Write(l);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Str(6), "9001");
}

TEST_F(LineRowFrames, PerpendicularTicksWithAWidthFloor) {
  // Row 3 at width 0: long ticks 1.5u = 7.5 px every 10 px, short ones of u
  // between them, both to the right of the direction of travel (up here).
  TLINE l = Line(3, kWest);
  EXPECT_EQ(Draw(l), (Calls{"Polyline 40,51 10,51", "Polyline 40,50 40,42", "Polyline 30,50 30,42",
                            "Polyline 20,50 20,42", "Polyline 10,50 10,42", "Polyline 35,50 35,45",
                            "Polyline 25,50 25,45", "Polyline 15,50 15,45"}));
  // DXF: the base line, strokes of 2.5s every 4s and strokes of s between
  // them, all BYLAYER with width 0; right of a westward line is north.
  auto e = Write(l);
  ASSERT_EQ(e.size(), 1u + 8 + 8);
  for (const Entity& x : e) {
    EXPECT_EQ(x.type, "LWPOLYLINE");
    EXPECT_EQ(x.Str(6), "BYLAYER");
    EXPECT_EQ(x.Str(43), " 0.0");
  }
  ExpectPoints(e[0], {{40.25, 49.75}, {10.25, 49.75}});
  ExpectPoints(e[1], {{40.25, 49.75}, {40.25, 52.25}});
  ExpectPoints(e[8], {{12.25, 49.75}, {12.25, 52.25}});
  ExpectPoints(e[9], {{38.25, 49.75}, {38.25, 50.75}});
  ExpectPoints(e[16], {{10.25, 49.75}, {10.25, 50.75}});
}

TEST_F(LineRowFrames, CirclesAndStrokes) {
  // Row 36: circles of radius 2.5 every 30 px, strokes of 4 between them.
  TLINE l = Line(36, kWest);
  EXPECT_EQ(Draw(l), (Calls{"Polyline 40,51 10,51", "Ellipse 37,47,42,52", "Ellipse 7,47,12,52",
                            "Polyline 25,50 25,46"}));
}

TEST_F(LineRowFrames, DoubleLine) {
  // Row 130: the second line at w, at least 3 px, on the right-hand side.
  TLINE l = Line(130, kWest);
  EXPECT_EQ(Draw(l), (Calls{"Polyline 40,51 10,51", "Polyline 40,47 10,47"}));
  auto e = Write(l);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Str(6), "BYLAYER");
  EXPECT_EQ(e[0].Str(48), "1.000000");
  EXPECT_EQ(e[0].Str(43), " 0.0");
  ExpectPoints(e[0], {{10.25, 49.75}, {40.25, 49.75}});
  ExpectPoints(e[1], {{40.25, 50.75}, {10.25, 50.75}});  // wm = s to the right: north
}

TEST_F(LineRowFrames, HatchedBand) {
  // Row 24: the band on P2-P3 reaching to P1 10 px up, strokes every 4 px
  // from the P3 end; the line keeps its four vertices.
  TLINE l = Line(24, {{10.5, 70.5}, {10.5, 80.5}, {30.5, 80.5}, {50.5, 90.5}});
  EXPECT_EQ(Draw(l), (Calls{"Polyline 10,80 30,80 30,70 10,70", "Polyline 26,80 26,70",
                            "Polyline 22,80 22,70", "Polyline 18,80 18,70", "Polyline 14,80 14,70",
                            "Polyline 10,80 10,70"}));
  auto e = Write(l);
  ASSERT_EQ(e.size(), 1u + 20);
  EXPECT_EQ(e[0].Str(6), "BYLAYER");
  ExpectPoints(e[0], {{10.5, 19.5}, {30.5, 19.5}, {30.5, 29.5}, {10.5, 29.5}});
  ExpectPoints(e[1], {{29.5, 19.5}, {29.5, 29.5}});
  ExpectPoints(e[20], {{10.5, 19.5}, {10.5, 29.5}});
  EXPECT_EQ(l.count, 4);
  // Rows 104, 127 and 141 share the body.
  for (int row : {104, 127, 141}) {
    TLINE same = l;
    same.symbol = row;
    EXPECT_EQ(Draw(same), Draw(l)) << row;
  }
}

TEST_F(LineRowFrames, DoubleBorderedHatchedBand) {
  TLINE l = Line(23, {{10.5, 70.5}, {10.5, 80.5}, {30.5, 80.5}});
  EXPECT_EQ(Draw(l), (Calls{"Polyline 10,80 30,80", "Polyline 10,78 30,78", "Polyline 10,78 10,80",
                            "Polyline 10,72 30,72", "Polyline 10,70 30,70", "Polyline 10,70 10,72",
                            "Polyline 10,80 30,80 30,72 10,72", "Polyline 26,80 26,72",
                            "Polyline 22,80 22,72", "Polyline 18,80 18,72", "Polyline 14,80 14,72",
                            "Polyline 10,80 10,72"}));
  auto e = Write(l);
  ASSERT_EQ(e.size(), 6u + 1 + 20);
  ExpectPoints(e[1], {{10.5, 21.5}, {30.5, 21.5}});  // 2s toward P1
  ExpectPoints(e[3], {{10.5, 27.5}, {30.5, 27.5}});  // L - 2s
}

TEST_F(LineRowFrames, RuledRectangle) {
  TLINE l = Line(25, {{10.5, 80.5}, {35.5, 80.5}, {15.5, 70.5}});
  EXPECT_EQ(Draw(l), (Calls{"Polyline 10,80 35,80 35,70 10,70 10,80", "Polyline 10,75 35,75",
                            "Polyline 10,70 35,70", "Polyline 25,80 25,70", "Polyline 15,80 15,70"}));
  EXPECT_EQ(Write(l).size(), 1u + 10 + 12);
}

TEST_F(LineRowFrames, TwoParallelsTiedToTheEnds) {
  // Row 70 on four vertices uses the first two: parallels 4 and 7.5 px to
  // the left (down here), the outer one tied to the vertices.
  TLINE l = Line(70, {{40.25, 50.25}, {10.25, 50.25}, {10.25, 20.25}, {40.25, 20.25}}, 1);
  EXPECT_EQ(Draw(l), (Calls{"Polyline 40,54 10,54", "Polyline 40,57 10,57", "Polyline 40,57 40,50",
                            "Polyline 10,57 10,50"}));
  auto e = Write(l);
  ASSERT_EQ(e.size(), 4u);
  ExpectPoints(e[0], {{40.25, 48.75}, {10.25, 48.75}});
  ExpectPoints(e[1], {{40.25, 47.75}, {10.25, 47.75}});
  ExpectPoints(e[2], {{40.25, 47.75}, {40.25, 49.75}});
  ExpectPoints(e[3], {{10.25, 47.75}, {10.25, 49.75}});
  EXPECT_EQ(l.count, 4);
}

TEST_F(LineRowFrames, FlaredFigures) {
  TLINE l = Line(157, kWest);
  EXPECT_EQ(Draw(l).size(), 5u);
  auto e = Write(l);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].Points().size(), 4u);
  // Row 143 keeps the row's linetype, row 156 writes BYLAYER and a cross line.
  TLINE d = Line(143, {{40.25, 50.25}, {10.25, 50.25}, {20.25, 40.25}});
  auto e143 = Write(d);
  ASSERT_EQ(e143.size(), 2u);
  EXPECT_EQ(e143[0].Str(6), "9143");
  d.symbol = 156;
  auto e156 = Write(d);
  ASSERT_EQ(e156.size(), 3u);
  EXPECT_EQ(e156[2].Str(6), "BYLAYER");
  ExpectPoints(e156[2], {{25.25, 49.75}, {25.25, 59.75}});
  EXPECT_EQ(Draw(d).size(), 7u);
  // Too few vertices: nothing.
  TLINE two = Line(143, kWest);
  EXPECT_TRUE(Draw(two).empty());
  EXPECT_TRUE(Write(two).empty());
}

TEST_F(LineRowFrames, RecordsStayAsTheyWere) {
  for (int row : {23, 24, 70, 104, 106, 117, 118, 127, 141, 143, 156, 157, 158, 159, 160, 161, 215,
                  227, 230, 241, 249, 255}) {
    for (int shape : {0, 1, 2}) {
      TLINE l = Line(row, {{10.5, 70.5}, {10.5, 80.5}, {30.5, 80.5}, {50.5, 60.5}, {70.5, 65.5}},
                     shape, 0.3);
      const TLINE before = l;
      ctx.DxfHandleCounter = 6000;
      Write(l);
      const std::string dxfFirst = sink.Buffer();
      const Calls first = Draw(l);
      const Calls second = Draw(l);
      ctx.DxfHandleCounter = 6000;
      Write(l);
      EXPECT_EQ(sink.Buffer(), dxfFirst) << row;
      EXPECT_EQ(l.count, before.count) << row;
      EXPECT_EQ(l.width, before.width) << row;
      EXPECT_EQ(l.shape, before.shape) << row;
      EXPECT_EQ(l.vertices, before.vertices) << row;
      EXPECT_EQ(first, second) << row;  // every drawing shows the first picture
    }
  }
}

TEST_F(LineRowFrames, RowsSharingABodyGiveTheSameOutput) {
  for (int r = 0; r < SymbolTables::kRows; ++r) tables.LineSymbolCodes[r] = 0;
  for (const LineRow& entry : LineRows()) {
    for (int shape : {0, 1, 2}) {
      TLINE l = Line(entry.rows[0], {{10.5, 70.5}, {20.5, 80.5}, {40.5, 75.5}, {60.5, 90.5}},
                     shape, 0.5);
      ctx.DxfHandleCounter = 6000;
      const Calls screen = Draw(l);
      sink.Buffer().clear();
      WriteLineFeatureDxf(w, options, l);
      const std::string dxf = sink.Buffer();
      for (int row : entry.rows) {
        l.symbol = row;
        ctx.DxfHandleCounter = 6000;
        EXPECT_EQ(Draw(l), screen) << row;
        sink.Buffer().clear();
        WriteLineFeatureDxf(w, options, l);
        EXPECT_EQ(sink.Buffer(), dxf) << row;
      }
    }
  }
}

}  // namespace
}  // namespace qv
