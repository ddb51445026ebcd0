// The map section of a project file: the map counts, the frame values, the
// stored view, the layer names, the point, line and area records, the point
// names and the feature-code table; and the code grid.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/map_model.h"
#include "core/view.h"

namespace qv {

class BinaryWriter;
class ProjectReader;
class TStringGrid;

constexpr size_t kLayerNameRoom = 255;  // characters of a layer name
constexpr size_t kPointNameRoom = 15;   // characters of a point name

// Reads the section of the file version into a fresh model: every count is
// checked against its table's capacity and the bytes left, every name
// length against its room; points are read before lines so that a line's
// bounds come from its vertex points.  The stored view goes to `storedView`.
// Widens map.Extents with every point.  False, with the fault in `in`, for a
// damaged or short section.
bool ReadMapSection(ProjectReader& in, int version, MapModel& map, ViewState& storedView);

// Writes the version-300 section and returns the offset at which it starts.
// The code table entries 0 .. CodeLast are written as they stand.
int32_t WriteMapSection(BinaryWriter& out, const MapModel& map, const ViewState& view);

// Shows the code table in StringGrid8: the data rows are emptied and the grid
// grows to hold every code.
void FillCodeGrid(TStringGrid& g8, const MapModel& map);
// The rows of StringGrid8 up to its last filled row, each as the code entry
// of its own position: a code without description, a description without
// code and an empty row between filled ones are all kept as they stand.
// More rows than the table holds raise Exception; a code or description
// longer than its field is cut on a character boundary and noted in `cuts`.
std::vector<CodeEntry> ReadCodeGrid(const TStringGrid& g8, std::vector<std::string>* cuts = nullptr);

}  // namespace qv
