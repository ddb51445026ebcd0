// Reading back the DXF the program writes: group pairs and SPLINE entities.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace qv::test {

struct DxfPair {
  int code;
  std::string value;
};

// The group pairs of DXF text with "\r\n" line ends (a final line break is
// optional, and entities alone begin with one).
inline std::vector<DxfPair> DxfPairs(const std::string& text) {
  std::vector<std::string> lines;
  // A leading "\r\n" is skipped, so text that opens with a line break, such as the entities alone,
  // still pairs from a code line. rfind with position 0 only tests the prefix.
  size_t pos = text.rfind("\r\n", 0) == 0 ? 2 : 0;
  // Using <= keeps the empty segment after a final "\r\n". For example, "  0\r\nEOF\r\n" gives "
  // 0", "EOF" and "", and the next step drops the "".
  while (pos <= text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  // Dropping the empty last line makes a final line break optional.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::vector<DxfPair> pairs;
  // An odd line left over at the end forms no pair. atoi skips the code's leading spaces, so "  0"
  // reads as 0.
  for (size_t i = 0; i + 1 < lines.size(); i += 2)
    pairs.push_back({std::atoi(lines[i].c_str()), lines[i + 1]});
  return pairs;
}

// The counts are the values declared in groups 72, 73 and 74. The vectors hold the knots and the
// control-point and fit-point coordinates as read, in file order, so a test can check each count
// against its vector. colour records only that a group 62 appeared.
struct Spline {
  std::string handle, layer;
  bool colour = false;
  int knotCount = 0, controlCount = 0, fitCount = 0;
  std::vector<double> knots, cx, cy, cz, fx, fy, fz;
};

inline std::vector<Spline> Splines(const std::string& text) {
  std::vector<Spline> out;
  // s is set to the newest element right after each emplace_back, because growing out may move the
  // earlier splines.
  Spline* s = nullptr;
  for (const auto& p : DxfPairs(text)) {
    // Every group 0 starts an entity. Any entity other than SPLINE clears s, so its groups are
    // skipped until the next SPLINE.
    if (p.code == 0) {
      if (p.value == "SPLINE") {
        out.emplace_back();
        s = &out.back();
      } else {
        s = nullptr;
      }
      continue;
    }
    if (!s) continue;
    // The value is parsed as a number for every pair, but only the knot and coordinate cases use
    // it.
    const double v = std::atof(p.value.c_str());
    switch (p.code) {
      case 5: s->handle = p.value; break;
      case 8: s->layer = p.value; break;
      case 62: s->colour = true; break;
      case 72: s->knotCount = std::atoi(p.value.c_str()); break;
      case 73: s->controlCount = std::atoi(p.value.c_str()); break;
      case 74: s->fitCount = std::atoi(p.value.c_str()); break;
      case 40: s->knots.push_back(v); break;
      case 10: s->cx.push_back(v); break;
      case 20: s->cy.push_back(v); break;
      case 30: s->cz.push_back(v); break;
      case 11: s->fx.push_back(v); break;
      case 21: s->fy.push_back(v); break;
      case 31: s->fz.push_back(v); break;
      default: break;
    }
  }
  return out;
}

}  // namespace qv::test
