// Writes the seed corpus of the project-reader fuzz target into a directory:
// the fixtures of every version, a few small generated projects, and one
// whose lines and areas of many symbols share a point far away.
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
  qv::test::ProjectSize g;
  g.points = 40, g.lines = 60, g.areas = 20, g.layers = 2;
  auto far = qv::test::GenerateProject(g, 5);
  // One point of many features, then a bit of its exponent flipped.
  for (int i = 0; i <= far->map.LineLast; ++i) far->map.LineArray[i].vertices[0] = 7;
  for (int i = 0; i <= far->map.PolygonLast; ++i) far->map.PolygonArray[i].vertices[1] = 7;
  qv::test::DamageMostUsedPoint(far->map);
  put("far.qvr", qv::WriteProject(qv::ContentOf(*far)));
  return 0;
}
