/*
 * Reads line-symbol bodies, written as steps separated by semicolons, into Step records, and runs
 * those steps against a StepTarget. ParseSteps splits a body at each semicolon and passes each
 * step to ReadScreenStep or ReadDxfStep. These match fixed phrases first and then try
 * ReadCommonStep for the steps both sides share. Sizes inside steps go through SizeReader, which
 * keeps a constant part, a unit part and a width part apart so they can be evaluated later against
 * the target. RunSteps walks the steps in order, keeping a running width that earlier steps can
 * change and later sized steps evaluate against, and BuildFigure collects vertices from the target
 * to draw named figures. Text that cannot be read throws std::invalid_argument through Fail,
 * quoting the step.
 */
#include "symbols/line_steps.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "symbols/line_figure_marks.h"

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Reading a body.

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Removes the prefix only when it is present, and then trims what follows it; on a mismatch s is
// left as it was, so callers can try one prefix after another.
bool TakePrefix(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  s = Trim(s);
  return true;
}

// The message names the problem and then quotes the step, for example bad divisor: "dashes 1/0".
[[noreturn]] void Fail(std::string_view what, std::string_view step) {
  throw std::invalid_argument(std::string(what) + ": \"" + std::string(step) + "\"");
}

// A size expression: sums and differences of terms; a term is a product of
// numbers and at most one unit name, or a quotient by a number.
class SizeReader {
 public:
  // The side picks the unit names: "u" and "w" on the screen side, "s" and "wm" on the DXF side.
  SizeReader(std::string_view text, StepSide side, std::string_view step)
      : s_(text), side_(side), step_(step) {}

  // The whole text must be consumed, so "2u 3" fails on the trailing "3".
  StepSize Read() {
    StepSize v = Sum();
    Skip();
    if (pos_ != s_.size()) Fail("unexpected text in size", step_);
    return v;
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool Take(char c) {
    Skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Adds and subtracts the three parts separately, so on the screen side "2 + 0.5u - w" gives c 2,
  // unit 0.5, width -1.
  StepSize Sum() {
    StepSize v = Term();
    for (;;) {
      if (Take('+')) {
        StepSize t = Term();
        v = {v.c + t.c, v.unit + t.unit, v.width + t.width};
      } else if (Take('-')) {
        StepSize t = Term();
        v = {v.c - t.c, v.unit - t.unit, v.width - t.width};
      } else {
        return v;
      }
    }
  }
  // True when only the constant part is set.
  static bool Constant(const StepSize& v) { return v.unit == 0 && v.width == 0; }
  StepSize Term() {
    StepSize v = Factor();
    for (;;) {
      Skip();
      // Only a nonzero constant may divide, and it divides all three parts, so "w / 2" gives width
      // 0.5 while "2 / w" fails.
      if (Take('/')) {
        StepSize d = Factor();
        if (!Constant(d) || d.c == 0) Fail("bad divisor", step_);
        v = {v.c / d.c, v.unit / d.c, v.width / d.c};
      } else if (pos_ < s_.size() && s_[pos_] == 'x' &&
                 (pos_ + 1 == s_.size() || s_[pos_ + 1] == ' ')) {
        // "x" counts as multiplication only when a space or the end of the text follows it, so a
        // name that starts with x is not taken for a product.
        ++pos_;
        v = Multiply(v, Factor());
      } else {
        return v;
      }
    }
  }
  // At most one side of a product may carry a unit or width part: "2 x w" gives width 2, but "u x
  // w" fails.
  StepSize Multiply(const StepSize& a, const StepSize& b) {
    if (Constant(a)) return {a.c * b.c, a.c * b.unit, a.c * b.width};
    if (Constant(b)) return {a.c * b.c, a.unit * b.c, a.width * b.c};
    Fail("product of two sizes", step_);
  }
  // A number, a unit name, or a number directly followed by a unit name
  // ("1.5u"); a leading minus negates.
  StepSize Factor() {
    Skip();
    if (Take('-')) {
      StepSize v = Factor();
      return {-v.c, -v.unit, -v.width};
    }
    // Starts from a constant one, so a bare unit name such as "u" stands for one unit.
    StepSize v{1, 0, 0};
    bool any = false;
    if (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) {
      double d = 0;
      // from_chars stops at the first character that is not part of the number, so in "1.5u" it
      // leaves pos_ on the "u".
      auto r = std::from_chars(s_.data() + pos_, s_.data() + s_.size(), d);
      if (r.ec != std::errc()) Fail("bad number", step_);
      pos_ = static_cast<size_t>(r.ptr - s_.data());
      v = {d, 0, 0};
      any = true;
    }
    size_t start = pos_;
    while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    std::string_view name = s_.substr(start, pos_ - start);
    if (!name.empty()) {
      // In "2x u" the letters after the number are only "x", so the position is moved back to let
      // Term read it as a product.
      if (name == "x" && any) {  // "2 x ..." is read by Term
        pos_ = start;
        return v;
      }
      bool screen = side_ == StepSide::Screen;
      if (name == (screen ? "u" : "s"))
        v = {0, v.c, 0};
      else if (name == (screen ? "w" : "wm"))
        v = {0, 0, v.c};
      else
        Fail("unknown size name", step_);
      any = true;
    }
    if (!any) Fail("size expected", step_);
    return v;
  }

  std::string_view s_;
  size_t pos_ = 0;
  StepSide side_;
  std::string_view step_;
};

StepSize ReadSize(std::string_view text, StepSide side, std::string_view step) {
  return SizeReader(Trim(text), side, step).Read();
}

// Uses screen names and then rejects any unit or width part, so "2 x 3" gives 6 while "u" fails.
double ReadNumber(std::string_view text, std::string_view step) {
  StepSize v = ReadSize(text, StepSide::Screen, step);
  if (v.unit != 0 || v.width != 0) Fail("number expected", step);
  return v.c;
}

// "(a, b, start, side, length, spacing), (...)".
std::vector<TickTuple> ReadTicks(std::string_view s, StepSide side, std::string_view step) {
  std::vector<TickTuple> out;
  s = Trim(s);
  while (!s.empty()) {
    // Each series sits in parentheses and ends at the first ")", so a value cannot contain a
    // parenthesis.
    if (s.front() != '(') Fail("tick series expected", step);
    size_t close = s.find(')');
    if (close == std::string_view::npos) Fail("unclosed tick series", step);
    std::string_view inner = s.substr(1, close - 1);
    std::array<std::string_view, 6> parts;
    for (int i = 0; i < 6; ++i) {
      size_t comma = inner.find(',');
      // The first five values must each end in a comma and the sixth must not, so a series with
      // more or fewer than six values fails.
      if ((comma == std::string_view::npos) != (i == 5)) Fail("six values per tick series", step);
      parts[i] = inner.substr(0, comma);
      if (i < 5) inner.remove_prefix(comma + 1);
    }
    TickTuple t;
    t.alpha = ReadNumber(parts[0], step);
    t.beta = ReadNumber(parts[1], step);
    t.start = ReadSize(parts[2], side, step);
    t.side = ReadSize(parts[3], side, step);
    t.length = ReadSize(parts[4], side, step);
    t.spacing = ReadSize(parts[5], side, step);
    out.push_back(t);
    s = Trim(s.substr(close + 1));
    if (!s.empty()) {
      if (s.front() != ',') Fail("comma between tick series", step);
      s = Trim(s.substr(1));
    }
  }
  // Between one and kMaxTickSeries series are accepted; RunSteps copies them into an array of that
  // size.
  if (out.empty() || out.size() > kMaxTickSeries) Fail("1 to 16 tick series", step);
  return out;
}

// ReadCommonStep compares a whole step with each name using ==, so a name matches only a step
// equal to it.
struct FigureName {
  std::string_view name;
  FigureId id;
};
// Longest names first, so a name is not read as the start of a longer one.
constexpr FigureName kFigureNames[] = {
    {"double line with flared ends and middle cross line", FigureId::FlaredDoubleLineCrossed},
    {"double line with flared ends", FigureId::FlaredDoubleLine},
    {"double-bordered hatched band", FigureId::DoubleBorderedHatchedBand},
    {"segment with flared ends", FigureId::FlaredSegment},
    {"band with chevron", FigureId::BandWithChevron},
    {"ruled rectangle", FigureId::RuledRectangle},
    {"parallel pair", FigureId::ParallelPair},
    {"hatched band", FigureId::HatchedBand},
    {"double line with flared and barred ends", FigureId::FlaredDoubleLineBarredEnds},
    {"segment with flared and barred ends", FigureId::FlaredSegmentBarredEnds},
    {"band with circled corners, hatched across", FigureId::CircledHatchedBand},
    {"circles at the vertices with double arrows", FigureId::VertexCirclesWithDoubleArrows},
    {"circles at the vertices with arrows", FigureId::VertexCirclesWithArrows},
    {"circles at the vertices with dots", FigureId::VertexCirclesWithDots},
    {"boxes at the vertices", FigureId::VertexBoxes},
    {"squares at the vertices", FigureId::VertexSquares},
    {"small squares at the vertices", FigureId::SmallVertexSquares},
    {"direction arrow", FigureId::DirectionArrow},
    {"direction arrow, head from its left barb", FigureId::DirectionArrowLeftBarbFirst},
    {"direction arrow with feathers", FigureId::FeatheredDirectionArrow},
    {"hash marks at the vertices", FigureId::VertexHashMarks},
};

// Only the kind is set; every other field keeps its default.
Step Simple(StepKind k) {
  Step s;
  s.kind = k;
  return s;
}
Step Sized(StepKind k, StepSize a, StepSize b = {}) {
  Step s;
  s.kind = k;
  s.a = a;
  s.b = b;
  return s;
}

// Steps both sides read alike; the prefix of the DXF side ("dxf ") is taken
// off before.  Returns false when the step is not one of them.
bool ReadCommonStep(std::string_view t, StepSide side, std::string_view step,
                    std::vector<Step>& out) {
  // The width name on this side; it must match the names SizeReader accepts for the same side.
  std::string_view w = side == StepSide::Screen ? "w" : "wm";
  // Vertex figures from line_figure_marks.h are tried before the names in kFigureNames.
  if (std::optional<VertexFigureId> id = FindVertexFigure(t)) {
    Step s = Simple(StepKind::VertexFigure);
    s.vertexFigure = *id;
    out.push_back(s);
    return true;
  }
  for (const FigureName& f : kFigureNames) {
    if (t == f.name) {
      Step s = Simple(StepKind::Figure);
      s.figure = f.id;
      out.push_back(s);
      return true;
    }
  }
  if (TakePrefix(t, "ticks ")) {
    Step s = Simple(StepKind::Ticks);
    s.ticks = ReadTicks(t, side, step);
    out.push_back(std::move(s));
    return true;
  }
  if (TakePrefix(t, "parallel ")) {
    out.push_back(Sized(StepKind::Parallel, ReadSize(t, side, step)));
    return true;
  }
  if (TakePrefix(t, "count := ")) {
    Step s = Simple(StepKind::Count);
    double n = ReadNumber(t, step);
    // The count must be a whole number from 1 to 3, so "count := 2.5" and "count := 4" both fail.
    if (n < 1 || n > 3 || n != std::floor(n)) Fail("count 1 to 3", step);
    s.count = static_cast<int32_t>(n);
    out.push_back(s);
    return true;
  }
  if (t == "ties to the ends") {
    out.push_back(Simple(StepKind::TiesToEnds));
    return true;
  }
  // "w := max(w, X)", "w := max(1.435 x ViewScale, X)"; DXF with wm.
  std::string head = std::string(w) + " := max(";
  // "w := max(w, 0.5u)" adds only a WidthFloor step, while "w := max(1.435 x ViewScale, 0.5u)"
  // adds a WidthMetres step with 1.435 and then the WidthFloor step.
  if (TakePrefix(t, head)) {
    if (t.empty() || t.back() != ')') Fail("unclosed max", step);
    t.remove_suffix(1);
    // The first comma splits the two arguments, so the first argument cannot itself contain a
    // comma.
    size_t comma = t.find(',');
    if (comma == std::string_view::npos) Fail("max of two", step);
    std::string_view first = Trim(t.substr(0, comma));
    StepSize floor = ReadSize(t.substr(comma + 1), side, step);
    if (first != w) {
      constexpr std::string_view kScale = " x ViewScale";
      // The ViewScale form is read only on the screen side; on the DXF side the first argument
      // must be "wm" itself.
      if (side != StepSide::Screen || first.size() <= kScale.size() ||
          first.substr(first.size() - kScale.size()) != kScale)
        Fail("max of the width", step);
      double metres = ReadNumber(first.substr(0, first.size() - kScale.size()), step);
      out.push_back(Sized(StepKind::WidthMetres, StepSize{metres, 0, 0}));
    }
    out.push_back(Sized(StepKind::WidthFloor, floor));
    return true;
  }
  return false;
}

void ReadScreenStep(std::string_view t, std::vector<Step>& out) {
  // Keeps the untrimmed step for error messages, because TakePrefix shortens t.
  std::string_view step = t;
  if (t == "base line") return out.push_back(Simple(StepKind::BaseLine));
  if (t == "base line, shapes 1 and 2 only") return out.push_back(Simple(StepKind::CurveLine));
  if (t == "shape := 0") return out.push_back(Simple(StepKind::StraightShape));
  if (t == "curve points only") return out.push_back(Simple(StepKind::CurvePoints));
  if (t == "curve points only, or the Polyline of a polyline")
    return out.push_back(Simple(StepKind::CurveOrPolyline));
  // "when n >= 3" stores 3 and "when n > 3" stores 4, and RunSteps then draws the curve points
  // only when the target has at least that many vertices.
  if (TakePrefix(t, "curve points only, when n ")) {
    Step s = Simple(StepKind::CurvePointsFrom);
    bool strict = false;
    // ">=" has to be tried before ">", because ">" is also the start of ">=".
    if (!TakePrefix(t, ">=")) {
      if (!TakePrefix(t, ">")) Fail("comparison expected", step);
      strict = true;
    }
    s.count = static_cast<int32_t>(ReadNumber(t, step)) + (strict ? 1 : 0);
    return out.push_back(s);
  }
  if (t == "a Polyline through all vertices, whatever the shape")
    return out.push_back(Simple(StepKind::VertexPolyline));
  if (TakePrefix(t, "dashes ")) {
    size_t slash = t.find('/');
    if (slash == std::string_view::npos) Fail("dashes a/b", step);
    return out.push_back(Sized(StepKind::Dashes, ReadSize(t.substr(0, slash), StepSide::Screen, step),
                               ReadSize(t.substr(slash + 1), StepSide::Screen, step)));
  }
  if (ReadCommonStep(t, StepSide::Screen, step, out)) return;
  Fail("unknown screen step", step);
}

void ReadDxfStep(std::string_view t, std::vector<Step>& out) {
  std::string_view step = t;
  // The entity scale has its unit part set to one and its other parts set to zero.
  if (t == "one entity") return out.push_back(Sized(StepKind::Entity, StepSize{0, 1, 0}));
  if (TakePrefix(t, "one entity, linetype scale "))
    return out.push_back(Sized(StepKind::Entity, ReadSize(t, StepSide::Dxf, step)));
  if (t == "linetype BYLAYER") return out.push_back(Simple(StepKind::Bylayer));
  if (t == "DxfPolylineWidth := 0") return out.push_back(Simple(StepKind::PolylineWidthZero));
  if (t == "dxf base line") return out.push_back(Simple(StepKind::BaseLine));
  if (t == "dxf base line, except an arc")
    return out.push_back(Simple(StepKind::BaseLineUnlessArc));
  if (t == "dxf curve points only") return out.push_back(Simple(StepKind::CurvePoints));
  if (t == "smooth-curve points") return out.push_back(Simple(StepKind::SmoothCurvePoints));
  if (t == "one polyline through all vertices, whatever the shape")
    return out.push_back(Simple(StepKind::VertexPolyline));
  // Ticks and parallels are told "dxf ticks" and "dxf parallel" here.
  bool prefixed = step.starts_with("dxf ticks ") || step.starts_with("dxf parallel ");
  bool bare = step.starts_with("ticks ") || (step.starts_with("parallel ") && step != "parallel pair");
  if (!bare && ReadCommonStep(prefixed ? step.substr(4) : step, StepSide::Dxf, step, out)) return;
  Fail("unknown DXF step", step);
}

// ---------------------------------------------------------------------------
// Running a body.

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

std::vector<Step> ParseSteps(std::string_view text, StepSide side, RowResolver resolveRow,
                             const void* ctx) {
  std::vector<Step> out;
  text = Trim(text);
  // "as row N" is read only on the DXF side. N must fill the rest of the body, so "as row 5; base
  // line" fails. The result is the resolver's steps for that row.
  if (side == StepSide::Dxf && TakePrefix(text, "as row ")) {
    int row = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), row);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !resolveRow)
      Fail("bad row reference", text);
    const std::vector<Step>* steps = resolveRow(row, ctx);
    // A null answer from the resolver fails the body.
    if (!steps) Fail("row not yet read", text);
    return *steps;
  }
  while (!text.empty()) {
    size_t semi = text.find(';');
    std::string_view t = Trim(text.substr(0, semi));
    // A body that starts with a semicolon, such as "; base line", or that has two semicolons in a
    // row, fails here.
    if (t.empty()) Fail("empty step", text);
    if (side == StepSide::Screen)
      ReadScreenStep(t, out);
    else
      ReadDxfStep(t, out);
    if (semi == std::string_view::npos) break;
    text = Trim(text.substr(semi + 1));
    // A trailing semicolon, as in "base line;", leaves an empty step and fails.
    if (text.empty()) Fail("empty step", text);
  }
  return out;
}

// Two vertices for the segment and arrow figures, zero for figures drawn at every vertex (meaning
// all of the target's vertices), and three for every other figure.
int FigureVertexCount(FigureId id) {
  switch (id) {
    case FigureId::FlaredSegment:
    case FigureId::FlaredSegmentBarredEnds:
    case FigureId::DirectionArrow:
    case FigureId::DirectionArrowLeftBarbFirst:
    case FigureId::FeatheredDirectionArrow: return 2;
    case FigureId::VertexCirclesWithDoubleArrows:
    case FigureId::VertexCirclesWithArrows:
    case FigureId::VertexCirclesWithDots:
    case FigureId::VertexBoxes:
    case FigureId::VertexSquares:
    case FigureId::SmallVertexSquares:
    case FigureId::VertexHashMarks: return 0;
    default: return 3;
  }
}

bool BuildFigure(FigureId id, StepTarget& target, FigurePaths& paths) {
  // Cleared first, so the paths hold only this figure's lines.
  paths.Clear();
  const int need = FigureVertexCount(id);
  const int n = need > 0 ? need : target.VertexCount();
  // A figure needs at least two vertices; with fewer it reports false and draws nothing.
  if (n < 2) return false;
  // The buffer is kept for each thread and reused between calls; v points into it only until the
  // next resize on the same thread.
  thread_local std::vector<WalkPoint> vertices;
  vertices.resize(static_cast<size_t>(n));
  WalkPoint* v = vertices.data();
  if (!target.FigureVertices(n, v)) return false;
  // Figures drawn at every vertex take the whole span, while the others read their fixed number of
  // vertices through the pointer.
  const std::span<const WalkPoint> all(v, static_cast<size_t>(n));
  FigureFrame f;
  f.side = target.Side();
  f.s = target.Unit();
  f.view = target.FigureView();
  switch (id) {
    case FigureId::HatchedBand: HatchedBand(f, v, paths); break;
    case FigureId::DoubleBorderedHatchedBand: DoubleBorderedHatchedBand(f, v, paths); break;
    case FigureId::RuledRectangle: RuledRectangle(f, v, paths); break;
    case FigureId::ParallelPair: ParallelPair(f, v, paths); break;
    case FigureId::BandWithChevron: BandWithChevron(f, v, paths); break;
    case FigureId::FlaredDoubleLine: FlaredDoubleLine(f, v, false, paths); break;
    case FigureId::FlaredDoubleLineCrossed: FlaredDoubleLine(f, v, true, paths); break;
    case FigureId::FlaredSegment: FlaredSegment(f, v, paths); break;
    case FigureId::FlaredDoubleLineBarredEnds: FlaredDoubleLineBarredEnds(f, v, paths); break;
    case FigureId::FlaredSegmentBarredEnds: FlaredSegmentBarredEnds(f, v, paths); break;
    case FigureId::CircledHatchedBand: CircledHatchedBand(f, v, paths); break;
    case FigureId::VertexCirclesWithDoubleArrows:
      VertexCirclesWithMarks(f, all, SegmentEndMarks::DoubleArrows, paths);
      break;
    case FigureId::VertexCirclesWithArrows:
      VertexCirclesWithMarks(f, all, SegmentEndMarks::Arrows, paths);
      break;
    case FigureId::VertexCirclesWithDots:
      VertexCirclesWithMarks(f, all, SegmentEndMarks::Dots, paths);
      break;
    case FigureId::VertexBoxes: VertexBoxes(f, all, paths); break;
    case FigureId::VertexSquares: VertexSquares(f, all, false, paths); break;
    case FigureId::SmallVertexSquares: VertexSquares(f, all, true, paths); break;
    case FigureId::DirectionArrow: DirectionArrow(f, v, ArrowHead::RightBarbFirst, paths); break;
    case FigureId::DirectionArrowLeftBarbFirst:
      DirectionArrow(f, v, ArrowHead::LeftBarbFirst, paths);
      break;
    case FigureId::FeatheredDirectionArrow: DirectionArrow(f, v, ArrowHead::Feathered, paths); break;
    case FigureId::VertexHashMarks: VertexHashMarks(f, all, paths); break;
  }
  return true;
}

void RunSteps(std::span<const Step> steps, StepTarget& target) {
  const double unit = target.Unit();
  double width = target.Width();
  // A width that is not finite is treated as zero.
  if (!Finite(width)) width = 0;
  // eval captures width by reference, so a later sized step sees the width left by earlier steps;
  // for example "w := max(w, 2)" followed by "parallel w" offsets by at least 2.
  auto eval = [&](const StepSize& v) { return v.Eval(unit, width); };
  FigurePaths paths;
  std::vector<PointD> vertices;
  for (const Step& s : steps) {
    switch (s.kind) {
      case StepKind::BaseLine: target.BaseLine(); break;
      case StepKind::CurvePoints: target.CurvePoints(); break;
      case StepKind::CurvePointsFrom:
        if (target.VertexCount() >= s.count) target.CurvePoints();
        break;
      case StepKind::CurveOrPolyline: target.CurveOrPolyline(); break;
      case StepKind::SmoothCurvePoints: target.SmoothCurvePoints(); break;
      case StepKind::VertexPolyline: target.VertexPolyline(); break;
      case StepKind::WidthFloor: {
        double floor = eval(s.a);
        // A width floor only raises the width and never lowers it.
        if (Finite(floor) && width < floor) width = floor;
        break;
      }
      case StepKind::WidthMetres: {
        // Replaces the width outright, even with a smaller value; a result that is not finite
        // becomes zero.
        double v = target.WidthFromMetres(s.a.c);
        width = Finite(v) ? v : 0;
        break;
      }
      case StepKind::Ticks: {
        std::array<TickSeries, kMaxTickSeries> series;
        int k = 0;
        for (const TickTuple& t : s.ticks) {
          TickSeries v{t.alpha, t.beta, eval(t.start), eval(t.side), eval(t.length),
                       eval(t.spacing)};
          // A series whose values are not finite, or whose spacing is not positive, is skipped,
          // and the rest are still drawn.
          if (!Finite(v.start) || !Finite(v.side) || !Finite(v.length) || !Finite(v.spacing) ||
              !(v.spacing > 0))
            continue;
          if (k < kMaxTickSeries) series[k++] = v;
        }
        // Ticks is called only when at least one series is left.
        if (k > 0) target.Ticks(std::span<const TickSeries>(series.data(), k));
        break;
      }
      case StepKind::Dashes: {
        double a = eval(s.a), b = eval(s.b);
        // Dashes are drawn only when both lengths are finite and their sum is positive.
        if (Finite(a) && Finite(b) && a + b > 0) target.Dashes(a, b);
        break;
      }
      case StepKind::Parallel: {
        double d = eval(s.a);
        // A zero or non-finite offset draws no parallel.
        if (Finite(d) && d != 0) target.Parallel(d);
        break;
      }
      case StepKind::Count:
        // LimitCount is called only when the target has more vertices than the count.
        if (target.VertexCount() > s.count) target.LimitCount(s.count);
        break;
      case StepKind::TiesToEnds: target.TiesToEnds(); break;
      case StepKind::Figure:
        if (BuildFigure(s.figure, target, paths)) target.Polylines(paths);
        break;
      case StepKind::Entity: {
        double scale = eval(s.a);
        // A scale that is not finite falls back to the target's unit.
        target.Entity(Finite(scale) ? scale : unit);
        break;
      }
      case StepKind::Bylayer: target.Bylayer(); break;
      case StepKind::PolylineWidthZero: target.PolylineWidthZero(); break;
      case StepKind::StraightShape: target.StraightShape(); break;
      case StepKind::CurveLine:
        // The base line is drawn only for shapes other than 0.
        if (target.DrawnShape() != 0) target.BaseLine();
        break;
      case StepKind::BaseLineUnlessArc:
        // Shape 2 gets its curve points and every other shape gets the base line.
        if (target.DrawnShape() == 2)
          target.CurvePoints();
        else
          target.BaseLine();
        break;
      case StepKind::VertexFigure: {
        const int needs = VertexFigureNeeds(s.vertexFigure);
        // Takes the figure's fixed vertex count, or all of the target's vertices when it asks for
        // none; with fewer than two it draws nothing.
        const int n = needs > 0 ? needs : target.VertexCount();
        if (n < 2) break;
        // The vertex vector is shared by every VertexFigure step in this run and is resized to
        // each figure's count.
        vertices.resize(n);
        if (!target.FigureVertices(n, vertices.data())) break;
        FigureFrame f;
        f.side = target.Side();
        f.s = target.Unit();
        f.view = target.FigureView();
        BuildVertexFigure(s.vertexFigure, f, vertices, paths);
        target.Polylines(paths);
        break;
      }
    }
  }
}

}  // namespace qv
