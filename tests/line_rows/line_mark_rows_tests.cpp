// The line rows made of marks, drawn and written through the line frames:
// barred and circled bands, circles with arrows and dots, boxes, squares,
// direction arrows and hash marks, each worked by hand on a small line of
// the frames' view (1 px per metre, north = 100 - y; s = 1), and the rows
// that make the line a polyline leaving the record as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "line_row_frames.h"

namespace qv {
namespace {

using test::Calls;
using test::Entities;
using test::Entity;
using test::ExpectPoints;

struct MarkRows : test::LineRowFrames {
  // The entity's CIRCLE centre and radius.
  static void ExpectCircle(const Entity& e, WalkPoint c, double r) {
    ASSERT_EQ(e.type, "CIRCLE");
    ExpectPoints(e, {c});
    EXPECT_NEAR(std::stod(e.Str(40)), r, 1e-6);
  }
};

// Eastward and westward lines at quarter-pixel positions.
const std::vector<WalkPoint> kEast = {{10.25, 50.25}, {50.25, 50.25}};
const std::vector<WalkPoint> kWest = {{40.25, 50.25}, {10.25, 50.25}};

TEST_F(MarkRows, SegmentWithFlaredAndBarredEnds) {
  // Row 159 westward: flares of 6 px backward and forward on both sides,
  // bars from 2 px left (down) to 4 px right (up) at 3, 6 and 9 px inside
  // each end.
  TLINE l = Line(159, kWest);
  EXPECT_EQ(Draw(l), (Calls{"Polyline 40,50 10,50", "Polyline 40,50 44,46", "Polyline 40,50 44,54",
                            "Polyline 10,50 6,46", "Polyline 10,50 6,54", "Polyline 37,52 37,46",
                            "Polyline 34,52 34,46", "Polyline 31,52 31,46", "Polyline 13,52 13,46",
                            "Polyline 16,52 16,46", "Polyline 19,52 19,46"}));
  // DXF: the segment, four flares of s from their vertex, six bars of s
  // centred on the line at s, 2s, 3s from each end.
  auto e = Write(l);
  ASSERT_EQ(e.size(), 11u);
  for (const Entity& x : e) EXPECT_EQ(x.Str(6), "BYLAYER");
  ExpectPoints(e[0], {{40.25, 49.75}, {10.25, 49.75}});
  ExpectPoints(e[1], {{40.25, 49.75}, {40.957107, 50.457107}});
  ExpectPoints(e[2], {{40.25, 49.75}, {40.957107, 49.042893}});
  ExpectPoints(e[3], {{10.25, 49.75}, {9.542893, 50.457107}});
  ExpectPoints(e[4], {{10.25, 49.75}, {9.542893, 49.042893}});
  const double bars[6] = {39.25, 38.25, 37.25, 11.25, 12.25, 13.25};
  for (int i = 0; i < 6; ++i) ExpectPoints(e[5 + i], {{bars[i], 50.25}, {bars[i], 49.25}});
}

TEST_F(MarkRows, DoubleLineWithFlaredAndBarredEnds) {
  // Row 158: the flared double line of rows 143 and 156, then three bars
  // 3 px apart across each end, the outer ones on the ends.
  TLINE l = Line(158, {{40.25, 50.25}, {10.25, 50.25}, {20.25, 40.25}, {60.25, 20.25}});
  Calls c = Draw(l);
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(Calls(c.begin() + 6, c.end()),
            (Calls{"Polyline 40,50 40,40", "Polyline 37,50 37,40", "Polyline 34,50 34,40",
                   "Polyline 10,50 10,40", "Polyline 13,50 13,40", "Polyline 16,50 16,40"}));
  auto e = Write(l);
  ASSERT_EQ(e.size(), 2u + 6);
  EXPECT_EQ(e[0].Points().size(), 4u);
  const double bars[6] = {40.25, 39.25, 38.25, 10.25, 11.25, 12.25};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e[2 + i].Str(6), "BYLAYER");
    ExpectPoints(e[2 + i], {{bars[i], 49.75}, {bars[i], 59.75}});
  }
  EXPECT_EQ(l.count, 4);
}

TEST_F(MarkRows, BandWithCircledCornersHatchedAcross) {
  // Row 160 eastward with V3 10 px up (left): circles of 2 px on the four
  // corners, strokes every 6 px overshooting both sides by 3 px.
  TLINE l = Line(160, {{10.5, 80.5}, {40.5, 80.5}, {20.5, 70.5}});
  EXPECT_EQ(Draw(l), (Calls{"Polyline 10,80 40,80", "Polyline 10,70 40,70", "Ellipse 8,78,12,82",
                            "Ellipse 38,78,42,82", "Ellipse 8,68,12,72", "Ellipse 38,68,42,72",
                            "Polyline 16,67 16,83", "Polyline 22,67 22,83", "Polyline 28,67 28,83",
                            "Polyline 34,67 34,83", "Polyline 40,67 40,83"}));
  // DXF: circles of 0.4s, the sides cut back to them, and trunc(30 x 0.625)
  // = 18 strokes 1.6s apart from s beyond the parallel to s beyond the line.
  auto e = Write(l);
  ASSERT_EQ(e.size(), 4u + 2 + 18);
  ExpectCircle(e[0], {10.5, 19.5}, 0.4);
  ExpectCircle(e[1], {40.5, 19.5}, 0.4);
  ExpectCircle(e[2], {10.5, 29.5}, 0.4);
  ExpectCircle(e[3], {40.5, 29.5}, 0.4);
  ExpectPoints(e[4], {{10.9, 19.5}, {40.1, 19.5}});
  ExpectPoints(e[5], {{10.9, 29.5}, {40.1, 29.5}});
  ExpectPoints(e[6], {{12.1, 30.5}, {12.1, 18.5}});
  // The 18th stroke carries the turns' pi of 3.14159 over 28.8s.
  ExpectPoints(e[23], {{39.300073, 30.499662}, {39.299996, 18.499662}});
  for (const Entity& x : e) EXPECT_EQ(x.Str(6), "BYLAYER");
}

TEST_F(MarkRows, BandsNeedThreeVerticesAndRow161IsRow156) {
  for (int row : {158, 160, 161}) {
    TLINE two = Line(row, kWest);
    EXPECT_TRUE(Draw(two).empty()) << row;
    EXPECT_TRUE(Write(two).empty()) << row;
    EXPECT_EQ(two.count, 2) << row;
  }
  TLINE l = Line(161, {{40.25, 50.25}, {10.25, 50.25}, {20.25, 40.25}});
  TLINE same = l;
  same.symbol = 156;
  EXPECT_EQ(Draw(l), Draw(same));
  ctx.DxfHandleCounter = 6000;
  auto a = Write(l);
  ctx.DxfHandleCounter = 6000;
  auto b = Write(same);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].groups, b[i].groups);
}

TEST_F(MarkRows, CirclesWithDoubleArrows) {
  // Row 169 on a segment of 40 px: a circle at each vertex, from each end a
  // shaft from 2 to 15 px and heads with their tips at 15 and 11 px, wings
  // of 5 px (left) and 6 px (right) at 150 degrees.
  TLINE l = Line(169, kEast);
  EXPECT_EQ(Draw(l), (Calls{"Ellipse 8,48,12,52", "Polyline 12,50 25,50", "Polyline 20,47 25,50 19,53",
                            "Polyline 16,47 21,50 15,53", "Polyline 48,50 35,50",
                            "Polyline 39,52 35,50 40,46", "Polyline 43,52 39,50 44,46",
                            "Ellipse 48,48,52,52"}));
  // DXF: circles of 0.5s, shafts from 0.5s to 4s, heads with wings of s,
  // tips at 4s and 3s, the right-hand wing first.
  auto e = Write(l);
  ASSERT_EQ(e.size(), 8u);
  ExpectCircle(e[0], {10.25, 49.75}, 0.5);
  ExpectPoints(e[1], {{10.75, 49.75}, {14.25, 49.75}});
  ExpectPoints(e[2], {{13.384636, 49.248834}, {14.25, 49.749979}, {13.384642, 50.251132}});
  ExpectPoints(e[3], {{12.384636, 49.248840}, {13.25, 49.749984}, {12.384642, 50.251138}});
  ExpectPoints(e[4], {{49.75, 49.750004}, {46.25, 49.750032}});
  ExpectPoints(e[6], {{48.115365, 50.251166}, {47.25, 49.750024}, {48.115357, 49.248868}});
  ExpectCircle(e[7], {50.25, 49.75}, 0.5);
  for (const Entity& x : e) EXPECT_EQ(x.Str(6), "BYLAYER");
}

TEST_F(MarkRows, ShortSegmentsAndSingleHeadsAndDots) {
  // A segment of exactly 25 px is drawn whole; in DXF one of 5s is cut back
  // to the circles.
  TLINE l = Line(169, {{10.25, 50.25}, {35.25, 50.25}, {35.25, 46.25}});
  EXPECT_EQ(Draw(l), (Calls{"Ellipse 8,48,12,52", "Polyline 10,50 35,50", "Ellipse 33,48,37,52",
                            "Polyline 35,50 35,46", "Ellipse 33,44,37,48"}));
  TLINE d = Line(169, {{10.25, 50.25}, {15.25, 50.25}});
  auto e = Write(d);
  ASSERT_EQ(e.size(), 3u);
  ExpectPoints(e[1], {{10.75, 49.75}, {14.75, 49.75}});
  // Row 171: one head at each end.
  TLINE one = Line(171, kEast);
  EXPECT_EQ(Draw(one).size(), 6u);
  EXPECT_EQ(Write(one).size(), 6u);
  // Row 174: a dot over the box from 2 px before to 1 px after the point
  // 10 px from the vertex, and a shaft; in DXF a CIRCLE of 0.15s at 4s and
  // a shaft to 5s, but only on segments longer than 25 drawing units.
  TLINE dots = Line(174, kEast);
  EXPECT_EQ(Draw(dots), (Calls{"Ellipse 8,48,12,52", "Ellipse 18,48,21,51", "Polyline 12,50 25,50",
                               "Ellipse 38,48,41,51", "Polyline 48,50 35,50",
                               "Ellipse 48,48,52,52"}));
  auto de = Write(dots);
  ASSERT_EQ(de.size(), 6u);
  ExpectCircle(de[1], {14.25, 49.75}, 0.15);
  ExpectPoints(de[2], {{10.75, 49.75}, {15.25, 49.75}});
  TLINE shortDots = Line(174, {{10.25, 50.25}, {30.25, 50.25}});
  auto se = Write(shortDots);
  ASSERT_EQ(se.size(), 3u);
  ExpectPoints(se[1], {{10.75, 49.75}, {29.75, 49.75}});
}

TEST_F(MarkRows, BoxesAtTheVertices) {
  // Rows 170 and 175 on the screen: dashes 4 px every 7 px and a box 6 px
  // to the left, 3 px along, at every vertex (the last one past the end).
  TLINE l = Line(170, {{10.25, 50.25}, {24.25, 50.25}});
  EXPECT_EQ(Draw(l), (Calls{"Polyline 10,50 14,50", "Polyline 17,50 21,50", "Polyline 24,50 24,50",
                            "Polyline 10,50 10,44 13,44 13,50 10,50",
                            "Polyline 24,50 24,44 27,44 27,50 24,50"}));
  TLINE same = l;
  same.symbol = 175;
  EXPECT_EQ(Draw(same), Draw(l));
  // DXF: row 170 writes its entity BYLAYER, row 175 with its own linetype;
  // both then a box of 2s by s and a zig-zag at each vertex.
  auto e = Write(l);
  ASSERT_EQ(e.size(), 1u + 4);
  EXPECT_EQ(e[0].Str(6), "BYLAYER");
  ExpectPoints(e[1], {{10.25, 49.75}, {10.25, 51.75}, {11.25, 51.75}, {11.25, 49.75},
                      {10.25, 49.75}});
  ExpectPoints(e[2], {{10.479813, 49.942836}, {11.021346, 50.669253}, {10.521346, 50.669254},
                      {10.921346, 51.362074}});
  EXPECT_EQ(e[3].Points()[0].x, 24.25);
  auto e175 = Write(same);
  ASSERT_EQ(e175.size(), 5u);
  EXPECT_EQ(e175[0].Str(6), "9175");
  EXPECT_EQ(e175[1].Str(6), "BYLAYER");
}

TEST_F(MarkRows, SquaresAtTheVertices) {
  // Row 176 on a shape-1 line of two vertices: the straight line and a
  // square of 6 px with its diagonals on each vertex, turned like the
  // segment (front right corner first); the line through the whole-pixel
  // vertices.
  TLINE l = Line(176, kEast, 1);
  EXPECT_EQ(Draw(l), (Calls{"Polyline 10,51 50,51", "Polyline 13,53 13,47 7,47 7,53 13,53",
                            "Polyline 13,53 7,47", "Polyline 13,47 7,53",
                            "Polyline 53,53 53,47 47,47 47,53 53,53", "Polyline 53,53 47,47",
                            "Polyline 53,47 47,53"}));
  auto e = Write(l);
  ASSERT_EQ(e.size(), 1u + 6);
  EXPECT_EQ(e[0].Str(6), "9176");
  ExpectPoints(e[0], {{10.25, 49.75}, {50.25, 49.75}});
  EXPECT_EQ(e[1].Str(6), "BYLAYER");
  ExpectPoints(e[1], {{11.25, 48.75}, {11.25, 50.75}, {9.25, 50.75}, {9.25, 48.75},
                      {11.25, 48.75}});
  // Row 177: squares of 3 px; in DXF squares of side s ruled 0.1s apart
  // along the segment, 12 strokes per vertex.
  TLINE small = Line(177, kEast);
  EXPECT_EQ(Draw(small)[1], "Polyline 11,51 11,48 8,48 8,51 11,51");
  auto se = Write(small);
  ASSERT_EQ(se.size(), 1u + 24);
  ExpectPoints(se[1], {{10.75, 49.75}, {9.75, 49.75}});
  ExpectPoints(se[11], {{10.75, 50.25}, {9.75, 50.25}});  // k = 5, to the left
  ExpectPoints(se[12], {{10.75, 49.25}, {9.75, 49.25}});
}

TEST_F(MarkRows, DirectionArrows) {
  // Rows 183 to 185: a 25 px arrow from vertex 1 towards vertex 2, barbs
  // of 5 px turned 150 degrees clockwise and 7 px counter-clockwise; 184
  // adds three feathers of 6 px turned 140 degrees at 0, 4 and 8 px.
  const std::vector<WalkPoint> upRight = {{10.25, 50.25}, {50.25, 20.25}, {90.25, 60.25}};
  TLINE l = Line(183, upRight);
  const Calls arrow = {"Polyline 10,50 30,35", "Polyline 28,39 30,35 23,36"};
  EXPECT_EQ(Draw(l), arrow);
  l.symbol = 185;
  EXPECT_EQ(Draw(l), arrow);
  l.symbol = 184;
  Calls feathered = arrow;
  for (const char* f : {"Polyline 10,50 8,56", "Polyline 13,47 12,53", "Polyline 16,45 15,51"})
    feathered.push_back(f);
  EXPECT_EQ(Draw(l), feathered);
  // DXF: a 7s arrow with barbs of s; row 183 writes the clockwise barb
  // first, 185 and 184 the counter-clockwise one.
  l.symbol = 183;
  auto e = Write(l);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Str(6), "BYLAYER");
  ExpectPoints(e[0], {{10.25, 49.75}, {15.85, 53.95}});
  ExpectPoints(e[1], {{15.457179, 53.030388}, {15.85, 53.95}, {14.857176, 53.830391}});
  l.symbol = 185;
  e = Write(l);
  ASSERT_EQ(e.size(), 2u);
  ExpectPoints(e[1], {{14.857182, 53.830384}, {15.85, 53.95}, {15.457183, 53.030381}});
  l.symbol = 184;
  e = Write(l);
  ASSERT_EQ(e.size(), 5u);
  ExpectPoints(e[4], {{11.85, 50.95}, {11.622839, 49.976142}});
  // A first segment of zero length: up on the screen; in DXF row 183
  // points west, rows 184 and 185 south.
  TLINE zero = Line(183, {{20.25, 50.25}, {20.25, 50.25}});
  EXPECT_EQ(Draw(zero)[0], "Polyline 20,50 20,25");
  ExpectPoints(Write(zero)[0], {{20.25, 49.75}, {13.25, 49.75}});
  zero.symbol = 185;
  ExpectPoints(Write(zero)[0], {{20.25, 49.75}, {20.25, 42.75}});
}

TEST_F(MarkRows, HashMarksOnAStraightenedLine) {
  // Row 215 on a smooth curve: dashes along the straight segments, hash
  // marks along the screen's axes at every vertex; the record stays a curve
  // and its DXF entity follows it.
  TLINE l = Line(215, {{10.25, 50.25}, {17.25, 50.25}, {17.25, 43.25}, {27.25, 43.25}}, 1);
  Calls c = Draw(l);
  ASSERT_EQ(c.size(), 4u + 16);
  EXPECT_EQ(c[0], "Polyline 10,50 14,50");
  EXPECT_EQ(Calls(c.begin() + 4, c.begin() + 8),
            (Calls{"Polyline 8,46 8,55", "Polyline 12,46 12,55", "Polyline 6,48 15,48",
                   "Polyline 6,52 15,52"}));
  EXPECT_EQ(l.shape, 1);
  auto e = Write(l);
  ASSERT_EQ(e.size(), 1u + 16);
  EXPECT_EQ(e[0].type, "SPLINE");
  EXPECT_EQ(e[0].Str(6), "9215");
  EXPECT_EQ(e[1].Str(6), "BYLAYER");
  ExpectPoints(e[1], {{9.45, 48.45}, {9.45, 51.05}});
  ExpectPoints(e[4], {{8.95, 50.55}, {11.55, 50.55}});
}

TEST_F(MarkRows, CurveOnlyBaseAndArcsWithoutTheirArc) {
  // Row 204: a polyline shows only its circles, a curve its curve too.
  TLINE poly = Line(204, {{10.25, 50.25}, {18.25, 50.25}});
  EXPECT_EQ(Draw(poly), (Calls{"Ellipse 8,48,12,52", "Ellipse 12,48,16,52", "Ellipse 16,48,20,52"}));
  TLINE curve = Line(204, {{10.25, 50.25}, {30.25, 40.25}, {50.25, 50.25}, {70.25, 40.25}}, 1);
  EXPECT_NE(Draw(curve)[0].find("Polyline"), std::string::npos);
  // Rows 205 to 209 on an arc: ticks and the second line along the arc, no
  // ARC entity.
  for (int row = 205; row <= 209; ++row) {
    TLINE arc = Line(row, {{10.25, 50.25}, {30.25, 30.25}, {50.25, 50.25}}, 2);
    for (const Entity& x : Write(arc)) EXPECT_NE(x.type, "ARC") << row;
    arc.shape = 0;
    EXPECT_EQ(Write(arc)[0].Points().size(), 3u) << row;
  }
  // Row 277: circles of radius 0.5 whatever s; row 209's grow with s.
  ctx.DxfOutputScale = 2000;
  TLINE dots = Line(277, kEast);
  auto e = Write(dots);
  ASSERT_FALSE(e.empty());
  for (const Entity& x : e) ExpectCircle(x, x.Points()[0], 0.5);
}

TEST_F(MarkRows, StraightenedRowsWalkTheirVertices) {
  // On the screen a curve of rows 227 to 255 is walked straight: the same
  // picture as the polyline.
  TLINE curve = Line(229, {{10.5, 70.5}, {40.5, 50.5}, {70.5, 75.5}, {95.5, 40.5}}, 1);
  TLINE poly = curve;
  poly.shape = 0;
  EXPECT_EQ(Draw(curve), Draw(poly));
}

TEST_F(MarkRows, NoSizeUnitWritesNoMarks) {
  // An output scale of 0 gives s = 0: the figures keep their lines, no
  // marks of no size, and nothing that is not a number.
  ctx.DxfOutputScale = 0;
  for (int row = 158; row <= 277; ++row) {
    TLINE l = Line(row, {{10.5, 70.5}, {20.5, 80.5}, {40.5, 75.5}}, row % 3);
    Write(l);
    EXPECT_EQ(sink.Buffer().find("nan"), std::string::npos) << row;
    EXPECT_EQ(sink.Buffer().find("inf"), std::string::npos) << row;
    for (const Entity& x : Entities(sink.Buffer())) EXPECT_NE(x.type, "CIRCLE") << row;
  }
}

}  // namespace
}  // namespace qv
