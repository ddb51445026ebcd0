// DXF lines as the writers put them in the file: each with a leading "\r\n".
#pragma once

#include <string>
#include <vector>

namespace qv::test {

inline std::string DxfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\r\n" + l;
  return s;
}

}  // namespace qv::test
