// The point-symbol pictograms: the notation's rounding, the worked examples,
// a sweep of every index, the brush and font protocol and the objects over
// repeated redraws.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/view.h"
#include "platform/device_context.h"
#include "symbols/pictograms.h"

namespace qv {
namespace {

// Records every call like RecordingDC and adds the brush that fills.
class BrushDC : public RecordingDC {
 public:
  explicit BrushDC(int w = 746, int h = 445) : RecordingDC(w, h) {}

 protected:
  std::string Brush() const {
    return BrushColor() == clBlack ? " black" : BrushColor() == clWhite ? " white" : " other";
  }
  void DoEllipse(int l, int t, int r, int b) override {
    RecordingDC::DoEllipse(l, t, r, b);
    calls.back() += Brush();
  }
  void DoRectangle(int l, int t, int r, int b) override {
    RecordingDC::DoRectangle(l, t, r, b);
    calls.back() += Brush();
  }
  void DoPolygon(const TPoint* p, int n) override {
    RecordingDC::DoPolygon(p, n);
    calls.back() += Brush();
  }
};

std::vector<TPoint> Vertices(const std::string& call) {
  std::vector<TPoint> v;
  std::istringstream in(call.substr(call.find(' ') + 1));
  std::string pair;
  while (in >> pair) {
    TPoint p;
    if (std::sscanf(pair.c_str(), "%d,%d", &p.x, &p.y) == 2) v.push_back(p);
  }
  return v;
}

std::vector<std::string> Draw(int index, double px = 100.0, double py = 100.0) {
  BrushDC dc;
  EXPECT_TRUE(DrawPointSymbol(dc, px, py, index));
  std::vector<std::string> calls;
  for (const std::string& c : dc.calls)
    if (c.rfind("Select", 0) != 0) calls.push_back(c);
  return calls;
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  for (const std::string& c : calls)
    if (c == call) return true;
  return false;
}

// Whole offsets are added after truncation, decimal ones before: they part
// where the point lies left of the view.
TEST(Pictograms, WholeOffsetsAfterTruncationDecimalOnesBefore) {
  struct Case {
    int index;
    double px;
    const char* call;
  } cases[] = {
      {130, -0.5, "Ellipse -4,96,5,105 white"},   // [-4,-4.0,5,5]: X - 4 .. X + 5
      {166, -0.5, "Ellipse -3,97,3,104 white"},   // [-3.0,-3.0,4.0,4.0]: trunc(-3.5) .. trunc(3.5)
      {32, -0.5, "Polygon -4,100 0,88 3,100 black"},  // the spike's right corner trunc(3.5)
      {32, -0.5, "Ellipse -4,96,4,104 white"},        // the circle's right side X + 4
      {32, 10.5, "Polygon 6,100 10,88 14,100 black"},
      {32, 10.5, "Ellipse 6,96,14,104 white"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Has(Draw(c.index, c.px), c.call)) << c.index << " " << c.px;
}

// The worked examples of the pictogram table at (100.0, 100.0): an arc's
// vertex count and chosen vertices, or a whole call.
TEST(Pictograms, WorkedExamples) {
  struct ArcCase {
    int index;
    size_t call;  // which drawing call
    size_t vertices;
    std::vector<std::pair<size_t, TPoint>> at;  // vertex number, pixel
  } arcs[] = {
      {86, 1, 201, {{0, {105, 100}}, {90, {100, 95}}, {180, {95, 99}}, {200, {95, 101}}}},
      {97, 3, 161, {{70, {99, 109}}, {160, {105, 104}}}},
      {146, 2, 211, {{0, {103, 97}}, {90, {100, 94}}, {210, {97, 98}}}},
      {81, 2, 121, {}},
      {13, 3, 181, {{180, {97, 94}}}},  // the "then" point, not the sample of k = 180
      {48, 2, 211, {}},
  };
  for (const ArcCase& c : arcs) {
    const auto calls = Draw(c.index);
    ASSERT_GT(calls.size(), c.call) << c.index;
    const auto v = Vertices(calls[c.call]);
    EXPECT_EQ(v.size(), c.vertices) << c.index;
    for (auto [i, p] : c.at) {
      ASSERT_LT(i, v.size());
      EXPECT_EQ(v[i].x, p.x) << c.index << " vertex " << i;
      EXPECT_EQ(v[i].y, p.y) << c.index << " vertex " << i;
    }
  }
  struct CallCase {
    int index;
    const char* call;
  } calls[] = {
      {98, "Polyline 104,89 107,89"},  // the ray of k = 0
      {98, "Polyline 96,88 93,88"},    // k = 180, one row higher
      {98, "Polyline 100,85 100,82"},  // k = 90
      {98, "Polyline 102,86 104,84"},  // k = 45
      {140, "Rectangle 100,102,99,104 black"},
      {140, "Rectangle 100,98,102,96 black"},
      {140, "Polyline 100,94 100,106"},
      {150, "Polyline 100,97 100,98"},  // each tick sets one pixel
      {150, "Polyline 100,103 100,102"},
      {150, "Polyline 97,100 98,100"},
      {150, "Polyline 103,100 102,100"},
      {55, "Ellipse 106,91,102,95 white"},  // the right lamp gives its right corner first
      {1, "Polyline 96,102 104,102 100,95 96,102"},
      {2, "Polyline 96,98 104,98 100,105 96,98"},  // apex below the point
      {59, "Polygon 105,93 101,95 white"},         // a two-point poly
  };
  for (const CallCase& c : calls) EXPECT_TRUE(Has(Draw(c.index), c.call)) << c.index << " " << c.call;
}

TEST(Pictograms, SeparatorsDrawNothingAndIndicesOutsideTheTableAreRefused) {
  for (int index : {12, 46, 110, 115, 156}) EXPECT_TRUE(Draw(index).empty()) << index;
  for (int index : {-1, 187, 300, -2147483647 - 1}) {
    RecordingDC dc;
    EXPECT_FALSE(DrawPointSymbol(dc, 100, 100, index)) << index;
    EXPECT_TRUE(dc.calls.empty()) << index;
  }
}

// Every index from -1 to 300: the result, nothing drawn for the separators,
// every coordinate within the symbol's reach of the point, and a row that
// fills black ends with a white brush.
TEST(Pictograms, SweepOfEveryIndex) {
  for (int index = -1; index <= 300; ++index) {
    BrushDC dc(2000, 2000);
    const bool inTable = index >= 0 && index < kPictogramCount;
    EXPECT_EQ(DrawPointSymbol(dc, 1000.25, 1000.75, index), inTable) << index;
    if (!inTable) {
      EXPECT_TRUE(dc.calls.empty());
      continue;
    }
    const std::string steps = PictogramSteps(index);
    EXPECT_EQ(steps.empty(), dc.calls.empty()) << index;
    for (const std::string& call : dc.calls) {
      if (call.rfind("Select", 0) == 0) continue;
      int l, t, r, b;
      if (call.rfind("Text", 0) == 0) {
        ASSERT_EQ(std::sscanf(call.c_str(), "Text %d,%d,%d,%d", &l, &t, &r, &b), 4);
        EXPECT_EQ(l, 995);
        EXPECT_EQ(t, 995);
        continue;
      }
      std::vector<TPoint> v;
      if (call.rfind("Ellipse", 0) == 0 || call.rfind("Rectangle", 0) == 0) {
        ASSERT_EQ(std::sscanf(call.c_str(), "%*s %d,%d,%d,%d", &l, &t, &r, &b), 4);
        v = {{l, t}, {r, b}};
      } else {
        v = Vertices(call);
      }
      ASSERT_FALSE(v.empty()) << call;
      for (TPoint p : v) {
        EXPECT_LE(std::abs(p.x - 1000), 22) << index << ": " << call;
        EXPECT_LE(std::abs(p.y - 1000), 23) << index << ": " << call;
      }
    }
    if (steps.find("black") != std::string::npos) {
      EXPECT_EQ(dc.BrushColor(), clWhite) << index;
      EXPECT_EQ(dc.calls.back().rfind("Select", 0) == 0, steps.ends_with("white")) << index;
    }
  }
}

// The brush a row leaves selected is what the next row fills with.
TEST(Pictograms, WhiteBrushLeftBehindFillsTheNextDisc) {
  BrushDC dc;
  dc.SelectObject(dc.CreateSolidBrush(RGB(1, 2, 3)));
  DrawPointSymbol(dc, 100, 100, 33);
  EXPECT_EQ(dc.calls.back(), "Ellipse 95,95,105,105 other");
  DrawPointSymbol(dc, 100, 100, 32);
  DrawPointSymbol(dc, 100, 100, 33);
  EXPECT_EQ(dc.calls.back(), "Ellipse 95,95,105,105 white");
  // 82 after 102: the disc takes the white brush, only the flag is black.
  dc.Clear();
  DrawPointSymbol(dc, 100, 100, 102);
  DrawPointSymbol(dc, 100, 100, 82);
  std::vector<std::string> fills;
  for (const std::string& c : dc.calls)
    if (c.rfind("Ellipse", 0) == 0 || c.rfind("Polygon", 0) == 0) fills.push_back(c);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[1], "Ellipse 97,97,103,103 white");
  EXPECT_EQ(fills[2], "Polygon 100,97 100,91 104,94 100,94 black");
}

// The school leaves its glyph font and the transparent mode selected.
TEST(Pictograms, SchoolDrawsItsGlyphAndLeavesItsFont) {
  RecordingDC dc;
  EXPECT_EQ(dc.BkMode(), OPAQUE);
  DrawPointSymbol(dc, 100, 100, 52);
  ASSERT_NE(dc.Font(), nullptr);
  EXPECT_EQ(dc.Font()->height, 7);
  EXPECT_EQ(dc.Font()->width, 7);
  EXPECT_EQ(dc.Font()->weight, 1);
  EXPECT_EQ(dc.BkMode(), TRANSPARENT);
  EXPECT_EQ(dc.calls.front(), "Ellipse 95,93,107,105");
  EXPECT_EQ(dc.calls.back(), "Text 95,95,150,150 " + std::to_string(DT_NOCLIP | DT_WORDBREAK) +
                                 " '\xCE\xC4'");
}

TEST(Pictograms, SizeInPixelsWhateverTheScale) {
  ViewState v;
  for (double scale : {1.0, 8.0}) {
    v.ViewScale = scale;
    v.ViewOriginX = 10 - 300 / scale;  // the point at (100, 145) in a 445-pixel view
    v.ViewOriginY = 20 - 100 / scale;
    RecordingDC dc;
    DrawPointSymbol(dc, v, 445, 10, 20, 9);
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"Ellipse 96,141,104,149", "Polyline 97,142 103,148",
                                                  "Polyline 97,148 103,142",
                                                  "Rectangle 99,144,101,146"}))
        << scale;
  }
}

// A point far outside the view stays outside: its pixels saturate instead of
// wrapping around into the picture; off the surface nothing is drawn, but
// the brush is chosen as if it were.
TEST(Pictograms, FarPointsStayOutsideAndKeepTheBrushProtocol) {
  for (double far : {1e12, -1e12, 3e9}) {
    BrushDC dc;
    dc.SelectObject(dc.CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_TRUE(DrawPointSymbol(dc, far, 100, 32));
    EXPECT_TRUE(DrawPointSymbol(dc, 100, far, 52));
    for (const std::string& c : dc.calls) EXPECT_EQ(c.rfind("Select", 0), 0u) << c;
    EXPECT_EQ(dc.BrushColor(), clWhite);
    EXPECT_EQ(dc.BkMode(), TRANSPARENT);
    ASSERT_NE(dc.Font(), nullptr);
    EXPECT_EQ(dc.Font()->height, 7);
  }
  // A surface without a size draws everything.
  RecordingDC big(0, 0);
  DrawPointSymbol(big, -5000, -5000, 0);
  EXPECT_EQ(big.calls, std::vector<std::string>{"Rectangle -5001,-5001,-4999,-4999"});
}

// Brushes and fonts are given back: drawing every pictogram many times keeps
// the device context's objects flat.
TEST(Pictograms, ObjectsStayFlatOverRepeatedDrawing) {
  RecordingDC dc;
  auto all = [&] {
    for (int i = 0; i < kPictogramCount; ++i) DrawPointSymbol(dc, 100, 100, i);
    dc.Clear();
  };
  all();
  const size_t objects = dc.ObjectCount();
  EXPECT_LE(objects, 2u);  // the brush and the font left selected
  for (int round = 0; round < 50; ++round) all();
  EXPECT_EQ(dc.ObjectCount(), objects);
}

// The figures for a drawing program follow the same rows: a black poly is a
// filled polygon and its outline, an arc its exact samples, the glyph a text.
TEST(Pictograms, FiguresFollowTheRows) {
  using F = PictogramFigure;
  EXPECT_TRUE(PictogramFigures(12).empty());
  EXPECT_TRUE(PictogramFigures(187).empty());
  const auto salt = PictogramFigures(32);  // black; poly; white; ellipse
  ASSERT_EQ(salt.size(), 3u);
  EXPECT_EQ(salt[0].kind, F::kFill);
  EXPECT_EQ(salt[1].kind, F::kClosedPath);
  EXPECT_EQ(salt[2].kind, F::kEllipse);
  EXPECT_EQ(salt[2].xy, (std::vector<double>{0, 0, 4, 4}));
  const auto kiln = PictogramFigures(86);
  ASSERT_EQ(kiln.size(), 2u);
  EXPECT_EQ(kiln[1].xy.size(), 2u * 201);
  EXPECT_DOUBLE_EQ(kiln[1].xy[0], 5.0);
  const auto tank = PictogramFigures(39);  // arc, then the fan's sector filled
  ASSERT_EQ(tank.size(), 2u);
  EXPECT_EQ(tank[1].kind, F::kFill);
  const auto school = PictogramFigures(52);
  ASSERT_EQ(school.size(), 2u);
  EXPECT_EQ(school[1].kind, F::kText);
  EXPECT_EQ(school[1].text, "\xCE\xC4");
  const auto square = PictogramFigures(17);  // a line that returns to its start is closed
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0].kind, F::kClosedPath);
  EXPECT_EQ(square[0].xy.size(), 8u);
  for (int i = 0; i < kPictogramCount; ++i)
    EXPECT_EQ(PictogramFigures(i).empty(), std::string(PictogramSteps(i)).empty()) << i;
}

}  // namespace
}  // namespace qv
