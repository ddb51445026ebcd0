/*
 * Turns an opened form into one long text so that tests can compare two opens with a single string
 * comparison. Snapshot first prints the units, then every grid through GridText, then walks
 * AppState in a fixed order: lists, road, map model, extents, cross sections, and finally the list
 * box items. Each double goes through D and each fixed text field through Field, so a change in a
 * single bit or a trailing byte shows up as a differing line. FirstDifference then reports the
 * first such line.
 */
#include "project_snapshot.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/text.h"

namespace qv::test {

namespace {

// %.17g gives enough significant digits to tell any two distinct doubles apart, so a round trip
// that changes one bit shows; 0.1, for example, prints as 0.10000000000000001.
std::string D(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The brackets keep an empty field or a trailing space visible in the picture; n is the size of
// the fixed field passed to FieldText.
std::string Field(const char* f, size_t n) { return "[" + FieldText(f, n) + "]"; }

}  // namespace

// Lines are numbered from 1. The loop ends with "" only when both pictures run out on the same
// line; if one runs out first, that counts as a difference.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l1, l2;
  for (int line = 1;; ++line) {
    bool g1 = static_cast<bool>(std::getline(x, l1)), g2 = static_cast<bool>(std::getline(y, l2));
    if (!g1 && !g2) return "";
    if (!g1 || !g2 || l1 != l2) return "line " + std::to_string(line) + ": " + l1 + " | " + l2;
  }
}

std::string GridText(const TStringGrid& g, int lastRow) {
  std::ostringstream o;
  // A negative lastRow means every row up to one past RowCount(). Only columns 0 to 11 are read,
  // so a cell in a later column never appears.
  if (lastRow < 0) lastRow = g.RowCount() + 1;
  for (int r = 1; r <= lastRow; ++r)
    for (int c = 0; c < 12; ++c)
      if (!g.Cell(c, r).empty()) o << r << ':' << c << '=' << g.Cell(c, r) << '\n';
  return o.str();
}

std::string Snapshot(TForm1& form) {
  const AppState& s = form.st();
  std::ostringstream o;
  // The three settings are written with nothing between them, so the settings 1, 2 and 1 print as
  // "units 121".
  o << "units " << s.units.AngleUnit << s.units.LengthUnit << s.units.CoordinateOrder << '\n';
  // The grids come in a fixed order. Each one carries its row count, so a grid that grew is caught
  // even when its new rows are empty.
  for (TStringGrid* g : {form.StringGrid9, form.StringGrid1, form.StringGrid2, form.StringGrid3,
                         form.StringGrid4, form.StringGrid7, form.StringGrid5, form.StringGrid6,
                         form.StringGrid8})
    o << g->Name() << " rows " << g->RowCount() << '\n' << GridText(*g);
  const Lists& l = s.lists;
  o << "stations " << l.StationCount << '\n';
  for (const auto& r : l.StationList.items)
    o << Field(r.name, 15) << Field(r.backsightName, 15) << D(r.stationN) << ' ' << D(r.stationE)
      << ' ' << D(r.stationZ) << ' ' << D(r.backsightN) << ' ' << D(r.backsightE) << ' '
      << D(r.backsightAzimuth) << ' ' << D(r.instrumentHeight) << ' ' << r.orientationMode << '\n';
  for (const auto* list : {&l.KnownPointList, &l.StakeoutPointList, &l.StakeoutAngleList})
    for (const auto& r : list->items)
      o << "point " << Field(r.name, 20) << Field(r.code, 10) << D(r.v1) << ' ' << D(r.v2) << ' '
        << D(r.v3) << ' ' << r.station << '\n';
  for (const auto& r : l.ResectionList.items)
    o << "resection " << Field(r.name, 20) << D(r.angle1) << ' ' << D(r.angle2) << ' '
      << D(r.length1) << ' ' << D(r.length2) << ' ' << D(r.north) << ' ' << D(r.east) << ' '
      << D(r.elevation) << ' ' << r.station << '\n';
  for (const auto& r : l.RawRecordList.items)
    o << "raw " << Field(r.name, 20) << Field(r.code, 10) << r.aux1 << ' ' << r.aux2 << ' '
      << D(r.heightValue) << ' ' << D(r.length2) << ' ' << D(r.angle1) << ' ' << D(r.angle2) << ' '
      << D(r.distance) << ' ' << D(r.north) << ' ' << D(r.east) << ' ' << D(r.elevation) << ' '
      << r.station << '\n';
  const TROAD& rd = s.road;
  o << "road " << rd.hCount << ' ' << D(rd.hStart) << ' ' << rd.vCount << ' ' << D(rd.vStart) << '\n';
  // All 256 entries are printed, not just hCount of them, so a value kept above the count must
  // also survive a save.
  for (int i = 0; i < 256; ++i)
    o << D(rd.ipN[i]) << ' ' << D(rd.ipE[i]) << ' ' << D(rd.ipCol3[i]) << ' ' << D(rd.ipCol4[i])
      << ' ' << D(rd.ipCol5[i]) << ' ' << D(rd.vCol1[i]) << ' ' << D(rd.vCol2[i]) << ' '
      << D(rd.vCol3[i]) << '\n';
  const MapModel& m = s.map;
  o << "map " << m.LayerLast << ' ' << m.PointLast << ' ' << m.LineLast << ' ' << m.PolygonLast
    << ' ' << m.TextLast << ' ' << m.NameListLast << ' ' << m.CodeLast << '\n';
  for (double f : m.MapFrameValues) o << D(f) << ' ';
  o << '\n';
  for (int i = 0; i <= m.LayerLast; ++i) o << "layer [" << m.LayerNames[i] << "]\n";
  for (int i = 0; i <= m.PointLast; ++i) {
    const TPOINT& p = m.PointArray[i];
    o << "pt " << p.deleted << ' ' << p.layer << ' ' << p.symbol << ' ' << p.colour << ' ' << p.aux1
      << ' ' << p.aux2 << ' ' << p.nameIndex << ' ' << p.aux3 << ' ' << p.showElevation << ' '
      << D(p.north) << ' ' << D(p.east) << ' ' << D(p.elevation) << ' ' << p.number << ' '
      << p.station << Field(p.text1, 16) << Field(p.text2, 16) << '\n';
  }
  // Each vertex index is written after a space, on the line of its feature.
  auto vertices = [&](const std::vector<int32_t>& v) {
    for (int32_t x : v) o << ' ' << x;
  };
  for (int i = 0; i <= m.LineLast; ++i) {
    const TLINE& x = m.LineArray[i];
    o << "line " << int(x.deleted) << ' ' << x.layer << ' ' << x.symbol << ' ' << x.colour << ' '
      << D(x.width) << ' ' << int(x.aux1) << ' ' << x.count << ' ' << int(x.aux2) << ' '
      << int(x.aux3) << ' ' << x.shape << ' ' << D(x.bounds[0]) << ' ' << D(x.bounds[1]) << ' '
      << D(x.bounds[2]) << ' ' << D(x.bounds[3]);
    vertices(x.vertices);
    o << '\n';
  }
  for (int i = 0; i <= m.PolygonLast; ++i) {
    const TPOLYGON& x = m.PolygonArray[i];
    o << "area " << int(x.deleted) << ' ' << x.layer << ' ' << x.symbol << ' ' << x.fillSymbol
      << ' ' << x.colour << ' ' << D(x.width) << ' ' << int(x.aux1) << ' ' << x.count << ' '
      << int(x.aux2) << ' ' << int(x.aux3) << ' ' << x.shape;
    vertices(x.vertices);
    o << '\n';
  }
  for (int i = 0; i <= m.NameListLast; ++i) o << "name [" << m.NameList16[i] << "]\n";
  for (int i = 0; i <= m.CodeLast; ++i)
    o << "code " << Field(m.CodeTable[i].code, 16) << Field(m.CodeTable[i].description, 16) << '\n';
  o << "extents " << D(m.Extents.minN) << ' ' << D(m.Extents.minE) << ' ' << D(m.Extents.maxN)
    << ' ' << D(m.Extents.maxE) << '\n';
  // Every point slot is printed, including those past last, so values in unused slots are compared
  // too.
  for (const TDMCLASS& c : s.sections.CrossSectionList) {
    o << "section " << Field(c.name, 52) << ' ' << c.last << '\n';
    for (int i = 0; i < kCrossSectionPoints; ++i)
      o << D(c.offset[i]) << ' ' << D(c.elevation[i]) << Field(c.notes[i], 50) << '\n';
  }
  for (const auto& item : form.ListBox1->Items()) o << "item " << item << '\n';
  return o.str();
}

}  // namespace qv::test
