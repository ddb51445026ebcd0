// Synthetic projects of any size up to the capacities, for tests and
// benchmarks: deterministic data from a seed, written by the program's own
// project writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/project_file.h"

namespace qv::test {

struct ProjectSize {
  // List tables (any number of records).
  int stations = 0, knownPoints = 0, stakeoutPoints = 0, stakeoutAngles = 0, resections = 0,
      rawRecords = 0;
  // Road elements (at most 255 each).
  int roadH = 0, roadV = 0;
  // Map tables (at most 20000 points, 10000 lines, 2000 areas, 4000 texts,
  // 50 layers, 100 names, 100 codes).
  int points = 0, lines = 0, areas = 0, texts = 0, layers = 0, names = 0, codes = 0;
  int verticesPerLine = 4, verticesPerArea = 6;
  int crossSections = 0;

  // Every map table full, with `listRecords` records in each list table,
  // a full road and `sections` cross sections.
  static ProjectSize FullCapacity(int listRecords = 1000, int sections = 20);
};

// The project as data; coordinates have whole millimetres, decimal angles
// whole degrees and raw-record angles whole seconds, so that the grids show
// them exactly.  Sizes beyond a
// capacity are cut to it.
std::unique_ptr<ProjectData> GenerateProject(const ProjectSize& size, uint32_t seed = 1);
// The same project as the bytes of a version-300 file.
std::string GenerateProjectFile(const ProjectSize& size, uint32_t seed = 1);

// Damages the map as one flipped bit of a file would: the north of the
// point most lines and areas use gets the lowest flip of a bit of its
// exponent that takes it beyond 1e17 metres.  Returns the point's index
// (-1 for a map without points).
int32_t DamageMostUsedPoint(MapModel& map);

// Whether a line's or an area's vertices use point k.
bool UsesPoint(const TLINE& line, int32_t k);
bool UsesPoint(const TPOLYGON& area, int32_t k);

}  // namespace qv::test
