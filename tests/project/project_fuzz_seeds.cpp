// Writes the seed corpus of the project-reader fuzz target into a directory:
// the fixtures of every version and a few small generated projects.
#include <cstdio>
#include <fstream>
#include <string>

#include "project_fixtures.h"
#include "support/project_generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  };
  for (int v : {100, 120, 130, 200, 201, 300})
    put(std::to_string(v).append(".qvr"), qv::test::BuildFixture(v).bytes);
  qv::test::ProjectSize s;
  s.stations = 2, s.knownPoints = 3, s.rawRecords = 3, s.roadH = 2, s.points = 6, s.lines = 2;
  s.areas = 1, s.layers = 2, s.names = 2, s.codes = 2, s.crossSections = 1;
  put("generated.qvr", qv::test::GenerateProjectFile(s, 3));
  put("empty.qvr", qv::test::GenerateProjectFile({}, 1));
  return 0;
}
