#include "core/contours.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/dxf_pieces.h"
#include "core/form1.h"
#include "core/grid_cells.h"
#include "core/map_view.h"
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

// Bit k set: vertex k of the triangle lies on or above the level.
int AboveMask(const Tin& tin, const TinTriangle& T, double level) {
  return int(tin.elevation[T.vertex[0]] >= level) | int(tin.elevation[T.vertex[1]] >= level) << 1 |
         int(tin.elevation[T.vertex[2]] >= level) << 2;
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

inline void Crossing(const Tin& tin, double level, int32_t t, int32_t k, double& north,
                     double& east) {
  const TinTriangle& T = tin.triangles[t];
  const int32_t lo = std::min(T.vertex[k], T.vertex[TinPrev(k)]);
  const int32_t hi = std::max(T.vertex[k], T.vertex[TinPrev(k)]);
  if (tin.elevation[hi] == level) {  // the vertex itself, exactly
    north = tin.north[hi];
    east = tin.east[hi];
    return;
  }
  const double f = (level - tin.elevation[lo]) / (tin.elevation[hi] - tin.elevation[lo]);
  north = tin.north[lo] + f * (tin.north[hi] - tin.north[lo]);
  east = tin.east[lo] + f * (tin.east[hi] - tin.east[lo]);
}

// One walk of a contour away from its first triangle.
struct Walk {
  int32_t triangle, edge;
  double headN, headE;
  bool stopped = false;
};

// The levels cut into runs that are traced apart (on worker threads), and
// for each level the triangles that join the tracing there: a triangle
// joins at the first level above its lowest vertex and leaves after the
// last level at or below its highest, so a level costs about as much as the
// triangles it crosses, not the network.  At the first level of a run the
// triangles carried in from lower levels join too.
class LevelBuckets {
 public:
  // Levels (first + i) x interval, i = 0 .. count - 1.
  LevelBuckets(const Tin& tin, int32_t interval, double first, int32_t count) {
    const int32_t triangles = tin.lastTriangle + 1;
    leave_.assign(triangles, -1);
    std::vector<int32_t> enter(triangles, -1);
    // Level k crosses a triangle when lo < k x interval <= hi; below 2^52
    // k x interval is exact, and as the division rounds monotonically, such
    // a k lies in floor(lo / interval) .. floor(hi / interval), the first of
    // them only when it lies above lo.  Beyond, every triangle takes part in
    // every level.
    const bool exact =
        std::max(std::fabs(first), std::fabs(first + count)) * interval < 0x1p52;
    // The triangles of each level, counted by their first and last.
    std::vector<int64_t> entering(count, 0), leaving(count, 0);
    int64_t participating = 0;
    for (int32_t t = 0; t < triangles; ++t) {
      const int32_t* v = tin.triangles[t].vertex;
      const double a = tin.elevation[v[0]], b = tin.elevation[v[1]], c = tin.elevation[v[2]];
      double lo = 0, hi = count - 1;
      if (exact) {
        const double low = std::min({a, b, c});
        double k = std::floor(low / interval);
        if (k * interval <= low) k += 1;
        lo = std::max(k - first, 0.0);
        hi = std::min(std::floor(std::max({a, b, c}) / interval) - first, count - 1.0);
      }
      if (!(lo <= hi)) continue;
      enter[t] = static_cast<int32_t>(lo);
      leave_[t] = static_cast<int32_t>(hi);
      ++entering[enter[t]];
      ++leaving[leave_[t]];
      ++participating;
    }
    // Runs of about equal work (triangles visited), at most kRuns of them.
    // A cut costs the triangles carried over it, which join again at the
    // run's start: all cuts together carry no more than the work or four
    // times the triangles taking part, whichever is more, and never more
    // than kMaxCarried.
    int64_t work = 0, active = 0;
    for (int32_t i = 0; i < count; ++i) {
      active += entering[i];
      work += active;
      active -= leaving[i];
    }
    const int64_t perRun = std::max<int64_t>(1, (work + kRuns - 1) / kRuns);
    int64_t carryLeft = std::min(std::max(4 * participating, work), kMaxCarried);
    runOf_.assign(count, 0);
    runStart_ = {0};
    runWork_.clear();
    int64_t done = 0;
    active = 0;
    for (int32_t i = 0; i < count; ++i) {
      runOf_[i] = static_cast<int32_t>(runStart_.size() - 1);
      active += entering[i];
      done += active;
      active -= leaving[i];  // now those carried to level i + 1
      if (done >= perRun && i + 1 < count && active <= carryLeft) {
        runStart_.push_back(i + 1);
        runWork_.push_back(done);
        carryLeft -= active;
        done = 0;
      }
    }
    runStart_.push_back(count);
    runWork_.push_back(done);

    // Each triangle joins at its first level and at the start of every
    // later run that it still spans; in index order within a level.
    start_.assign(static_cast<size_t>(count) + 1, 0);
    auto joins = [&](auto&& join) {
      for (int32_t t = 0; t < triangles; ++t) {
        if (enter[t] < 0) continue;
        join(enter[t], t);
        for (int32_t r = runOf_[enter[t]] + 1; r <= runOf_[leave_[t]]; ++r) join(runStart_[r], t);
      }
    };
    joins([&](int32_t level, int32_t) { ++start_[level + 1]; });
    for (int32_t i = 0; i < count; ++i) start_[i + 1] += start_[i];
    joining_.resize(start_[count]);
    std::vector<int32_t> at(start_.begin(), start_.end() - 1);
    joins([&](int32_t level, int32_t t) { joining_[at[level]++] = t; });
  }

  size_t Runs() const { return runStart_.size() - 1; }
  int32_t RunBegin(size_t r) const { return runStart_[r]; }
  int32_t RunEnd(size_t r) const { return runStart_[r + 1]; }
  // The triangles that run r visits, over all its levels.
  int64_t RunWork(size_t r) const { return runWork_[r]; }

 private:
  friend class LevelSweep;
  static constexpr int64_t kRuns = 256;
  static constexpr int64_t kMaxCarried = int64_t(1) << 22;
  std::vector<int32_t> start_;    // level i's joining triangles: joining_[start_[i] .. start_[i + 1])
  std::vector<int32_t> joining_;  // ascending within each level
  std::vector<int32_t> leave_;    // per triangle: its last level
  std::vector<int32_t> runStart_, runOf_;
  std::vector<int64_t> runWork_;
};

// The triangles of each level of a run, level after level.
class LevelSweep {
 public:
  void Start(const LevelBuckets& buckets, int32_t level) {
    b_ = &buckets;
    next_ = level;
    active_.clear();
  }

  // The triangles of the next level, ascending.
  const std::vector<int32_t>& Next() {
    const int32_t i = next_++;
    merged_.clear();
    const int32_t* in = b_->joining_.data() + b_->start_[i];
    const int32_t* end = b_->joining_.data() + b_->start_[i + 1];
    for (int32_t t : active_) {
      if (b_->leave_[t] < i) continue;
      for (; in != end && *in < t; ++in) merged_.push_back(*in);
      merged_.push_back(t);
    }
    merged_.insert(merged_.end(), in, end);
    active_.swap(merged_);
    return active_;
  }

 private:
  const LevelBuckets* b_ = nullptr;
  std::vector<int32_t> active_, merged_;
  int32_t next_ = 0;
};

size_t RunBytes(int64_t work) {
  return static_cast<size_t>(std::min<int64_t>(work, 1 << 20) * 100);
}

// The map image's projection of the contours (as the network fits it).
struct ContourView {
  bool draw = false;
  bool bezier = true;
  double H = 0, s = 0, originN = 0, originE = 0;

  ContourView(const Tin& tin, const ContourOutput& out) {
    if (!out.canvas || out.height <= 0) return;
    H = out.height;
    const double W = out.width;
    const double spanN = tin.maxN - tin.minN, spanE = tin.maxE - tin.minE;
    const double span = spanE >= spanN ? spanE : spanN;
    if (!(span > 0)) return;
    s = H / span;
    originN = (tin.maxN + tin.minN) / 2 - H * 0.5 / s;
    originE = (tin.maxE + tin.minE) / 2 - W * 0.5 / s;
    draw = true;
    bezier = out.bezier;
  }
};

// What a level draws on the map image: its contours' pixels, one contour
// after another, drawn in order on the calling thread once it is traced.
struct LevelDrawing {
  std::vector<TPoint> points;
  std::vector<int32_t> counts;  // points per contour (a curve's padded to 3m + 1)
  bool marked = false;
  std::atomic<bool> ready{false};
};

// One thread's tracing workspace over the (unchanged) network.
class Tracer {
 public:
  Tracer(const Tin& tin, const ContourView& view)
      : tin_(tin), view_(view), open_(static_cast<size_t>(tin.lastTriangle + 1), 0) {}

  // Traces the levels of run r: SPLINEs to dxf (when given), pixels to the
  // drawings of the levels.
  void Run(const LevelBuckets& buckets, size_t r, double first, int32_t interval, DxfWriter* dxf,
           std::vector<LevelDrawing>& drawings) {
    dxf_ = dxf;
    sweep_.Start(buckets, buckets.RunBegin(r));
    for (int32_t i = buckets.RunBegin(r); i < buckets.RunEnd(r); ++i) {
      const double k = first + i;
      drawing_ = &drawings[i];
      drawing_->marked = std::fmod(k, 5.0) == 0;
      Level(k * interval, sweep_.Next());
      drawing_->ready.store(true, std::memory_order_release);
    }
  }

 private:
  // Traces a level over the given triangles (ascending), which hold every
  // triangle that the level crosses.  Outside a level every triangle is
  // done (0); a level opens its crossed triangles (their AboveMask, 1 .. 6)
  // and leaves them done again.
  void Level(double level, const std::vector<int32_t>& candidates) {
    level_ = level;
    // A contour has at most one point per triangle on each side of the
    // middle of the buffer.
    middle_ = static_cast<int32_t>(candidates.size()) + 2;
    if (contourN_.size() < 2 * static_cast<size_t>(middle_)) {
      contourN_.resize(2 * static_cast<size_t>(middle_));
      contourE_.resize(2 * static_cast<size_t>(middle_));
    }
    for (int32_t t : candidates) {
      const int mask = AboveMask(tin_, tin_.triangles[t], level);
      open_[t] = static_cast<uint8_t>(mask == 7 ? 0 : mask);
    }
    for (int32_t t : candidates)
      if (open_[t]) Trace(t);
    for (int32_t t : candidates) open_[t] = 0;
  }

  void Trace(int32_t t) {
    int32_t e1, e2;
    CrossedEdges(open_[t], e1, e2);
    if (e2 < 0) {
      open_[t] = 0;
      return;
    }
    Walk front{t, e1, 0, 0}, back{t, e2, 0, 0};
    Crossing(tin_, level_, t, e1, front.headN, front.headE);
    Crossing(tin_, level_, t, e2, back.headN, back.headE);
    // Both crossings on one vertex: nothing to draw from here; the triangle
    // stays open for a contour that passes through the vertex.
    if (front.headN == back.headN && front.headE == back.headE) return;
    open_[t] = 0;
    first_ = middle_;
    last_ = middle_ + 1;
    Put(first_, front);
    Put(last_, back);
    while (!front.stopped || !back.stopped) {
      if (!front.stopped) Step(front, true);
      if (Closed(front, back)) break;
      if (!back.stopped) Step(back, false);
      if (Closed(front, back)) break;
    }
    const int32_t count = last_ - first_ + 1;
    if (dxf_)
      WriteContourSpline(*dxf_, tin_, level_, contourN_.data() + first_, contourE_.data() + first_,
                         count, drawing_->marked, spline_);
    Draw(count);
  }

  bool Closed(Walk& front, Walk& back) {
    if (front.headN != back.headN || front.headE != back.headE) return false;
    front.stopped = back.stopped = true;
    return true;
  }

  void Put(int32_t at, const Walk& w) {
    contourN_[at] = w.headN;
    contourE_[at] = w.headE;
  }

  void Step(Walk& w, bool atFront) {
    const int32_t u = tin_.triangles[w.triangle].neighbour[w.edge];
    // An open triangle of this level holds its mask.
    const int j = u < 0 || !open_[u] ? -1 : ExitEdge(tin_.triangles[u], open_[u], w.triangle);
    if (j < 0) {
      w.stopped = true;
      return;
    }
    w.triangle = u;
    w.edge = j;
    Crossing(tin_, level_, u, j, w.headN, w.headE);
    const int32_t end = atFront ? first_ : last_;
    if (std::fabs(w.headN - contourN_[end]) > 0.0001 ||
        std::fabs(w.headE - contourE_[end]) > 0.0001)
      Put(atFront ? --first_ : ++last_, w);
    open_[u] = 0;
  }

  void Draw(int32_t count) {
    if (!view_.draw) return;
    std::vector<TPoint>& points = drawing_->points;
    const size_t at = points.size();
    for (int32_t i = first_; i <= last_; ++i)
      points.push_back({SaturatePixel((contourE_[i] - view_.originE) * view_.s),
                        SaturatePixel(view_.H - (contourN_[i] - view_.originN) * view_.s)});
    if (view_.bezier) {
      const int32_t lastIndex = count - 1;
      const int32_t m = 3 * (lastIndex / 3 + 1) + 1;
      points.resize(at + m, points.back());
      count = m;
    }
    drawing_->counts.push_back(count);
  }

  const Tin& tin_;
  const ContourView& view_;
  DxfWriter* dxf_ = nullptr;
  LevelDrawing* drawing_ = nullptr;
  LevelSweep sweep_;
  double level_ = 0.0;
  int32_t middle_ = 0, first_ = 0, last_ = 0;
  std::vector<double> contourN_, contourE_;  // the contour, grown both ways from middle_
  CubicSpline spline_;
  std::vector<uint8_t> open_;  // per triangle
};

// The workspaces of the threads that trace, each used by one at a time.
class TracerPool {
 public:
  TracerPool(const Tin& tin, const ContourView& view) : tin_(tin), view_(view) {}

  std::unique_ptr<Tracer> Take() {
    {
      std::lock_guard<std::mutex> l(m_);
      if (!free_.empty()) {
        std::unique_ptr<Tracer> t = std::move(free_.back());
        free_.pop_back();
        return t;
      }
    }
    return std::make_unique<Tracer>(tin_, view_);
  }
  void Give(std::unique_ptr<Tracer> t) {
    std::lock_guard<std::mutex> l(m_);
    free_.push_back(std::move(t));
  }

 private:
  const Tin& tin_;
  const ContourView& view_;
  std::mutex m_;
  std::vector<std::unique_ptr<Tracer>> free_;
};

// Draws the contours of a level in order and lets their pixels go.
void DrawLevel(const ContourOutput& out, LevelDrawing& d) {
  DeviceContext* dc = out.canvas;
  size_t at = 0;
  for (int32_t n : d.counts) {
    dc->SetPenColor(d.marked ? RGB(255, 0, 0) : RGB(0, 0, 255));
    if (out.bezier)
      dc->PolyBezier(d.points.data() + at, n);
    else
      dc->Polyline(d.points.data() + at, n);
    at += n;
  }
  std::vector<TPoint>().swap(d.points);
  std::vector<int32_t>().swap(d.counts);
}

}  // namespace

void ContourCrossing(const Tin& tin, double level, int32_t t, int32_t k, double& north,
                     double& east) {
  Crossing(tin, level, t, k, north, east);
}

bool ContourStep(const Tin& tin, double level, int32_t& t, int32_t& k) {
  const int32_t u = tin.triangles[t].neighbour[k];
  if (u < 0) return false;
  const TinTriangle& U = tin.triangles[u];
  const int j = ExitEdge(U, AboveMask(tin, U, level), t);
  if (j < 0) return false;
  t = u;
  k = j;
  return true;
}

void WriteContourSpline(DxfWriter& dxf, const Tin& tin, double level, const double* n,
                        const double* e, int32_t count, bool marked, CubicSpline& work) {
  FitCubicSpline(e, n, count, work);
  const std::string L = FormatFixed(level, 6);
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
  // The knots and points as DxfWriter::Real writes them, formatted in place;
  // the elevation groups are the same for every point.
  std::string& b = dxf.sink().Buffer();
  for (double k : work.knots) {
    b += "\r\n 40\r\n";
    AppendDxfReal(b, k);
  }
  const std::string z30 = "\r\n 30\r\n" + L, z31 = "\r\n 31\r\n" + L;
  for (int32_t i = 0; i < count + 2; ++i) {
    b += "\r\n 10\r\n";
    AppendDxfReal(b, tin.originE + work.cx[i]);
    b += "\r\n 20\r\n";
    AppendDxfReal(b, tin.originN + work.cy[i]);
    b += z30;
  }
  for (int32_t i = 0; i < count; ++i) {
    b += "\r\n 11\r\n";
    AppendDxfReal(b, tin.originE + e[i]);
    b += "\r\n 21\r\n";
    AppendDxfReal(b, tin.originN + n[i]);
    b += z31;
  }
  dxf.sink().Commit();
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

void TraceContours(const Tin& tin, ContourOutput& out, int32_t interval) {
  const ContourLevels levels = CountContourLevels(tin, interval);
  if (levels.count > 0 && ContourLevelsTraceable(levels)) {
    const int32_t count = static_cast<int32_t>(levels.count);
    const LevelBuckets buckets(tin, interval, levels.first, count);
    const ContourView view(tin, out);
    TracerPool pool(tin, view);
    std::vector<LevelDrawing> drawings(count);
    // The levels are told and drawn here, in order, as they are traced.
    int32_t told = 0;
    auto tell = [&] {
      for (; told < count && drawings[told].ready.load(std::memory_order_acquire); ++told) {
        if (out.onLevel) out.onLevel((levels.first + told) * interval);
        if (view.draw) DrawLevel(out, drawings[told]);
      }
    };
    // Without a file the runs are traced for the drawing alone.
    OutputSink none;
    DxfContext noneCtx;
    DxfWriter noFile(none, noneCtx);
    WriteDxfPieces(
        out.dxf ? *out.dxf : noFile, buckets.Runs(),
        [&](DxfWriter& w, size_t r) {
          std::unique_ptr<Tracer> tracer = pool.Take();
          // A run's text takes about 100 bytes per triangle that it
          // visits: room for it at once rather than by doubling.
          std::string& text = w.sink().Buffer();
          if (out.dxf) text.reserve(text.size() + RunBytes(buckets.RunWork(r)));
          tracer->Run(buckets, r, levels.first, interval, out.dxf ? &w : nullptr, drawings);
          pool.Give(std::move(tracer));
        },
        tell);
    tell();
  }
  if (out.onLevel) out.onLevel(std::nullopt);
}

void ReadTinGridPoints(const TStringGrid& g, const Units& units, std::vector<TinGridPoint>& points,
                       std::vector<std::string>& leftOut, const std::function<void()>& pump) {
  const int nCol = GridNorthColumn(units), eCol = GridEastColumn(units);
  // The unit's factor alone, as on the map: grid coordinates with a zone
  // prefix lie far above ten million metres and keep their place.
  const double k = MetresPerDisplayUnit(units.LengthUnit);
  ForEachGridPointRow(g, [&](int r) {
    if (g.Cell(2, r).empty() || g.Cell(3, r).empty() || g.Cell(4, r).empty()) {
      std::vector<int> empty;
      for (int c : {2, 3, 4})
        if (g.Cell(c, r).empty()) empty.push_back(c);
      leftOut.push_back(EmptyCellsNote(g, r, empty));
      return;
    }
    const double n = CellToFloat(g, nCol, r) * k;
    const double e = CellToFloat(g, eCol, r) * k;
    const double z = CellToFloat(g, 4, r) * k;
    if (pump) pump();
    points.push_back({n, e, z});
  });
}

std::string TinLeftOutMessage(const std::vector<std::string>& leftOut) {
  return NotesMessage("以下已知点缺少坐标或高程, 没有参加构网:", leftOut, "行");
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
      // Every known point with north, east and elevation takes part; the
      // rows that lack one are named before the network is built.
      std::vector<TinGridPoint> known;
      TinPointSource source = tin.points;
      if (!source) {
        std::vector<std::string> leftOut;
        ReadTinGridPoints(*StringGrid1, st().units, known, leftOut, [this] { ProcessMessages(); });
        if (!leftOut.empty()) host().MessageBox(TinLeftOutMessage(leftOut), "警告信息");
        source = [&known](const TinPointSink& take) {
          for (const TinGridPoint& p : known) take(p.north, p.east, p.elevation);
        };
      }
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
