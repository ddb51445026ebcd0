#include "symbols/line_linetypes.h"

#include <algorithm>
#include <cmath>

#include "symbols/line_rows.h"

namespace qv {

namespace {

// A mark of one period: a dash from pos of length len, or a dot (len 0).
struct Mark {
  double pos, len;
};

// A stroke of the series along the line, on it or beside it (a dash of the
// pattern).
bool Along(const TickTuple& t, double u, double w) {
  return t.beta == 0 && t.length.Eval(u, w) > 0;
}

// The marks in order of position; a dot where another mark already is, or
// on a dash, is left out.
std::vector<Mark> Distinct(std::vector<Mark> all) {
  std::sort(all.begin(), all.end(), [](const Mark& a, const Mark& b) {
    return a.pos < b.pos || (a.pos == b.pos && a.len > b.len);
  });
  std::vector<Mark> marks;
  for (const Mark& m : all) {
    bool covered = false;
    for (const Mark& o : marks) covered = covered || (m.pos >= o.pos && m.pos <= o.pos + o.len);
    if (!covered || m.len > 0) marks.push_back(m);
  }
  return marks;
}

// The distinct marks in order from the first, as linetype elements over one
// period.
std::vector<double> Serialize(const std::vector<Mark>& marks, double period) {
  std::vector<double> out;
  for (size_t i = 0; i < marks.size(); ++i) {
    const double end = marks[i].pos + marks[i].len;
    const double next = i + 1 < marks.size() ? marks[i + 1].pos : marks[0].pos + period;
    out.push_back(marks[i].len);
    if (next - end > 0) out.push_back(-(next - end));
  }
  return out;
}

}  // namespace

LinetypePattern LineRowLinetype(int32_t row) {
  LinetypePattern p;
  const LineRow* r = FindLineRow(row);
  if (!r) {
    p.entity = true;  // the plain line: one entity, continuous
    return p;
  }
  bool byWidth = false;
  for (const Step& s : r->dxf) {
    if (s.kind == StepKind::Bylayer && !p.entity) return p;  // no entity carries the code
    if (s.kind == StepKind::Entity) {
      p.entity = true;
      byWidth = s.a.width != 0;
      break;
    }
  }
  if (!p.entity) return p;
  // Screen sizes: u = 5 px, w = 1 for the rows whose pattern follows the
  // width, else the least width the row draws with (0 for most).
  const double u = 5.0;
  double w = byWidth ? 1.0 : 0.0;
  bool solid = false;
  std::vector<Mark> marks;
  double period = 0;
  for (const Step& s : r->screen) {
    switch (s.kind) {
      case StepKind::BaseLine:
      case StepKind::VertexPolyline: solid = true; break;
      case StepKind::WidthFloor:
        if (!byWidth) w = std::max(w, s.a.Eval(u, w));
        break;
      case StepKind::Dashes:
        if (period == 0) {
          const double a = s.a.Eval(u, w), b = s.b.Eval(u, w);
          if (a > 0 && b > 0) {
            period = a + b;
            marks = {{0, a}};
            solid = false;
          }
        }
        break;
      case StepKind::Ticks:
        if (period == 0 && !s.ticks.empty()) {
          // The rhythm of the first series along the line, else of the first.
          period = s.ticks[0].spacing.Eval(u, w);
          for (const TickTuple& t : s.ticks)
            if (Along(t, u, w)) {
              period = t.spacing.Eval(u, w);
              break;
            }
          for (const TickTuple& t : s.ticks) {
            const double spacing = t.spacing.Eval(u, w), start = t.start.Eval(u, w),
                         length = t.length.Eval(u, w);
            if (!(period > 0) || std::fabs(spacing - period) > 1e-9) continue;
            const double pos = std::fmod(start, period);
            marks.push_back({pos, Along(t, u, w) ? std::min(length, period) : 0.0});
          }
        }
        break;
      default: break;
    }
  }
  if (!(period > 0) || marks.empty()) return p;
  marks = Distinct(marks);
  if (solid) {
    // A long dash between the dots, with a short gap on either side of each.
    std::vector<Mark> dots;
    for (const Mark& m : marks)
      if (m.len == 0) dots.push_back(m);
    if (dots.empty()) return p;
    const double gap = period * 0.15 / static_cast<double>(dots.size());
    marks = dots;
    for (size_t i = 0; i < dots.size(); ++i) {
      const double from = dots[i].pos + gap;
      const double to = (i + 1 < dots.size() ? dots[i + 1].pos : dots[0].pos + period) - gap;
      if (to > from) marks.push_back({from, to - from});
    }
    marks = Distinct(marks);
  }
  const double k = byWidth ? 1.414213 : kLinetypeUnitsPerPixel;
  for (double e : Serialize(marks, period)) p.elements.push_back(e * k);
  return p;
}

}  // namespace qv
