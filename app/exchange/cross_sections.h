// The cross-section page: one section in the chart and the memo, and the
// exports of every section as a text file and as a DXF file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/road.h"

namespace qv {

// The first handle of every section DXF export (EA60).
constexpr unsigned kSectionFirstHandle = 60000;

// Index of a section's last point, bounded to its storage (-1 when empty).
int SectionLast(const TDMCLASS& s);
std::string SectionName(const TDMCLASS& s);
std::string SectionNote(const TDMCLASS& s, int j);

// The memo and text-file line of point j: offset and elevation with three
// decimals (a value that is not a number as "nan", "inf" or "-inf"), each
// followed by three blanks, then the note.
std::string SectionTextLine(const TDMCLASS& s, int j);
// The lines of the section's DXF file: one POLYLINE of the points with
// x = scaleX * 0.001 * offset and y = scaleY * 0.001 * elevation.  handle is
// the next handle to give; it is advanced past the ones used.
std::vector<std::string> SectionDxfLines(const TDMCLASS& s, double scaleX, double scaleY,
                                         unsigned& handle);

// The file name (native bytes) a section name (GBK) gets in an export
// directory: no directory parts, separators or characters a file name may
// not hold; an empty name becomes "断面<number>" (number from 1).
std::string SafeSectionFileName(std::string_view name, int number);
// The file names of every section of one export, each made safe and made
// unique within the export by a suffix "(2)", "(3)", ... (letter case does
// not tell names apart).
std::vector<std::string> SectionFileNames(const std::vector<std::string>& names,
                                          std::string_view extension);

}  // namespace qv
