// A text picture of everything a project holds once opened: every grid's
// cells, the record lists, the road, the map model, the cross sections, the
// list box, the extents and the settings.  Two pictures are equal exactly
// when the two projects are field for field the same.
#pragma once

#include <string>

#include "core/form1.h"

namespace qv::test {

std::string Snapshot(TForm1& form);
// "" for equal pictures, else the first line where they differ.
std::string FirstDifference(const std::string& a, const std::string& b);
// The grid cells of rows 1 .. last as "r:c=text" lines (empty cells left out).
std::string GridText(const TStringGrid& g, int lastRow = -1);

}  // namespace qv::test
