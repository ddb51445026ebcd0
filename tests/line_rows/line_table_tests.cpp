// The line-symbol table: every row once, the bodies read as written, the
// one-entity rows, and the engine's working values for each kind of step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include "symbols/line_rows.h"

namespace qv {
namespace {

// Records each step the engine hands over, with its values.
class StepLog : public StepTarget {
 public:
  // count stands in for the line's vertex count and viewScale for pixels per metre; viewScale is
  // read only on the screen side, by WidthFromMetres.
  StepLog(FigureSide side, double width, int32_t count = 4, double viewScale = 1)
      : side_(side), width_(width), count_(count), viewScale_(viewScale) {}
  // One entry per step in the order the engine called it, so tests compare whole sequences and
  // catch reordering as well as wrong values.
  std::vector<std::string> log;

  FigureSide Side() const override { return side_; }
  // The screen unit is fixed at 5 px, so a size of 1.5u logs as 7.5; the DXF unit is whatever the
  // test put in s.
  double Unit() const override { return side_ == FigureSide::Screen ? 5.0 : s; }
  double Width() const override { return width_; }
  // Metre widths become pixels only on screen: 1.435 m at 2 px/m is 2.87 px, while the DXF side
  // passes 1.435 through unchanged.
  double WidthFromMetres(double m) const override {
    return side_ == FigureSide::Screen ? m * viewScale_ : m;
  }
  int32_t VertexCount() const override { return count_; }
  void BaseLine() override { log.push_back("base"); }
  void CurvePoints() override { log.push_back("curve"); }
  void VertexPolyline() override { log.push_back("vertices"); }
  void Ticks(std::span<const TickSeries> t) override {
    std::ostringstream o;
    o << "ticks";
    for (size_t i = 0; i < t.size(); ++i)
      o << " (" << t[i].offsetAngle << "," << t[i].strokeAngle << "," << t[i].start << "," << t[i].side
        << "," << t[i].length << "," << t[i].spacing << ")";
    log.push_back(o.str());
  }
  void Parallel(double d) override { log.push_back("parallel " + Num(d)); }
  // Lowering count_ here is what later FigureVertices calls see, so a count step can starve a
  // figure that follows it.
  void LimitCount(int32_t n) override {
    count_ = n;
    log.push_back("count " + std::to_string(n));
  }
  void TiesToEnds() override { log.push_back("ties"); }
  // Reads the public shape field, so a test picks the curve or arc branches of a row by setting
  // shape before RunSteps.
  int32_t DrawnShape() const override { return shape; }
  // Resetting shape to 0 makes every later shape-dependent step in the same run take its straight
  // branch.
  void StraightShape() override {
    shape = 0;
    log.push_back("straight");
  }
  // Refuses when the line has fewer vertices than the figure asks for; this is how three-vertex
  // figures log nothing on a two-vertex line. Otherwise it hands back a fixed zigzag: (0,0),
  // (10,5), (20,0) and so on.
  bool FigureVertices(int n, WalkPoint* out) override {
    if (count_ < n) return false;
    for (int i = 0; i < n; ++i) out[i] = {10.0 * i, 5.0 * (i % 2)};
    return true;
  }
  // Only the number of paths is logged, not their coordinates.
  void Polylines(const FigurePaths& p) override {
    log.push_back("figure " + std::to_string(p.Count()));
  }
  void Dashes(double a, double b) override { log.push_back("dashes " + Num(a) + "/" + Num(b)); }
  void SmoothCurvePoints() override { log.push_back("spline points"); }
  void Entity(double scale) override { log.push_back("entity " + Num(scale)); }
  void Bylayer() override { log.push_back("bylayer"); }
  void PolylineWidthZero() override { log.push_back("width 0"); }

  // The DXF unit returned by Unit; RunDxf sets it from its s argument.
  double s = 1.0;
  // Starts at 0, which the tests treat as straight; 1 and 2 are set by hand to reach the curve and
  // arc branches.
  int32_t shape = 0;

 private:
  // Default stream formatting keeps six significant digits, which is why expected strings read
  // 4.24264 or 0.353554 rather than full doubles.
  static std::string Num(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }
  FigureSide side_;
  double width_;
  int32_t count_;
  double viewScale_;
};

// The row must lie in 0 to 277; FindLineRow's result is dereferenced without a check.
std::vector<std::string> RunScreen(int row, double w, int32_t count = 4, double viewScale = 1) {
  StepLog t(FigureSide::Screen, w, count, viewScale);
  RunSteps(FindLineRow(row)->screen, t);
  return t.log;
}
// wm is the width in metres and is passed as the target's width; count defaults to 4 so
// three-vertex figures have enough vertices.
std::vector<std::string> RunDxf(int row, double wm, double s = 1.0, int32_t count = 4) {
  StepLog t(FigureSide::Dxf, wm, count);
  t.s = s;
  RunSteps(FindLineRow(row)->dxf, t);
  return t.log;
}
using V = std::vector<std::string>;

// seen.insert returns false for a row already listed, so a row claimed by two entries fails here
// with its number.
TEST(LineRowTable, EveryRowOnceAndTheRestPlain) {
  std::set<int> seen;
  for (const LineRow& r : LineRows())
    for (int row : r.rows) EXPECT_TRUE(seen.insert(row).second) << row;
  EXPECT_EQ(seen.size(), 278u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 277);
  // Rows outside 0 to 277 must find no entry at all, not a default one.
  for (int row : {-1, 278, 1000}) EXPECT_EQ(FindLineRow(row), nullptr) << row;
  for (int row = 0; row < 278; ++row) ASSERT_NE(FindLineRow(row), nullptr) << row;
}

// Equal pointers mean one shared entry object, a stronger check than the step-by-step equality
// used further down.
TEST(LineRowTable, RowsThatShareABodyShareAnEntry) {
  // Pairs told alike on both sides (rows 18-19, 36-37, 113-114, 136-137 and
  // the hatched bands).
  for (auto [a, b] : {std::pair{18, 19}, {36, 37}, {113, 114}, {136, 137}, {24, 104},
                      {24, 127}, {24, 141}, {43, 44}, {0, 155}, {3, 112}})
    EXPECT_EQ(FindLineRow(a), FindLineRow(b)) << a << " " << b;
  // "as row N" takes the very steps of row N.
  EXPECT_EQ(FindLineRow(32)->dxf, FindLineRow(31)->dxf);
  EXPECT_EQ(FindLineRow(47)->dxf, FindLineRow(45)->dxf);
  EXPECT_EQ(FindLineRow(145)->dxf, FindLineRow(4)->dxf);
  EXPECT_EQ(FindLineRow(146)->dxf, FindLineRow(3)->dxf);
  EXPECT_EQ(FindLineRow(136)->screen, FindLineRow(133)->screen);
}

// ParseRowList expands each "a to b" inclusively, so the list must come to exactly 201 rows.
TEST(LineRowTable, OneEntityRowsWriteOneEntityAtScaleS) {
  // The rows that write the whole line as one entity and nothing else.
  std::vector<int32_t> one = ParseRowList(
      "0 to 2, 5 to 6, 8 to 22, 28 to 29, 35 to 41, 49 to 69, 71 to 103, 105, 107 to 111, "
      "113 to 116, 124 to 126, 128 to 129, 139 to 140, 144, 149 to 155, 162 to 168, "
      "178 to 182, 186 to 192, 194 to 200, 203 to 204, 210 to 214, 216 to 262, 264 to 276");
  EXPECT_EQ(one.size(), 201u);
  std::set<int> oneSet(one.begin(), one.end());
  for (int row = 0; row < 278; ++row) {
    // A row counts as one-entity only when its whole DXF log is that single step; with s = 2 the
    // entity must carry scale 2.
    bool single = RunDxf(row, 0.3, 2.0) == V{"entity 2"};
    EXPECT_EQ(single, oneSet.count(row) == 1) << row;
  }
}

// The parsed steps are compared as values straight from the table text, before any width or unit
// is applied.
TEST(LineRowTable, ParsedStepsHoldTheCellsValues) {
  const LineRow& r = *FindLineRow(3);
  ASSERT_EQ(r.screen.size(), 3u);
  EXPECT_EQ(r.screen[1].kind, StepKind::WidthFloor);
  EXPECT_EQ(r.screen[1].a, (StepSize{0, 1.5, 0}));
  ASSERT_EQ(r.screen[2].ticks.size(), 2u);
  EXPECT_EQ(r.screen[2].ticks[0].length, (StepSize{0, 0, 1}));
  EXPECT_EQ(r.screen[2].ticks[1].start, (StepSize{0, 1, 0}));
  const Step& chevrons = FindLineRow(150)->screen[2];
  EXPECT_EQ(chevrons.ticks[1].start, (StepSize{0, 0, 0.258819045 * 2}));
  EXPECT_EQ(chevrons.ticks[1].spacing, (StepSize{0, 0, 5}));
  const Step& zigzag = FindLineRow(45)->dxf[2];
  EXPECT_EQ(zigzag.kind, StepKind::Entity);
  // EXPECT_DOUBLE_EQ allows a few ULPs, so the stored factor may be computed and need not be a
  // literal.
  EXPECT_DOUBLE_EQ(zigzag.a.width, 1 / 1.414213);
  EXPECT_EQ(FindLineRow(117)->screen[1].kind, StepKind::WidthMetres);
  EXPECT_EQ(FindLineRow(60)->screen[0].count, 4);  // n > 3
  EXPECT_EQ(FindLineRow(59)->screen[0].count, 3);  // n >= 3
}

// Each case runs with 4 vertices at 1 px per metre, so only the width changes. Row 7 shows a
// floor: width 1 lifts to 2.5 px, width 4 stays 4.
TEST(LineRowTable, ScreenWorkingValues) {
  struct Case {
    int row;
    double w;
    V log;
  } cases[] = {
      {0, 2, {"base"}},
      {1, 2, {"curve", "ticks (0,0,0,0,4,7)"}},
      // Long ticks at least 1.5u = 7.5 px; a wider line keeps its width.
      {3, 2, {"base", "ticks (0,90,0,0,7.5,10) (0,90,5,0,5,10)"}},
      {3, 9, {"base", "ticks (0,90,0,0,9,10) (0,90,5,0,5,10)"}},
      {4, 0, {"base", "ticks (0,90,0,0,7.5,10) (90,90,5,0,5,10) (90,90,5,6.5,1.5,10)"}},
      {6, 0, {"base", "ticks (0,90,0,0,5,10) (90,90,5,3,1.5,10)"}},
      {7, 1, {"base", "ticks (0,90,0,0,2.5,50)", "parallel 2.5"}},
      {7, 4, {"base", "ticks (0,90,0,0,4,50)", "parallel 4"}},
      {31, 0, {"base", "ticks (0,90,0,0,5,30) (0,90,5,0,5,30) (90,0,0,5,6,30)", "parallel 8"}},
      {45, 1,
       {"base", "ticks (0,45,0,0,4.24264,6) (0,135,6,0,4.24264,6)", "parallel 3"}},
      {47, 4,
       {"curve", "ticks (0,45,0,0,5.65685,8) (0,135,8,0,5.65685,8)", "dashes 10/5",
        "parallel 4"}},
      {49, 0, {"base", "ticks (0,135,2,2,10,50)"}},
      {70, 3, {"count 2", "parallel -4", "parallel -7.5", "ties"}},
      {107, 0, {"vertices"}},
      {119, 1, {"base", "ticks (90,-90,0,2,8,40) (0,-90,20,0,3,40)", "parallel -3"}},
      {121, 8, {"base", "ticks (90,-90,0,0,8,40) (-90,0,20,4,2,40)", "parallel -8"}},
      {133, 0, {"curve", "ticks (0,0,0,0,4,7)", "parallel 3"}},
      {150, 0, {"base", "ticks (0,75,0,0,5,25) (0,105,2.58819,0,5,25)"}},
      {23, 0, {"figure 9"}},
  };
  // The whole log is compared, so an extra or missing step fails as surely as a wrong value.
  for (const auto& c : cases) EXPECT_EQ(RunScreen(c.row, c.w), c.log) << "row " << c.row;
}

TEST(LineRowTable, WidthOfRows117And118IsTheirOwnAndLocal) {
  // 1.435 m at 2 px/m is 2.87 px, floored to 3; at 10 px/m 14.35 px.
  EXPECT_EQ(RunScreen(117, 99, 4, 2),
            (V{"base", "ticks (90,-90,0.5,3,10,50)", "parallel -3"}));
  // At 10 px/m, 1.435 m gives 14.35 px. Row 118 logs that width as the negative parallel and the
  // tick length as 21.35; row 117 floors its 2.87 px to 3.
  EXPECT_EQ(RunScreen(118, 0, 4, 10),
            (V{"base", "ticks (90,-90,0.5,3,21.35,50)", "parallel -14.35"}));
}

// On the DXF side widths stay in metres and sizes scale with s. Row 45 writes its entity at 2 ×
// 1/1.414213 ≈ 1.41421 for wm 2 and s 1, and at 0.5 × 1/1.414213 ≈ 0.353554 for wm 0 and s 0.5.
TEST(LineRowTable, DxfWorkingValues) {
  struct Case {
    int row;
    double wm, s;
    V log;
  } cases[] = {
      {0, 0.5, 2, {"entity 2"}},
      {3, 0.5, 1,
       {"bylayer", "width 0", "base", "ticks (0,90,0,0,2.5,4) (90,90,2,0,1,4)"}},
      {4, 3, 2,
       {"bylayer", "width 0", "base", "ticks (0,90,0,0,5,8) (90,90,4,0,2,8) (90,90,4,2.6,0.4,8)"}},
      {7, 0, 1, {"bylayer", "width 0", "base", "ticks (0,90,0,0,0.8,10)", "parallel 0.8"}},
      {26, 0.5, 1, {"vertices"}},
      {31, 0, 1, {"width 0", "entity 1", "bylayer", "spline points", "parallel 1.5"}},
      {45, 2, 1, {"width 0", "entity 1.41421", "bylayer", "curve", "parallel 2"}},
      {45, 0, 0.5, {"width 0", "entity 0.353554", "bylayer", "curve", "parallel 0.5"}},
      {70, 0, 1, {"bylayer", "count 2", "parallel -1", "parallel -2", "ties"}},
      {117, 9, 5, {"width 0", "entity 1", "bylayer", "spline points", "parallel 1.435"}},
      {118, 9, 5, {"width 0", "entity 5", "bylayer", "spline points", "parallel 1.435"}},
      {123, 9, 5, {"width 0", "entity 5", "bylayer", "spline points", "parallel 4"}},
      {130, 0, 1, {"bylayer", "width 0", "entity 1", "spline points", "parallel 1"}},
      {133, 0, 1, {"width 0", "entity 1", "spline points", "parallel 1"}},
      {136, 0, 1, {"width 0", "entity 1", "spline points", "bylayer", "parallel 1"}},
      {143, 0, 1, {"figure 2"}},
      {156, 0, 1, {"bylayer", "figure 3"}},
      {157, 0, 1, {"bylayer", "figure 3"}},
  };
  // Rows 130, 133 and 136 differ only in where bylayer falls relative to the entity, so order is
  // part of each expectation.
  for (const auto& c : cases) EXPECT_EQ(RunDxf(c.row, c.wm, c.s), c.log) << "row " << c.row;
}

// The count of 2 goes through FigureVertices, which refuses any figure that needs more vertices.
TEST(LineRowTable, FiguresNeedTheirVertices) {
  // Two vertices: the three-vertex figures draw nothing; the segment draws.
  for (int row : {23, 24, 25, 43, 104, 106, 127, 141, 143, 156}) {
    // An empty screen log means not even a base line is drawn for these rows on two vertices.
    EXPECT_EQ(RunScreen(row, 0, 2), V{}) << row;
    V dxf = RunDxf(row, 0, 1, 2);
    for (const auto& s : dxf) EXPECT_EQ(s.find("figure"), std::string::npos) << row;
  }
  // Row 157 is the exception: its figure needs only two vertices and still yields five paths.
  EXPECT_EQ(RunScreen(157, 0, 2), V{"figure 5"});
  // Rows 59 and 60 prepare the curve from three and from four vertices on.
  EXPECT_EQ(RunScreen(59, 0, 2), V{"ticks (0,0,0,0,2,4)"});
  EXPECT_EQ(RunScreen(59, 0, 3), (V{"curve", "ticks (0,0,0,0,2,4)"}));
  EXPECT_EQ(RunScreen(60, 0, 3), V{"ticks (0,0,0,0,2,4)"});
  EXPECT_EQ(RunScreen(60, 0, 4), (V{"curve", "ticks (0,0,0,0,2,4)"}));
}

// 1e308 is finite but large enough to overflow any sum or product it enters.
TEST(LineRowTable, NonFiniteWidthsGiveFiniteSizes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every row is run for each of the four widths on both sides, and no logged value may print as
  // inf or nan.
  for (double w : {inf, -inf, nan, 1e308}) {
    for (int row = 0; row < 278; ++row) {
      for (const auto& s : RunScreen(row, w))
        EXPECT_TRUE(s.find("inf") == std::string::npos && s.find("nan") == std::string::npos)
            << row << " " << s;
      for (const auto& s : RunDxf(row, w))
        EXPECT_TRUE(s.find("inf") == std::string::npos && s.find("nan") == std::string::npos)
            << row << " " << s;
    }
  }
  // A width too large for its spacing drops the series, not the line.
  EXPECT_EQ(RunScreen(45, 1e308), (V{"base", "parallel 1e+308"}));
}

// ParseSteps checks each body against one side's grammar and throws std::invalid_argument for
// anything it cannot read.
TEST(LineRowTable, BadBodiesAreRefused) {
  for (const char* text : {"base lines", "ticks (0, 90, 0, 0, 5)", "w := max(w, 3s)",
                           "parallel", "dashes 10", "ticks (0, 0, 0, 0, w x w, 7)",
                           "dxf base line"})
    EXPECT_THROW(ParseSteps(text, StepSide::Screen), std::invalid_argument) << text;
  // A tick series that row 1 logs on screen is refused on the DXF side, so the same text can be
  // valid on one side only.
  for (const char* text : {"ticks (0, 0, 0, 0, 4, 7)", "parallel wm", "dxf parallel w",
                           "one entity, linetype scale u", "as row 3", "base line"})
    EXPECT_THROW(ParseSteps(text, StepSide::Dxf), std::invalid_argument) << text;
  // A range running downwards is refused rather than read as empty.
  EXPECT_THROW(ParseRowList("3, 2 to 1"), std::invalid_argument);
  EXPECT_EQ(ParseRowList("1, 4 to 6"), (std::vector<int32_t>{1, 4, 5, 6}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Here a plain row draws only its base line on screen and writes one entity at s = 1 in DXF.
TEST(LineRowTable, PlainRowsAndSharedBodiesOfTheLaterRows) {
  // The rows from 176 on that draw only their base line and write one
  // entity.
  const std::set<int> plain = {181, 188, 190, 192, 194, 195, 196, 199, 212,
                               214, 218, 226, 258, 259, 261, 267, 269, 276};
  EXPECT_EQ(plain.size(), 18u);
  // The check goes both ways: each listed row must be plain and every other row from 176 on must
  // not be.
  for (int row = 176; row < 278; ++row) {
    bool isPlain = RunScreen(row, 0.5) == V{"base"} && RunDxf(row, 0.5) == V{"entity 1"};
    EXPECT_EQ(isPlain, plain.count(row) == 1) << row;
  }
  // The bodies told once for several rows.
  for (const char* group : {"216 to 217", "220 to 221", "229 to 231", "232 to 234", "235 to 238",
                            "239 to 242", "243 to 246", "247 to 250", "251 to 252", "253 to 254",
                            "265 to 266", "162 to 163", "164, 168", "166 to 167", "170, 172"}) {
    std::vector<int32_t> rows = ParseRowList(group);
    // Every row in a group must resolve to the same entry object as the group's first row.
    for (int32_t row : rows) EXPECT_EQ(FindLineRow(row), FindLineRow(rows[0])) << group;
  }
  // Row 175 draws like 170 and 172 but writes its entity with its own
  // linetype before the marks turn BYLAYER; row 161 is row 156's figure.
  EXPECT_EQ(FindLineRow(175)->screen, FindLineRow(170)->screen);
  // Rows 170 and 175 write the same steps but swap bylayer and the entity, so only the order tells
  // them apart.
  EXPECT_EQ(RunDxf(170, 0), (V{"bylayer", "entity 1", "figure 8"}));
  EXPECT_EQ(RunDxf(175, 0), (V{"entity 1", "bylayer", "figure 8"}));
  EXPECT_EQ(FindLineRow(161)->screen, FindLineRow(156)->screen);
  EXPECT_EQ(FindLineRow(161)->dxf, FindLineRow(156)->dxf);
}

TEST(LineRowTable, LaterRowsWorkingValues) {
  // Rows 215 and 227 to 255 walk their vertices straight from their first
  // step, whatever the shape.
  for (int row = 227; row <= 255; ++row) {
    V log = RunScreen(row, 0);
    ASSERT_FALSE(log.empty()) << row;
    EXPECT_EQ(log[0], "straight") << row;
  }
  EXPECT_EQ(RunScreen(215, 0), (V{"straight", "ticks (0,0,0,0,4,7)", "figure 16"}));
  // Rows 193 and 263: the long ticks at least 7.5 px, and in DXF 2.5s.
  EXPECT_EQ(RunScreen(193, 0), (V{"base", "ticks (0,90,0,0,7.5,10) (0,90,5,0,5,10)"}));
  EXPECT_EQ(RunScreen(263, 9), (V{"base", "ticks (0,90,0,0,9,10) (90,90,5,0,5,10) (90,90,5,6.5,1.5,10)"}));
  // At s = 2 the DXF side of row 263 lists two series where the screen lists three.
  EXPECT_EQ(RunDxf(263, 0, 2), (V{"bylayer", "width 0", "base", "ticks (0,90,0,0,5,8) (90,90,4,0,2,8)"}));
  // Rows 205 and 207: the first series 2 drawing units long at any s; row
  // 277: circles of 0.5.
  EXPECT_EQ(RunDxf(205, 0, 3)[3], "ticks (0,90,0,0,2,12) (90,90,6,0,3,12) (90,90,6,4.5,0.3,12) (0,-90,0,30,3,30)");
  EXPECT_EQ(RunDxf(277, 0, 3), (V{"bylayer", "curve", "ticks (0,0,0,0,-0.5,30)"}));
  // Rows 205 to 209 write their base line except on an arc; row 204 draws
  // its base line only on a curve or an arc.
  StepLog arc(FigureSide::Dxf, 0);
  arc.shape = 2;
  RunSteps(FindLineRow(206)->dxf, arc);
  EXPECT_EQ(arc.log[2], "curve");
  EXPECT_EQ(RunDxf(206, 0)[2], "base");
  EXPECT_EQ(RunScreen(204, 0), V{"ticks (0,0,0,0,-2,4)"});
  // With shape 1 row 204 adds its base line before the ticks; at the default shape 0 it logs the
  // ticks alone.
  StepLog curve(FigureSide::Screen, 0);
  curve.shape = 1;
  RunSteps(FindLineRow(204)->screen, curve);
  EXPECT_EQ(curve.log, (V{"base", "ticks (0,0,0,0,-2,4)"}));
}

}  // namespace
}  // namespace qv
