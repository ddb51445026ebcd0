// The map redraw's picture, pixel for pixel: a generated project with lines
// and areas of every row and shape, point symbols and texts, drawn through
// the painter device context at a series of views (fitted, zoomed into a
// corner, zoomed far in on the edge of a line and of an area, panned half
// off), one after another on the same device context, so that what one
// redraw leaves selected (brush, font, text colour, background mode) is
// part of the next picture.  Each picture is compared by a hash of its
// pixels with the one the full drawing of every feature gave.
//
// The golden hashes come from drawing every feature through its whole
// symbol body (no feature left out for lying outside the view).  When a
// change of the drawing itself alters the pictures on purpose, look at them
// (QV_REDRAW_PICTURES=DIR writes each as DIR/<view>.png) and regenerate the
// table: QV_REDRAW_PRINT_HASHES=1 prints it in the form to paste below.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/form1.h"
#include "core/project_file.h"
#include "qt/qpainter_dc.h"
#include "support/project_generator.h"
#include "support/test_support.h"

namespace qv {
namespace {

constexpr int kW = 746, kH = 445;

uint64_t HashPixels(const QImage& img) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      h ^= row[x] & 0xFFFFFFu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Lines of every row in every shape (2 to 6 vertices, widths up to 3 m),
// areas of every row in every shape (a quarter filled), and texts of both background modes,
// upright and turned, some deleted.
std::string MakeProject() {
  test::ProjectSize size;
  size.points = 3000;
  size.lines = 3 * 278 + 166;
  size.areas = 3 * 278;
  size.texts = 300;
  size.layers = 5;
  size.names = 20;
  size.verticesPerLine = 6;
  size.roadH = 20;
  auto d = test::GenerateProject(size, 7);
  MapModel& m = d->map;
  for (int i = 0; i <= m.LineLast; ++i) {
    TLINE& l = m.LineArray[i];
    l.symbol = i % 278;
    l.shape = (i / 278) % 3;
    l.count = 2 + i % 5;
    l.vertices.resize(l.count);
    l.width = (i % 7) * 0.5;
  }
  for (int i = 0; i <= m.PolygonLast; ++i) {
    TPOLYGON& a = m.PolygonArray[i];
    a.symbol = i % 278;
    a.shape = (i / 278) % 3;
    a.width = (i % 5) * 0.5;
    if (i % 4 != 0) a.fillSymbol = -1;  // most without a fill, so the outlines show
  }
  for (int i = 0; i <= m.TextLast; ++i) {
    TTEXT& t = m.TextArray[i];
    const TPOINT& p = m.PointArray[(i * 37) % (m.PointLast + 1)];
    t.north = p.north;
    t.east = p.east;
    t.deleted = i % 29 == 0;
    t.colour = static_cast<int32_t>(RGB(i * 53 % 256, i * 101 % 256, i * 13 % 256));
    t.backgroundMode = i % 3 == 0 ? OPAQUE : TRANSPARENT;
    t.angle = i % 4 == 0 ? 30.0 : 0.0;
    t.height = 2.0 + i % 4;
    std::snprintf(t.text, sizeof t.text, "T%d %s", i, i % 2 ? "road" : "ditch");
  }
  return WriteProject(ContentOf(*d));
}

struct View {
  const char* name;
  uint64_t golden;
};

// The views in the order they are drawn.
constexpr View kViews[] = {
    {"fitted", 0xcf643dec4cd897f6ull},
    {"corner_x8", 0xfa56aaba66ad4bd6ull},
    {"line_edge_x512", 0x86913a17602dadffull},
    {"area_edge_x64", 0x13e63fb7f841bf6aull},
    {"panned_half_off", 0xf003ea9851769549ull},
    {"panned_x2", 0x118813c4673550d2ull},
    {"fitted_again", 0x1d6dfb0536ef25cdull},
};

TEST(RedrawPixels, EveryViewDrawsThePictureOfTheFullDrawing) {
  test::TempDir dir;
  ScriptedHost host;
  TForm1 form{host};
  ASSERT_TRUE(test::OpenInStartDirectory(form, host, dir, "map.qvr", MakeProject()));
  QPainterDC dc(kW, kH);
  form.Image1->Canvas = &dc;
  form.CheckBox10->SetChecked(true);
  form.CheckBox11->SetChecked(true);
  form.FitViewToExtents();
  const ViewState fitted = form.st().view;
  ViewState& v = form.st().view;
  const MapModel& m = form.st().map;
  // The view of scale s with (north, east) in its middle.
  auto centre = [&](double north, double east, double s) {
    v.ViewScale = s;
    v.ViewOriginX = north - kH / 2.0 / s;
    v.ViewOriginY = east - kW / 2.0 / s;
  };
  // The box of the map's points and the scale that fits it.
  double n0 = 1e300, e0 = 1e300, n1 = -1e300, e1 = -1e300;
  for (int i = 0; i <= m.PointLast; ++i) {
    n0 = std::min(n0, m.PointArray[i].north), n1 = std::max(n1, m.PointArray[i].north);
    e0 = std::min(e0, m.PointArray[i].east), e1 = std::max(e1, m.PointArray[i].east);
  }
  const double s0 = std::min(kW / (e1 - e0), kH / (n1 - n0));
  const double dn = n1 - n0, de = e1 - e0;
  // A smooth line's second vertex and a circle area's first.
  const TPOINT& lv = m.PointArray[m.LineArray[278 + 10].vertices[1]];
  const TPOINT& av = m.PointArray[m.PolygonArray[278 * 2 + 24].vertices[0]];
  const char* print = std::getenv("QV_REDRAW_PRINT_HASHES");
  const char* pictures = std::getenv("QV_REDRAW_PICTURES");
  for (const View& view : kViews) {
    const std::string name = view.name;
    if (name == "fitted" || name == "fitted_again") v = fitted;
    if (name == "corner_x8") centre(n1 - dn / 16, e0 + de / 16, s0 * 8);
    if (name == "line_edge_x512") centre(lv.north, lv.east + 0.4 * kW / (s0 * 512), s0 * 512);
    if (name == "area_edge_x64") centre(av.north - 0.3 * kH / (s0 * 64), av.east, s0 * 64);
    if (name == "panned_half_off") centre(n0 + dn * 0.2, e0 + de, s0);
    if (name == "panned_x2") centre(n0 + dn * 0.75, e0 + de * 0.3, s0 * 2);
    form.RedrawMapView();
    const QImage& img = dc.Image();
    const uint64_t h = HashPixels(img);
    if (pictures) img.save(QString::fromStdString(std::string(pictures) + "/" + name + ".png"));
    if (print) std::printf("    {\"%s\", 0x%016llxull},\n", view.name, (unsigned long long)h);
    EXPECT_EQ(h, view.golden) << name;
  }
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace qv
