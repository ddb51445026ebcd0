// A feature with a vertex far from the view (a damaged coordinate): every
// line row, area row and fill symbol draws in bounded work, whatever finite
// coordinate the far vertex holds and at any zoom; the DXF and the text dump
// of such features stay bounded; and a damaged project opens through the
// open button with the rest of its map drawn as without the damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/form1.h"
#include "core/map_model.h"
#include "core/project_file.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "exchange/drawing_dump.h"
#include "platform/device_context.h"
#include "platform/host.h"
#include "symbols/area_feature.h"
#include "symbols/area_rows.h"
#include "symbols/feature_draw.h"
#include "symbols/feature_dxf.h"
#include "symbols/line_feature.h"
#include "symbols/pictograms.h"
#include "support/project_generator.h"
#include "support/test_support.h"

namespace qv {
namespace {

// Counts the drawing calls; past its limit it throws, so a drawing that runs
// away fails its case instead of hanging the run.
struct RunawayDraw : std::runtime_error {
  RunawayDraw() : std::runtime_error("drawing calls past the limit") {}
};

class CountingDC : public DeviceContext {
 public:
  CountingDC(int w, int h, long long limit = 10000000) : w_(w), h_(h), limit_(limit) {}
  long long calls = 0;
  int Width() const override { return w_; }
  int Height() const override { return h_; }

 protected:
  void Count() {
    if (++calls > limit_) throw RunawayDraw();
  }
  void DoLine(TPoint, TPoint) override { Count(); }
  void DoPolyline(const TPoint*, int) override { Count(); }
  void DoPolygon(const TPoint*, int) override { Count(); }
  void DoPolyBezier(const TPoint*, int) override { Count(); }
  void DoEllipse(int, int, int, int) override { Count(); }
  void DoRectangle(int, int, int, int) override { Count(); }
  void DoText(const std::string&, const TRect&, unsigned) override { Count(); }

 private:
  int w_, h_;
  long long limit_;
};

constexpr int W = 800, H = 600;

// What an ordinary feature across the view may draw at most, and what a
// feature may write to DXF before it is refused.
constexpr long long kFewThousand = 3000;
constexpr size_t kDxfBytesAtMost = 4u << 20;

// Where the far vertices lie: the first, an inner or the last of four, or
// the two inner ones on either side of the view (their segment runs through
// it from far to far).
enum class Far { First, Inner, Last, Across };
constexpr Far kFars[] = {Far::First, Far::Inner, Far::Last, Far::Across};
const char* Name(Far f) {
  return f == Far::First ? "first" : f == Far::Inner ? "inner" : f == Far::Last ? "last" : "across";
}

// Far, in pixels of the view.
constexpr double kDistances[] = {1e17, 1e19, 1e25, 1e300};
// Pixels per metre: one, and the closest zoom (1e17 pixels are 1e11 m).
constexpr double kScales[] = {1.0, kMaxViewScale};

// A feature of four vertices across the view (pixels (x, y) at the given
// scale, as ground points), with its far vertices d pixels away.
void FarShape(std::vector<TPOINT>& pts, Far far, double d, double scale) {
  const double xs[4] = {100, 300, 500, 700}, ys[4] = {300, 100, 350, 550};
  pts.assign(4, TPOINT{});
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i], k = 0;
    if ((far == Far::First && i == 0) || (far == Far::Inner && i == 1) ||
        (far == Far::Last && i == 3) || (far == Far::Across && i == 1))
      k = -1;
    if (far == Far::Across && i == 2) k = 1;
    x += k * 0.8 * d;
    y += k * 0.6 * d;
    pts[i].east = x / scale;
    pts[i].north = (H - y) / scale;
  }
}

std::string CaseName(int row, int fill, int shape, Far far, double d, double scale) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "row %d fill %d shape %d far %s %g px scale %g", row, fill,
                shape, Name(far), d, scale);
  return buf;
}

// Reports at most a few of the cases that failed.
void ExpectNone(const std::vector<std::string>& failed) {
  std::string all;
  for (const auto& f : failed) all += f + "\n";
  EXPECT_TRUE(failed.empty()) << failed.size() << " cases:\n" << all;
}

// Every line row (and the plain base line), by every shape: a few thousand
// calls at most, or, where a row's marks reach farther than the view, no
// more per segment than the row draws on an ordinary straight line through
// the whole view and 1e7 pixels beyond it on each side (at the closest
// zoom, the strokes of rows 117 and 118 are 1.4 million pixels long, and
// every stroke within that reach of the view is drawn).
TEST(FarVertex, EveryLineRowDrawsWhatItsVisiblePartNeeds) {
  std::vector<TPOINT> pts, through(2);
  std::vector<std::string> failed;
  auto calls = [](const ViewState& view, const std::vector<TPOINT>& p, TLINE l) {
    l.count = static_cast<int32_t>(p.size());
    l.vertices.resize(p.size());
    for (size_t i = 0; i < p.size(); ++i) l.vertices[i] = static_cast<int32_t>(i);
    CountingDC dc(W, H);
    try {
      DrawLineFeature(dc, view, H, W, p, l);
    } catch (const RunawayDraw&) {
    }
    return dc.calls;
  };
  for (double scale : kScales) {
    ViewState view;
    view.ViewScale = scale;
    for (int i = 0; i < 2; ++i) {
      const double k = i == 0 ? -1e7 : 1e7;
      through[i].east = (400 + 0.8 * k) / scale;
      through[i].north = (H - 300 - 0.6 * k) / scale;
    }
    for (Far far : kFars)
      for (double d : kDistances) {
        FarShape(pts, far, d, scale);
        // The rows with bodies, and one without (the plain base line).
        for (int row = 0; row <= kLineRowCount; ++row)
          for (int shape = 0; shape < 3; ++shape) {
            TLINE l;
            l.symbol = row;
            l.shape = shape;
            l.width = 0.5 / scale;
            const long long n = calls(view, pts, l);
            if (n <= kFewThousand) continue;
            l.shape = 0;
            const long long bound = kFewThousand + 3 * calls(view, through, l);
            if (n > bound)
              failed.push_back(CaseName(row, -1, shape, far, d, scale) + ": " +
                               std::to_string(n) + " calls, bound " + std::to_string(bound));
          }
      }
  }
  ExpectNone(failed);
}

// The calls of a fill symbol over the whole view: an area far larger than
// the view, filled with it.
long long WholeViewFill(int fill) {
  if (fill < 0) return 0;
  std::vector<TPOINT> pts(4);
  const double at[4][2] = {{-2000, -2000}, {3000, -2000}, {3000, 3000}, {-2000, 3000}};
  for (int i = 0; i < 4; ++i) pts[i].east = at[i][0], pts[i].north = at[i][1];
  TPOLYGON a;
  a.symbol = kAreaRowCount;  // the plain outline
  a.fillSymbol = fill;
  a.count = 4;
  a.vertices = {0, 1, 2, 3};
  CountingDC dc(W, H);
  DrawAreaFeature(dc, ViewState{}, H, W, pts, a);
  return dc.calls;
}

// Every area row without a fill, and every fill symbol with the plain
// outline: a few thousand calls, and a fill no more than it draws over the
// whole view.
TEST(FarVertex, EveryAreaRowAndFillSymbolDrawsBoundedCalls) {
  std::vector<TPOINT> pts;
  std::vector<std::string> failed;
  std::vector<long long> wholeView(kPictogramCount);
  for (int fill = 0; fill < kPictogramCount; ++fill) wholeView[fill] = WholeViewFill(fill);
  auto run = [&](int row, int fill, int shape, Far far, double d, double scale) {
    TPOLYGON a;
    a.symbol = row;
    a.fillSymbol = fill;
    a.shape = shape;
    a.width = 0.5 / scale;
    a.count = 4;
    a.vertices = {0, 1, 2, 3};
    ViewState view;
    view.ViewScale = scale;
    CountingDC dc(W, H);
    try {
      DrawAreaFeature(dc, view, H, W, pts, a);
    } catch (const RunawayDraw&) {
    }
    const long long bound = kFewThousand + (fill >= 0 ? wholeView[fill] : 0);
    if (dc.calls > bound)
      failed.push_back(CaseName(row, fill, shape, far, d, scale) + ": " +
                       std::to_string(dc.calls) + " calls, bound " + std::to_string(bound));
  };
  for (double scale : kScales)
    for (Far far : kFars)
      for (double d : kDistances) {
        FarShape(pts, far, d, scale);
        for (int shape = 0; shape < 3; ++shape) {
          for (int row = 0; row <= kAreaRowCount; ++row) run(row, -1, shape, far, d, scale);
          for (int fill = 0; fill < kPictogramCount; ++fill)
            run(kAreaRowCount, fill, shape, far, d, scale);
        }
      }
  ExpectNone(failed);
}

// The DXF of every line and area row with a far vertex, and the text dump of
// them all: each feature is written in bounded size or refused (nothing
// written, and the export's check names it), never written without end.
TEST(FarVertex, DxfAndDumpOfFarFeaturesStayBounded) {
  std::vector<std::string> failed;
  size_t refusedLines = 0, refusedAreas = 0;
  for (Far far : kFars)
    for (double d : {1e17, 1e300}) {
      auto map = std::make_unique<MapModel>();
      std::vector<TPOINT> pts;
      FarShape(pts, far, d, 1.0);
      // Ground points near a survey's coordinates, the far ones in metres.
      for (int i = 0; i < 4; ++i) {
        map->PointArray[i] = pts[i];
        map->PointArray[i].north += 3400000;
        map->PointArray[i].east += 500000;
      }
      map->PointLast = 3;
      DxfContext ctx;
      ctx.DxfOutputScale = 500;
      SymbolDxfOptions options;
      for (int row = 0; row <= kLineRowCount; ++row)
        for (int shape = 0; shape < 3; ++shape) {
          TLINE l;
          l.symbol = row;
          l.shape = shape;
          l.count = 4;
          l.vertices = {0, 1, 2, 3};
          OutputSink sink;
          DxfWriter w(sink, ctx, *map);
          const bool wrote = WriteLineFeatureDxf(w, options, l);
          const std::string check = CheckLineFeatureDxf(map->PointArray, 500, l, 6);
          refusedLines += !wrote;
          if (wrote != check.empty() || (!wrote && !sink.Buffer().empty()) ||
              sink.Buffer().size() > kDxfBytesAtMost ||
              (!wrote && check.find("第 7 条线") == std::string::npos))
            failed.push_back("line " + CaseName(row, -1, shape, far, d, 1));
          if (row < kLineRowCount && shape == 0) map->LineArray[++map->LineLast] = l;
        }
      for (int row = 0; row <= kAreaRowCount; ++row)
        for (int shape = 0; shape < 3; ++shape) {
          TPOLYGON a;
          a.symbol = row;
          a.shape = shape;
          a.fillSymbol = row % kPictogramCount;
          a.count = 4;
          a.vertices = {0, 1, 2, 3};
          OutputSink sink;
          DxfWriter w(sink, ctx, *map);
          const bool wrote = WriteAreaFeatureDxf(w, options, a);
          refusedAreas += !wrote;
          if ((!wrote && !sink.Buffer().empty()) || sink.Buffer().size() > kDxfBytesAtMost)
            failed.push_back("area " + CaseName(row, a.fillSymbol, shape, far, d, 1));
          if (row < kAreaRowCount && shape == 0) map->PolygonArray[++map->PolygonLast] = a;
        }
      // The dump of them all: a record per feature.
      std::string dump;
      AppendDrawingDump(dump, *map, SymbolTables{}, [] {});
      if (dump.size() > kDxfBytesAtMost) failed.push_back("dump " + std::string(Name(far)));
    }
  ExpectNone(failed);
  // The rows with ticks or hatches are refused; the others write.
  EXPECT_GT(refusedLines, 0u);
  EXPECT_GT(refusedAreas, 0u);
}

// ---- A damaged project through the open button ----

// A window with a counting map image, a start directory and a project
// opened through the open button.
struct OpenedWindow {
  ScriptedHost host;
  TForm1 form{host};
  test::TempDir dir;
  CountingDC dc{746, 445};
  bool Open(const std::string& project) {
    form.Image1->Canvas = &dc;
    test::UseStartDirectory(form, host, dir);
    host.openAnswers.push_back(dir.Write("survey.qvr", project));
    form.Get<TButton>("Button1")->Click();
    return host.messages.empty() && host.exceptions.empty() &&
           form.LabelFileName->Caption() == dir.File("survey.qvr");
  }
};

template <class Draw>
std::vector<std::string> CallsOf(Draw&& draw) {
  RecordingDC dc(746, 445);
  draw(dc);
  return dc.calls;
}

TEST(FarVertex, ADamagedProjectOpensAndItsMapShowsTheRest) {
  test::ProjectSize size;
  size.points = 400, size.lines = 600, size.areas = 150, size.texts = 20, size.layers = 3;
  size.names = 5, size.codes = 3;
  std::unique_ptr<ProjectData> data = test::GenerateProject(size, 29);
  const std::string intact = WriteProject(ContentOf(*data));
  const MapExtents survey = data->map.Extents;
  const int32_t k = test::DamageMostUsedPoint(data->map);
  const double north = data->map.PointArray[k].north;
  ASSERT_GT(north, 1e17);
  const std::string broken = WriteProject(ContentOf(*data));

  OpenedWindow w, ref;
  ASSERT_TRUE(w.Open(broken)) << (w.host.messages.empty() ? "" : w.host.messages[0].text);
  ASSERT_TRUE(ref.Open(intact));
  // The open fitted the view and redrew the map, and ended.
  EXPECT_EQ(w.form.st().map.PointArray[k].north, north);
  EXPECT_GT(w.dc.calls, 0);
  // Shown at the survey, every feature that does not use the damaged point
  // draws exactly as in the intact project, and the redraw stays bounded.
  for (OpenedWindow* x : {&w, &ref}) {
    ASSERT_TRUE(ZoomToWindow(x->form.st().view, survey.minN, survey.minE, survey.maxN,
                             survey.maxE, 746, 445));
    x->dc.calls = 0;
    x->form.RedrawMapView();
  }
  EXPECT_LT(w.dc.calls, ref.dc.calls + 100000);
  const MapModel& m = w.form.st().map;
  const MapModel& r = ref.form.st().map;
  size_t same = 0, touching = 0;
  // Feature i of a kind, drawn in both windows (unless it uses the point).
  auto compare = [&](const char* kind, int last, auto uses, auto draw) {
    for (int i = 0; i <= last; ++i) {
      if (uses(i)) {
        ++touching;
        continue;
      }
      ASSERT_EQ(CallsOf([&](DeviceContext& dc) { draw(w.form, dc, m, i); }),
                CallsOf([&](DeviceContext& dc) { draw(ref.form, dc, r, i); }))
          << kind << " " << i;
      ++same;
    }
  };
  compare("line", m.LineLast, [&](int i) { return test::UsesPoint(m.LineArray[i], k); },
          [](TForm1& f, DeviceContext& dc, const MapModel& x, int i) {
            DrawMapLine(f, dc, x.LineArray[i]);
          });
  compare("area", m.PolygonLast, [&](int i) { return test::UsesPoint(m.PolygonArray[i], k); },
          [](TForm1& f, DeviceContext& dc, const MapModel& x, int i) {
            DrawMapPolygon(f, dc, x.PolygonArray[i]);
          });
  compare("point", m.PointLast, [&](int i) { return i == k; },
          [](TForm1& f, DeviceContext& dc, const MapModel& x, int i) {
            DrawMapPoint(f, dc, x.PointArray[i]);
          });
  EXPECT_GT(touching, 5u);
  EXPECT_GT(same, 1000u);
}

}  // namespace
}  // namespace qv
