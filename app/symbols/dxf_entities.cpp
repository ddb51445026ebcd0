/*
 * Writes single DXF entities as group-code/value pairs through DxfWriter. The writers that emit
 * groups themselves open with BeginEntity and the AcDbEntity subclass, place the entity on a
 * layer, then add their own subclass and geometry. Two helpers serve the whole-line writers:
 * WholeLineHead puts an outline on layer "0" when given kDxfOutlineLayer, and LinetypeGroup falls
 * back to the context's linetype when none is given. Several writers read state from the context
 * (DxfLinetypeName, DxfPolylineWidth, DxfOutputScale), so that state must be set before the call;
 * WriteDxfPointSymbol itself changes DxfLinetypeName for row 0.
 */
#include "symbols/dxf_entities.h"

#include <cmath>
#include <string>

#include "core/dxf_context.h"
#include "core/symbol_tables.h"

namespace qv {

// LWPOLYLINE ------------------------------------------------------------

int32_t WriteDxfLwPolyline(DxfWriter& w, int32_t layer, int32_t colour, const DxfPoint* points,
                           int count) {
  // A null array, or fewer than two points, writes nothing and still returns 0, so the caller
  // cannot tell a skipped polyline from a written one.
  if (!points || count < 2) return 0;
  w.BeginEntity("LWPOLYLINE", true);
  w.Str(100, "AcDbEntity");
  w.Layer(layer);
  w.Int(62, colour);
  w.Linetype();
  w.Str(100, "AcDbPolyline");
  w.Int(90, count);
  // Group 70 holds the polyline flags; 0 leaves the closed bit unset, so the polyline stays open
  // and an outline must repeat its first point to close.
  w.Str(70, " 0");
  w.PolylineWidth();
  for (int i = 0; i < count; ++i) {
    w.Real(10, points[i].east);
    w.Real(20, points[i].north);
  }
  return 0;
}

// Point symbol (INSERT or CIRCLE) -----------------------------------------

bool WriteDxfPointSymbol(DxfWriter& w, const SymbolTables& tables, int32_t layer, int32_t colour,
                         double north, double east, double elevation, int32_t index) {
  // A row outside the code table is skipped, but the function still returns true.
  if (index < 0 || index >= SymbolTables::kRows) return true;
  // One map millimetre in drawing units; for example, DxfOutputScale 500 gives s = 0.5, so the
  // circle's box runs 0.05 units to each side of the point.
  const double s = w.ctx().DxfOutputScale * 0.001;
  if (index == 0) {
    // This assignment stays in the context after the call, so later writers that read
    // DxfLinetypeName see "BYLAYER" too.
    w.ctx().DxfLinetypeName = "BYLAYER";
    WriteDxfCircle(w, layer, colour, east - 0.1 * s, north - 0.1 * s, east + 0.1 * s,
                   north + 0.1 * s, elevation);
    return true;
  }
  char name[16];
  const auto r = std::to_chars(name, name + sizeof name, tables.PointSymbolCodes[index]);
  // An elevation below -9999 is written as z 0; the circle of row 0 uses the elevation as given.
  const double z = elevation < -9999.0 ? 0.0 : elevation;
  WriteDxfInsert(w, layer, colour, std::string_view(name, r.ptr - name), east, north, z, s, 0.0);
  return true;
}

// The whole line's entities ------------------------------------------------

namespace {

// Group 6: the given linetype, or the context's when none is given, or
// "BYLAYER" (a linetype value is never empty).
void LinetypeGroup(DxfWriter& w, std::string_view linetype) {
  if (linetype.empty())
    w.Linetype();
  else
    w.Str(6, linetype);
}

// The head of a whole line's entity: type, handle, owner, layer, colour,
// linetype and linetype scale (kDxfOutlineLayer: layer "0" alone).
void WholeLineHead(DxfWriter& w, std::string_view type, int32_t layer, int32_t colour,
                   std::string_view linetype, double scale) {
  w.BeginEntity(type, true);
  w.Str(100, "AcDbEntity");
  // kDxfOutlineLayer is INT32_MIN, a value that no real layer index takes.
  if (layer == kDxfOutlineLayer) {
    w.LayerName("0");  // an area's whole outline: layer "0", no colour
  } else {
    w.Layer(layer);
    w.Int(62, colour);
  }
  LinetypeGroup(w, linetype);
  w.Real(48, scale);
}

}  // namespace

void WriteDxfLinePolyline(DxfWriter& w, int32_t layer, int32_t colour, std::string_view linetype,
                          double scale, std::span<const DxfPoint> points) {
  if (points.size() < 2) return;
  WholeLineHead(w, "LWPOLYLINE", layer, colour, linetype, scale);
  w.Str(100, "AcDbPolyline");
  w.Int(90, static_cast<long long>(points.size()));
  w.Str(70, " 0");
  w.PolylineWidth();
  for (const DxfPoint& p : points) {
    w.Real(10, p.east);
    w.Real(20, p.north);
  }
}

void WriteDxfSpline(DxfWriter& w, int32_t layer, int32_t colour, std::string_view linetype,
                    double scale, std::span<const DxfPoint> fit, DxfSplineScratch& s) {
  const int n = static_cast<int>(fit.size());
  if (n < 2) return;
  s.x.resize(n);
  s.y.resize(n);
  for (int i = 0; i < n; ++i) {
    double x = fit[i].east, y = fit[i].north;
    // Only a point equal in both coordinates to the previous stored point is moved; a run of three
    // equal points becomes A, A+step, A, which still leaves every neighbouring pair distinct.
    if (i > 0 && x == s.x[i - 1] && y == s.y[i - 1]) {
      // A step that changes even a large coordinate.
      auto step = [](double v) {
        // At a magnitude like 1e12, adding 0.000001 rounds back to v, so nextafter supplies the
        // smallest representable step instead.
        const double m = v + 0.000001;
        return m != v ? m : std::nextafter(v, INFINITY);
      };
      x = step(x);
      y = step(y);
    }
    s.x[i] = x;
    s.y[i] = y;
  }
  FitCubicSpline(s.x.data(), s.y.data(), n, s.fit);
  WholeLineHead(w, "SPLINE", layer, colour, linetype, scale);
  w.Str(100, "AcDbSpline");
  w.Str(210, "0.0");
  w.Str(220, "0.0");
  w.Str(230, "1.0");
  w.Str(70, "  8");
  w.Str(71, "  3");
  // For n = 4 fit points, the spline has 10 knots and 6 control points. Group 70 value 8 marks the
  // spline planar, group 71 gives degree 3, and groups 42 to 44 hold the knot, control-point and
  // fit tolerances.
  w.Int(72, n + 6);
  w.Int(73, n + 2);
  w.Int(74, n);
  w.Str(42, "0.0000000001");
  w.Str(43, "0.0000000001");
  w.Str(44, "0.0000000001");
  for (double k : s.fit.knots) w.Real(40, k);
  for (int i = 0; i < n + 2; ++i) {
    w.Real(10, s.fit.cx[i]);
    w.Real(20, s.fit.cy[i]);
    w.Real(30, 0.0);
  }
  for (int i = 0; i < n; ++i) {
    w.Real(11, s.x[i]);
    w.Real(21, s.y[i]);
    w.Real(31, 0.0);
  }
}

void WriteDxfArc(DxfWriter& w, int32_t layer, int32_t colour, double cx, double cy, double r,
                 double startDegrees, double endDegrees, const double* scale,
                 std::string_view linetype) {
  w.BeginEntity("ARC", false);
  w.Str(100, "AcDbEntity");
  w.Layer(layer);
  w.Int(62, colour);
  LinetypeGroup(w, linetype);
  // With a null scale pointer, no group 48 is written.
  if (scale) w.Real(48, *scale);
  w.Str(100, "AcDbCircle");
  w.Real(10, cx);
  w.Real(20, cy);
  w.Real(30, 0.0);
  w.Real(40, r);
  w.Str(100, "AcDbArc");
  w.Real(50, startDegrees);
  w.Real(51, endDegrees);
}

// TEXT ------------------------------------------------------------------

void WriteDxfText(DxfWriter& w, std::string_view layer, const char* colour, double x, double y,
                  double z, double height, std::string_view text) {
  w.BeginEntity("TEXT", false);
  w.Str(100, "AcDbEntity");
  w.LayerName(layer);
  // With a null colour, no group 62 is written.
  if (colour) w.Str(62, colour);
  w.Str(100, "AcDbText");
  w.Real(10, x);
  w.Real(20, y);
  w.Real(30, z);
  w.Real(40, height);
  w.Str(1, text);
  w.Str(100, "AcDbText");
}

// POINT -----------------------------------------------------------------

void WriteDxfPoint(DxfWriter& w, std::string_view layer, double x, double y, double z) {
  w.BeginEntity("POINT", false);
  w.Str(100, "AcDbEntity");
  w.LayerName(layer);
  w.Str(100, "AcDbPoint");
  w.Real(10, x);
  w.Real(20, y);
  w.Real(30, z);
}

}  // namespace qv
