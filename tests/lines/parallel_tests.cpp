// A line's or an area's parallel stays beside it, on the screen and in DXF:
// a repeated vertex takes its twin's offset point, and a corner that all
// but folds back is cut off at ten offsets from its vertex.  Row 130 of
// both tables is the base line with one parallel (3 px on the screen, one
// drawing unit, s, in DXF at the output scale 1000).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "areas/area_harness.h"
#include "symbols/line_feature.h"

namespace qv {
namespace {

using Poly = std::vector<WalkPoint>;

constexpr int kRow = 130;
constexpr double kScreenOffset = 3, kDxfOffset = 1;

// The points of every recorded Polyline.
std::vector<Poly> ScreenPolylines(const std::vector<std::string>& calls) {
  std::vector<Poly> out;
  for (const std::string& c : calls) {
    if (c.rfind("Polyline ", 0) != 0) continue;
    std::istringstream in(c.substr(9));
    Poly p;
    std::string xy;
    while (in >> xy) {
      int x = 0, y = 0;
      std::sscanf(xy.c_str(), "%d,%d", &x, &y);
      p.push_back({double(x), double(y)});
    }
    out.push_back(p);
  }
  return out;
}

// The vertices of every LWPOLYLINE, in (east, north).
std::vector<Poly> DxfPolylines(const std::string& text) {
  std::vector<Poly> out;
  for (const auto& e : test::DxfEntities(text)) {
    if (e.front().second != "LWPOLYLINE") continue;
    Poly p;
    for (const auto& [code, value] : e) {
      if (code == 10) p.push_back({std::stod(value), 0});
      if (code == 20) p.back().y = std::stod(value);
    }
    out.push_back(p);
  }
  return out;
}

double SegmentDistance(WalkPoint p, WalkPoint a, WalkPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y, L2 = dx * dx + dy * dy;
  double t = L2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / L2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How far the farthest point of a polyline lies from the line through the
// vertices.
double FarthestFrom(const Poly& line, const Poly& vertices) {
  double far = 0;
  for (WalkPoint p : line) {
    double near = std::hypot(p.x - vertices[0].x, p.y - vertices[0].y);
    for (size_t i = 0; i + 1 < vertices.size(); ++i)
      near = std::min(near, SegmentDistance(p, vertices[i], vertices[i + 1]));
    far = std::max(far, near);
  }
  return far;
}

struct Shape {
  const char* name;
  Poly px;                // screen pixels; ground (x, H - y)
  int parallels;          // polylines besides the base line
  std::vector<int> twin;  // for a shape with repeats: vertex i takes the point of twin[i]
                          // of the same shape without them (`distinct`)
  Poly distinct;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"plain corner", {{100, 100}, {150, 100}, {140, 200}, {60, 180}}, 1, {}, {}},
      {"repeated vertex", {{100, 100}, {150, 100}, {150, 100}, {140, 200}, {60, 180}}, 1,
       {0, 1, 1, 2, 3}, {{100, 100}, {150, 100}, {140, 200}, {60, 180}}},
      {"repeated first vertex", {{100, 100}, {100, 100}, {150, 100}, {140, 200}, {60, 180}}, 1,
       {0, 0, 1, 2, 3}, {{100, 100}, {150, 100}, {140, 200}, {60, 180}}},
      {"repeated last vertex", {{100, 100}, {150, 100}, {140, 200}, {60, 180}, {60, 180}}, 1,
       {0, 1, 2, 3, 3}, {{100, 100}, {150, 100}, {140, 200}, {60, 180}}},
      {"all vertices equal", {{120, 120}, {120, 120}, {120, 120}, {120, 120}}, 0, {}, {}},
      {"fold-back", {{100, 300}, {400, 300}, {100, 300.5}, {50, 300.5}}, 1, {}, {}},
  };
  return shapes;
}

std::string Text(const Poly& p) {
  std::string s;
  for (WalkPoint q : p) s += (s.empty() ? "" : " ") + std::to_string(int(q.x)) + "," + std::to_string(int(q.y));
  return s;
}

struct Drawn {
  std::vector<Poly> screen, dxf;
};

struct Parallels : ::testing::Test, test::AreaMap {
  Poly Ground(const Poly& px) {
    Poly g;
    for (WalkPoint p : px) g.push_back({p.x, H - p.y});
    return g;
  }
  TLINE Line(const Poly& px) {
    TLINE l;
    l.symbol = kRow;
    for (WalkPoint p : px) {
      const int i = ++map.PointLast;
      map.PointArray[i].east = p.x;
      map.PointArray[i].north = H - p.y;
      l.vertices.resize(l.count + 1);
      l.vertices[l.count++] = i;
    }
    return l;
  }
  TPOLYGON Outline(const Poly& px) {
    std::vector<std::pair<double, double>> v;
    for (WalkPoint p : px) v.push_back({p.x, p.y});
    return Area(v, kRow);
  }
  Drawn LineParallels(const Poly& px) {
    const TLINE l = Line(px);
    RecordingDC dc(W, H);
    DrawLineFeature(dc, view, H, W, map.PointArray, l);
    OutputSink sink;
    DxfWriter w(sink, ctx, map);
    SymbolDxfOptions o;
    o.tables = &tables;
    WriteLineFeatureDxf(w, o, l);
    return {ScreenPolylines(dc.calls), DxfPolylines(sink.Buffer())};
  }
  Drawn AreaParallels(const Poly& px) {
    const TPOLYGON a = Outline(px);
    return {ScreenPolylines(Draw(a)), DxfPolylines(Dxf(a))};
  }
};

void Check(const Shape& s, const Drawn& d, const Drawn& distinct, const Poly& ground) {
  SCOPED_TRACE(s.name);
  // The base line, then the parallel.
  ASSERT_EQ(d.screen.size(), 1u + s.parallels);
  ASSERT_EQ(d.dxf.size(), 1u + s.parallels);
  if (s.parallels == 0) return;
  const Poly &screen = d.screen[1], &dxf = d.dxf[1];
  ASSERT_EQ(screen.size(), s.px.size());
  ASSERT_EQ(dxf.size(), s.px.size());
  EXPECT_LE(FarthestFrom(screen, s.px), 10 * kScreenOffset + 1);
  EXPECT_LE(FarthestFrom(dxf, ground), 10 * kDxfOffset * (1 + 1e-9));
  // Every point at least the offset's own distance from its vertex.
  for (size_t i = 0; i < dxf.size(); ++i)
    EXPECT_GE(std::hypot(dxf[i].x - ground[i].x, dxf[i].y - ground[i].y), kDxfOffset * (1 - 1e-9));
  // A repeat takes the point its twin has on the same line without repeats.
  for (size_t i = 0; i < s.twin.size(); ++i) {
    EXPECT_EQ(screen[i].x, distinct.screen[1][s.twin[i]].x) << i;
    EXPECT_EQ(screen[i].y, distinct.screen[1][s.twin[i]].y) << i;
    EXPECT_EQ(dxf[i].x, distinct.dxf[1][s.twin[i]].x) << i;
    EXPECT_EQ(dxf[i].y, distinct.dxf[1][s.twin[i]].y) << i;
  }
}

TEST_F(Parallels, StayBesideTheLineOnBothSides) {
  for (const Shape& s : Shapes()) {
    const Drawn distinct = s.twin.empty() ? Drawn{} : LineParallels(s.distinct);
    Check(s, LineParallels(s.px), distinct, Ground(s.px));
  }
}

TEST_F(Parallels, StayBesideTheAreaOnBothSides) {
  for (const Shape& s : Shapes()) {
    const Drawn distinct = s.twin.empty() ? Drawn{} : AreaParallels(s.distinct);
    Check(s, AreaParallels(s.px), distinct, Ground(s.px));
  }
}

// Where no vertex repeats and no corner is sharp, the corners are mitred as
// before: the offset segments meet on the bisector.
TEST_F(Parallels, PlainCornerIsMitredAsBefore) {
  const Shape& plain = Shapes().front();
  const Drawn line = LineParallels(plain.px), area = AreaParallels(plain.px);
  // Right of the direction of travel on the line (+3 px), left on the area
  // (-3 px): the same mitre on either side of the corner at (150, 100).
  EXPECT_EQ(Text(line.screen.at(1)), "100,103 146,103 137,196 60,177");
  EXPECT_EQ(Text(area.screen.at(1)), "100,97 153,97 142,203 59,182");
  ASSERT_EQ(line.dxf.at(1).size(), 4u);
  const WalkPoint c = line.dxf[1][1];
  // The corner point: 1 / sin(h) from the vertex, h half the corner's angle
  // between the way back (-50, 0) and the way on (-10, -100) (east, north).
  const double h = 0.5 * std::acos(500 / (50 * std::hypot(10.0, 100.0)));
  EXPECT_NEAR(std::hypot(c.x - 150, c.y - (H - 100)), 1 / std::sin(h), 2e-6);  // "%f"
}

}  // namespace
}  // namespace qv
