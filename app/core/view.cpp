/*
 * Carries out the view operations on a ViewState from the image size in pixels. The four
 * operations that change the view all go through Apply. Apply refuses a non-finite origin or a
 * scale not above zero before anything is saved, so a refused operation leaves both the view and
 * the previous view untouched.
 */
#include "core/view.h"

#include <algorithm>
#include <cmath>

#include "core/map_model.h"
#include "core/units.h"

namespace qv {

namespace {

double ClampScale(double s) { return std::clamp(s, kMinViewScale, kMaxViewScale); }

bool Finite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

bool ValidScale(double s) { return std::isfinite(s) && s > 0; }

// Takes a new view only when it is finite.
bool Apply(ViewState& v, double ox, double oy, double s, bool save) {
  if (!Finite(ox, oy, s) || !ValidScale(s)) return false;
  if (save) SaveView(v);
  v.ViewOriginX = ox;
  v.ViewOriginY = oy;
  v.ViewScale = s;
  return true;
}

}  // namespace

void SaveView(ViewState& v) {
  v.PrevViewOriginX = v.ViewOriginX;
  v.PrevViewOriginY = v.ViewOriginY;
  v.PrevViewScale = v.ViewScale;
}

void RestorePreviousView(ViewState& v) {
  v.ViewOriginX = v.PrevViewOriginX;
  v.ViewOriginY = v.PrevViewOriginY;
  v.ViewScale = v.PrevViewScale;
}

bool FitViewToExtents(ViewState& v, const MapExtents& e, int W, int H, bool save) {
  if (W <= 0 || H <= 0 || e.Empty()) return false;
  if (!std::isfinite(e.minN) || !std::isfinite(e.maxN) || !std::isfinite(e.minE) ||
      !std::isfinite(e.maxE))
    return false;
  double spanN = e.maxN - e.minN, spanE = e.maxE - e.minE;
  double scaleN = spanN == 0 ? 1.0 : H / spanN;
  double scaleE = spanE == 0 ? 1.0 : W / spanE;
  double s = ClampScale(scaleN < scaleE ? scaleN : scaleE);
  // Example: H = 400, W = 600, north span 100 and east span 300 give scaleN 4, scaleE 2 and s = 2.
  // At view scale 1 the image shows 600 m east, with the span starting 150 m in and 150 m free
  // after it.
  return Apply(v, e.minN - H / (2 * s), e.minE - W / (2 * s), s / 2, save);
}

bool ZoomAboutCentre(ViewState& v, double factor, int W, int H) {
  if (W <= 0 || H <= 0 || !ValidScale(v.ViewScale)) return false;
  double s = v.ViewScale;
  // This is the ground point at the image centre: s = 2, H = 400 and origin north 0 give north
  // 100. Factor 2 then sets the north origin to 100 - 400 / 8 = 50, which keeps that point
  // centred.
  double cN = v.ViewOriginX + H / (2 * s), cE = v.ViewOriginY + W / (2 * s);
  double ns = ClampScale(s * factor);
  return Apply(v, cN - H / (2 * ns), cE - W / (2 * ns), ns, true);
}

bool ZoomToWindow(ViewState& v, double n1, double e1, double n2, double e2, int W, int H) {
  if (W <= 0 || H <= 0 || n1 == n2 || e1 == e2) return false;
  double sN = H / std::fabs(n2 - n1), sE = W / std::fabs(e2 - e1);
  double s = ClampScale(sN < sE ? sN : sE);
  return Apply(v, (n2 + n1) / 2 - H / (2 * s), (e2 + e1) / 2 - W / (2 * s), s, true);
}

bool PanView(ViewState& v, double fromN, double fromE, double toN, double toE) {
  return Apply(v, v.ViewOriginX - (toN - fromN), v.ViewOriginY - (toE - fromE), v.ViewScale,
               true);
}

double MetresPerDisplayUnit(int lengthUnit) {
  // The conversion of one unit as a factor.
  return DistanceToMeters(1.0, lengthUnit);
}

}  // namespace qv
