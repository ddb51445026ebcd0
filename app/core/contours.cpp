#include "core/contours.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/form1.h"
#include "core/grid_cells.h"
#include "core/units.h"
#include "core/view.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

const char* const kErrorCaption = "错误信息";
const char* const kContourLayer = "等高线";
const char* const kBadInterval = "等高距必须是大于0的整数";
const char* const kNoTemplate = "不能读取DXF模板文件 ";

bool Above(const Tin& tin, int32_t v) { return tin.elevation[v] >= tin.contourLevel; }

// Bit k set: vertex k of the triangle lies on or above the level.
int AboveMask(const Tin& tin, const TinTriangle& T) {
  return int(Above(tin, T.vertex[0])) | int(Above(tin, T.vertex[1])) << 1 |
         int(Above(tin, T.vertex[2])) << 2;
}

// Whether the level crosses edge k (vertex k to vertex prev(k)).
bool Crosses(int mask, int k) { return ((mask >> k) ^ (mask >> TinPrev(k))) & 1; }

// The two crossed edges of a crossed triangle, in index order.
void CrossedEdges(int mask, int32_t& e1, int32_t& e2) {
  e1 = e2 = -1;
  for (int k = 0; k < 3; ++k)
    if (Crosses(mask, k)) (e1 < 0 ? e1 : e2) = k;
}

// The crossed edge of U by which a walk that came from triangle t leaves
// it, or -1.
int ExitEdge(const TinTriangle& U, int mask, int32_t t) {
  for (int j = 0; j < 3; ++j)
    if (U.neighbour[j] != t && Crosses(mask, j)) return j;
  return -1;
}

inline void Crossing(const Tin& tin, int32_t t, int32_t k, double& north, double& east) {
  const TinTriangle& T = tin.triangles[t];
  const int32_t lo = std::min(T.vertex[k], T.vertex[TinPrev(k)]);
  const int32_t hi = std::max(T.vertex[k], T.vertex[TinPrev(k)]);
  if (tin.elevation[hi] == tin.contourLevel) {  // the vertex itself, exactly
    north = tin.north[hi];
    east = tin.east[hi];
    return;
  }
  const double f = (tin.contourLevel - tin.elevation[lo]) / (tin.elevation[hi] - tin.elevation[lo]);
  north = tin.north[lo] + f * (tin.north[hi] - tin.north[lo]);
  east = tin.east[lo] + f * (tin.east[hi] - tin.east[lo]);
}

// One walk of a contour away from its first triangle.
struct Walk {
  int32_t triangle, edge;
  double headN, headE;
  bool stopped = false;
};

// The triangles that may cross each level, level after level, in index
// order: a triangle joins at the last level at or below its lowest vertex
// and leaves after the last level at or below its highest, so a level costs
// as much as the triangles it crosses (and those it only touches), not the
// network.
class LevelSweep {
 public:
  // Levels (first + i) x interval, i = 0 .. count - 1.
  LevelSweep(const Tin& tin, int32_t interval, double first, int32_t count) {
    const int32_t triangles = tin.lastTriangle + 1;
    leave_.assign(triangles, -1);
    start_.assign(static_cast<size_t>(count) + 1, 0);
    std::vector<int32_t> enter(triangles, -1);
    // Level k crosses a triangle when lo < k x interval <= hi; below 2^52
    // k x interval is exact, and as the division rounds monotonically, such
    // a k lies in floor(lo / interval) .. floor(hi / interval).  Beyond,
    // every triangle takes part in every level.
    const bool exact =
        std::max(std::fabs(first), std::fabs(first + count)) * interval < 0x1p52;
    for (int32_t t = 0; t < triangles; ++t) {
      const int32_t* v = tin.triangles[t].vertex;
      const double a = tin.elevation[v[0]], b = tin.elevation[v[1]], c = tin.elevation[v[2]];
      double lo = 0, hi = count - 1;
      if (exact) {
        lo = std::max(std::floor(std::min({a, b, c}) / interval) - first, 0.0);
        hi = std::min(std::floor(std::max({a, b, c}) / interval) - first, count - 1.0);
      }
      if (!(lo <= hi)) continue;
      enter[t] = static_cast<int32_t>(lo);
      leave_[t] = static_cast<int32_t>(hi);
      ++start_[enter[t] + 1];
    }
    for (int32_t i = 0; i < count; ++i) start_[i + 1] += start_[i];
    entering_.resize(start_[count]);
    std::vector<int32_t> at(start_.begin(), start_.end() - 1);
    for (int32_t t = 0; t < triangles; ++t)
      if (enter[t] >= 0) entering_[at[enter[t]]++] = t;
  }

  // The triangles of the next level, ascending.
  const std::vector<int32_t>& Next() {
    const int32_t i = next_++;
    merged_.clear();
    auto in = entering_.begin() + start_[i], end = entering_.begin() + start_[i + 1];
    for (int32_t t : active_) {
      if (leave_[t] < i) continue;
      for (; in != end && *in < t; ++in) merged_.push_back(*in);
      merged_.push_back(t);
    }
    merged_.insert(merged_.end(), in, end);
    active_.swap(merged_);
    return active_;
  }

 private:
  std::vector<int32_t> start_;     // level i's joining triangles: entering_[start_[i] .. start_[i + 1])
  std::vector<int32_t> entering_;  // ascending within each level
  std::vector<int32_t> leave_;     // per triangle: its last level
  std::vector<int32_t> active_, merged_;
  int32_t next_ = 0;
};

class Tracer {
 public:
  Tracer(Tin& tin, ContourOutput& out) : tin_(tin), out_(out) {
    // Outside a level every triangle is marked done; a level marks its
    // crossed triangles open and leaves them done again.
    std::fill(tin_.marks.begin(), tin_.marks.begin() + (tin_.lastTriangle + 1), -1);
    masks_.resize(tin_.lastTriangle + 1);
  }

  // Traces a level over the given triangles (ascending), which hold every
  // triangle that the level crosses.
  void Level(double level, bool marked, const std::vector<int32_t>& candidates) {
    tin_.contourLevel = level;
    marked_ = marked;
    for (int32_t t : candidates) {
      const int mask = AboveMask(tin_, tin_.triangles[t]);
      masks_[t] = static_cast<uint8_t>(mask);
      tin_.marks[t] = mask == 0 || mask == 7 ? -1 : 1;
    }
    for (int32_t t : candidates)
      if (tin_.marks[t] != -1) Trace(t);
    for (int32_t t : candidates) tin_.marks[t] = -1;
  }

 private:
  // The contour buffer is filled from its middle, so points can be put
  // before the first as cheaply as after the last.
  static constexpr int32_t kMiddle = kTinTriangleSlots + 2;

  void Trace(int32_t t) {
    int32_t e1, e2;
    CrossedEdges(masks_[t], e1, e2);
    if (e2 < 0) {
      tin_.marks[t] = -1;
      return;
    }
    Walk front{t, e1, 0, 0}, back{t, e2, 0, 0};
    Crossing(tin_, t, e1, front.headN, front.headE);
    Crossing(tin_, t, e2, back.headN, back.headE);
    // Both crossings on one vertex: nothing to draw from here; the triangle
    // stays open for a contour that passes through the vertex.
    if (front.headN == back.headN && front.headE == back.headE) return;
    tin_.marks[t] = -1;
    first_ = kMiddle;
    last_ = kMiddle + 1;
    Put(first_, front);
    Put(last_, back);
    while (!front.stopped || !back.stopped) {
      if (!front.stopped) Step(front, true);
      if (Closed(front, back)) break;
      if (!back.stopped) Step(back, false);
      if (Closed(front, back)) break;
    }
    const int32_t count = last_ - first_ + 1;
    if (out_.dxf) WriteContourSpline(*out_.dxf, tin_, first_, count, marked_, spline_);
    Draw(count);
  }

  bool Closed(Walk& front, Walk& back) {
    if (front.headN != back.headN || front.headE != back.headE) return false;
    front.stopped = back.stopped = true;
    return true;
  }

  void Put(int32_t at, const Walk& w) {
    tin_.contourN[at] = w.headN;
    tin_.contourE[at] = w.headE;
  }

  void Step(Walk& w, bool atFront) {
    const int32_t u = tin_.triangles[w.triangle].neighbour[w.edge];
    // An open triangle of this level: its mask is this level's.
    const int j = u < 0 || tin_.marks[u] == -1 ? -1 : ExitEdge(tin_.triangles[u], masks_[u], w.triangle);
    if (j < 0) {
      w.stopped = true;
      return;
    }
    const int32_t t = u;
    w.triangle = t;
    w.edge = j;
    Crossing(tin_, t, j, w.headN, w.headE);
    const int32_t end = atFront ? first_ : last_;
    if (std::fabs(w.headN - tin_.contourN[end]) > 0.0001 ||
        std::fabs(w.headE - tin_.contourE[end]) > 0.0001)
      Put(atFront ? --first_ : ++last_, w);
    tin_.marks[t] = -1;
  }

  void Draw(int32_t count) {
    DeviceContext* dc = out_.canvas;
    if (!dc || out_.height <= 0) return;
    const double H = out_.height, W = out_.width;
    const double spanN = tin_.maxN - tin_.minN, spanE = tin_.maxE - tin_.minE;
    const double span = spanE >= spanN ? spanE : spanN;
    if (!(span > 0)) return;
    const double s = H / span;
    const double originN = (tin_.maxN + tin_.minN) / 2 - H * 0.5 / s;
    const double originE = (tin_.maxE + tin_.minE) / 2 - W * 0.5 / s;
    points_.clear();
    for (int32_t i = first_; i <= last_; ++i)
      points_.push_back({SaturatePixel((tin_.contourE[i] - originE) * s),
                         SaturatePixel(H - (tin_.contourN[i] - originN) * s)});
    dc->SetPenColor(marked_ ? RGB(255, 0, 0) : RGB(0, 0, 255));
    if (out_.bezier) {
      const int32_t lastIndex = count - 1;
      const int32_t m = 3 * (lastIndex / 3 + 1) + 1;
      points_.resize(m, points_.back());
      dc->PolyBezier(points_.data(), m);
    } else {
      dc->Polyline(points_.data(), count);
    }
  }

  Tin& tin_;
  ContourOutput& out_;
  bool marked_ = false;
  int32_t first_ = 0, last_ = 0;
  CubicSpline spline_;
  std::vector<TPoint> points_;
  std::vector<uint8_t> masks_;  // per open triangle: AboveMask at the level
};

}  // namespace

void ContourCrossing(const Tin& tin, int32_t t, int32_t k, double& north, double& east) {
  Crossing(tin, t, k, north, east);
}

bool ContourStep(const Tin& tin, int32_t& t, int32_t& k) {
  const int32_t u = tin.triangles[t].neighbour[k];
  if (u < 0) return false;
  const TinTriangle& U = tin.triangles[u];
  const int j = ExitEdge(U, AboveMask(tin, U), t);
  if (j < 0) return false;
  t = u;
  k = j;
  return true;
}

void WriteContourSpline(DxfWriter& dxf, const Tin& tin, int32_t first, int32_t count,
                        bool marked, CubicSpline& work) {
  const double* n = tin.contourN.data() + first;
  const double* e = tin.contourE.data() + first;
  FitCubicSpline(e, n, count, work);
  const std::string L = FormatFixed(tin.contourLevel, 6);
  dxf.BeginEntity("SPLINE", true);
  dxf.Str(100, "AcDbEntity");
  dxf.LayerName(kContourLayer);
  if (marked) dxf.Str(62, "1");
  dxf.Str(100, "AcDbSpline");
  dxf.Str(70, "   8");
  dxf.Str(71, "   3");
  dxf.Str(72, " " + std::to_string(count + 6));
  dxf.Str(73, " " + std::to_string(count + 2));
  dxf.Str(74, " " + std::to_string(count));
  dxf.Str(42, " 0.0");
  dxf.Str(43, " 0.0");
  dxf.Str(44, " 0.0");
  for (double k : work.knots) dxf.Real(40, k);
  // The elevation groups, the same for every point.
  const std::string z30 = "\r\n 30\r\n" + L, z31 = "\r\n 31\r\n" + L;
  for (int32_t i = 0; i < count + 2; ++i) {
    dxf.Real(10, tin.originE + work.cx[i]);
    dxf.Real(20, tin.originN + work.cy[i]);
    dxf.Raw(z30);
  }
  for (int32_t i = 0; i < count; ++i) {
    dxf.Real(11, tin.originE + e[i]);
    dxf.Real(21, tin.originN + n[i]);
    dxf.Raw(z31);
  }
}

ContourLevels CountContourLevels(const Tin& tin, int32_t interval) {
  ContourLevels levels;
  if (interval <= 0 || tin.pointCount <= 0 || tin.lastTriangle < 0) return levels;
  levels.first = std::ceil(tin.minZ / interval);
  levels.count = std::floor(tin.maxZ / interval) - levels.first + 1;
  if (levels.count < 0) levels.count = 0;
  return levels;
}

bool ContourLevelsTraceable(const ContourLevels& levels) {
  return levels.count >= 0 && levels.count <= kMaxContourLevels;  // false for NaN
}

void TraceContours(Tin& tin, ContourOutput& out, int32_t interval) {
  const ContourLevels levels = CountContourLevels(tin, interval);
  if (levels.count > 0 && ContourLevelsTraceable(levels)) {
    const int32_t count = static_cast<int32_t>(levels.count);
    Tracer tracer(tin, out);
    LevelSweep sweep(tin, interval, levels.first, count);
    for (int32_t i = 0; i < count; ++i) {
      const double k = levels.first + i;
      const double level = k * interval;
      if (out.onLevel) out.onLevel(level);
      tracer.Level(level, std::fmod(k, 5.0) == 0, sweep.Next());
    }
  }
  if (out.onLevel) out.onLevel(std::nullopt);
}

void FitTinView(Tin& tin, int imageHeight) {
  const double dN = tin.maxN - tin.minN, dE = tin.maxE - tin.minE;
  const double span = dE >= dN ? dE : dN;
  tin.TinViewScale = span > 0 ? imageHeight / span : 1.0;
  tin.TinViewCentreN = GetTinMinN(tin) + dN / 2;
  tin.TinViewCentreE = GetTinMinE(tin) + dE / 2;
}

// ---- The command ----

namespace {

// The map image's size: its surface when it has one, else the form's.
void ImageSize(const TImage& image, int& width, int& height) {
  width = image.Width;
  height = image.Height;
  if (image.Canvas && image.Canvas->Height() > 0) {
    width = image.Canvas->Width();
    height = image.Canvas->Height();
  }
}

// The known points of StringGrid1 in metres, rows 1 .. up to the first row in
// which the north, east or elevation cell is empty.
TinPointSource KnownPointSource(TForm1& form) {
  return [&form](const TinPointSink& take) {
    const TStringGrid& g = *form.StringGrid1;
    const Units& units = form.st().units;
    const int nCol = units.CoordinateOrder == 1 ? 3 : 2;
    const int eCol = units.CoordinateOrder == 1 ? 2 : 3;
    // The unit's factor alone, as on the map: grid coordinates with a zone
    // prefix lie far above ten million metres and keep their place.
    const double k = MetresPerDisplayUnit(units.LengthUnit);
    for (int r = 1; r < g.RowCount(); ++r) {
      if (g.Cell(2, r).empty() || g.Cell(3, r).empty() || g.Cell(4, r).empty()) break;
      const double n = CellToFloat(g, nCol, r) * k;
      const double e = CellToFloat(g, eCol, r) * k;
      const double z = CellToFloat(g, 4, r) * k;
      form.ProcessMessages();
      take(n, e, z);
    }
  };
}

std::string TooManyLevelsMessage(const Tin& tin, int32_t interval) {
  return "高程从 " + FloatToStr(GetTinMinZ(tin)) + " 到 " + FloatToStr(GetTinMaxZ(tin)) +
         " 按等高距 " + IntToStr(interval) + " 有超过" + IntToStr(int(kMaxContourLevels)) +
         "条等高线,不能追踪";
}

// Enables the button again however the command ends.
struct ButtonGuard {
  TButton* button;
  ~ButtonGuard() { button->SetEnabled(true); }
};

}  // namespace

void TForm1::Button4Click() {
  ButtonGuard guard{Button4};
  Button4->SetEnabled(false);
  if (CheckBox5->Checked()) {
    PageControl1->SetActivePage(TabSheet6);
    ProcessMessages();
  }
  Tin& tin = *st().tin;

  // Every input is checked before anything is built or written.
  const double maxEdge = StrToFloat(Edit5->Text());
  const double minZ = StrToFloat(Edit6->Text());
  const double maxZ = StrToFloat(Edit7->Text());
  const int interval = StrToInt(Edit3->Text());
  if (interval <= 0) {
    host().MessageBox(kBadInterval, kErrorCaption);
    return;
  }
  tin.range = {minZ, maxZ};

  OpenDialog1->Filter = "cad dxf文件 (*.dxf)|*.dxf|所有文件(*.*)|*.*";
  OpenDialog1->FileName = "CAD.dxf";
  OpenDialog1->FilterIndex = 1;
  int width = 0, height = 0;
  // The dialog names a file to be written, which need not exist yet: it is
  // shown in save mode.
  if (host().ExecuteSave(*OpenDialog1)) {
    const std::string output = OpenDialog1->FileName;
    const std::string& start = st().StartDirectory;
    std::string pieces[3];
    const char* const names[3] = {"a01.lib", "a02.lib", "a03.lib"};
    for (int i = 0; i < 3; ++i) {
      const std::string path = start.empty() ? names[i] : PathJoin(start, names[i]);
      if (!ReadWholeFile(path, pieces[i]) || pieces[i].empty()) {
        host().MessageBox(kNoTemplate + path, kErrorCaption);
        return;
      }
    }

    if (CheckBox1->Checked()) {
      const TinPointSource source = tin.points ? tin.points : KnownPointSource(*this);
      try {
        BuildTin(tin, maxEdge, true, source);
      } catch (const TinError& e) {
        host().MessageBox(e.Message(), kErrorCaption);
        return;
      }
    }
    const ContourLevels levels = CountContourLevels(tin, interval);
    if (!ContourLevelsTraceable(levels)) {
      host().MessageBox(TooManyLevelsMessage(tin, interval), kErrorCaption);
      return;
    }
    Memo1->Clear();
    Memo1->Add("地形点总数：" + IntToStr(GetTinPointCount(tin)));
    Memo1->Add("重合的地形点：" + IntToStr(GetTinCoincidentCount(tin)));
    Memo1->Add("舍弃的地形点：" + IntToStr(GetTinUninsertedCount(tin)));
    Memo1->Add("三角形总数：" + IntToStr(GetTinLastTriangle(tin) + 1));
    Memo1->Add("最小纵坐标：" + FloatToStr(GetTinMinN(tin)));
    Memo1->Add("最大纵坐标：" + FloatToStr(GetTinMaxN(tin)));
    Memo1->Add("最小横坐标：" + FloatToStr(GetTinMinE(tin)));
    Memo1->Add("最大横坐标：" + FloatToStr(GetTinMaxE(tin)));
    Memo1->Add("最小高程：" + FloatToStr(GetTinMinZ(tin)));
    Memo1->Add("最大高程：" + FloatToStr(GetTinMaxZ(tin)));
    Memo1->Add("");

    // Written through a temporary file: an existing drawing is replaced only
    // by a complete one (no backup is kept).
    OutputSink sink;
    if (WriteResult r = sink.Open(output); !r) {
      host().MessageBox(WriteFailureMessage(output, r), kErrorCaption);
      return;
    }
    if (!start.empty()) SetCurrentDirectory(start);
    DxfWriter dxf(sink, st().dxf);
    dxf.Raw(pieces[0]);
    WriteDxfLayerRecord(dxf, "0");
    WriteDxfLayerRecord(dxf, kContourLayer);
    dxf.Raw("\r\n");
    dxf.Raw(pieces[1]);

    ImageSize(*Image1, width, height);
    FitTinView(tin, height);
    ContourOutput out;
    out.dxf = &dxf;
    out.canvas = Image1->Canvas;
    out.width = width;
    out.height = height;
    out.bezier = CheckBox4->Checked();
    out.onLevel = [this](std::optional<double> level) {
      Memo1->SetLine(11, level ? "当前追踪的等高线高程：" + FloatToStr(*level) : std::string());
    };
    TraceContours(tin, out, interval);
    dxf.Raw("\r\n");
    dxf.Raw(pieces[2]);
    if (WriteResult r = sink.Close(); !r) {
      host().MessageBox(WriteFailureMessage(output, r), kErrorCaption);
      return;
    }
  }
  ImageSize(*Image1, width, height);
  FitTinView(tin, height);
  disp();
}

void TForm1::disp() {
  DeviceContext* dc = Image1->Canvas;
  if (!dc) return;
  const Tin& tin = *st().tin;
  int width = 0, height = 0;
  ImageSize(*Image1, width, height);
  const double H = height, W = width, s = tin.TinViewScale;
  const double originN = tin.TinViewCentreN - H * 0.5 / s - tin.originN;
  const double originE = tin.TinViewCentreE - W * 0.5 / s - tin.originE;
  dc->SetPenColor(clBlack);
  dc->SetPenWidth(0);
  for (int32_t i = 0; i < tin.pointCount; ++i) {
    const double x = (tin.east[i] - originE) * s;
    const double y = H - (tin.north[i] - originN) * s;
    dc->Rectangle(SaturatePixel(x), SaturatePixel(y), SaturatePixel(x + 2), SaturatePixel(y + 2));
  }
  Image1->Invalidate();
}

}  // namespace qv
