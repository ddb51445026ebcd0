// The map's feature records and the map-section tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class BinaryWriter;
class ProjectReader;

// One map point.
struct TPOINT {
  int32_t deleted = 0;
  int32_t layer = 0;
  int32_t symbol = 3;
  int32_t colour = 0;
  int32_t aux1 = 0;
  int32_t aux2 = 0;
  int32_t nameIndex = -1;
  int32_t aux3 = 0;
  int32_t showElevation = 0;
  double north = 0.0;
  double east = 0.0;
  double elevation = 0.0;
  int32_t number = 0;
  int32_t station = -1;
  char text1[16] = {};
  char text2[16] = {};

  // The project-file record: 64 bytes in versions 100 to 130, 96 in 200 and
  // 201 (with the two texts), 100 in 300 (with the station number).  Fields
  // a version does not carry keep their values.  The writer always writes
  // the version-300 record.
  static size_t RecordSize(int version);
  void ReadRecord(ProjectReader& in, int version);
  void WriteRecord(BinaryWriter& out) const;
};

// One line feature; vertices index PointArray.
struct TLINE {
  uint8_t deleted = 0;
  int32_t layer = 0;
  int32_t symbol = 0;
  int32_t colour = 0;
  double width = 0.0;
  uint8_t aux1 = 0;
  int32_t count = 0;
  uint8_t aux2 = 1;
  uint8_t aux3 = 0;
  std::vector<int32_t> vertices = std::vector<int32_t>(2, 0);
  int32_t shape = 0;  // 0 polyline, 1 smooth curve, 2 arc through the first three vertices
  double bounds[4] = {0, 0, 0, 0};  // min north, min east, max north, max east

  // The record: a 44-byte head and `count` vertex indices.  Reading checks
  // the count against the bytes left and every index against the point
  // array, computes `bounds` from the vertex points and moves no point;
  // false (with the fault recorded in `in`) when the record is damaged.
  static constexpr size_t kHeadSize = 44;
  bool ReadRecord(ProjectReader& in, const std::vector<TPOINT>& points, int index);
  void WriteRecord(BinaryWriter& out) const;
};

// One area feature; vertices index PointArray.
struct TPOLYGON {
  uint8_t deleted = 0;
  int32_t layer = 0;
  int32_t symbol = 0;
  int32_t fillSymbol = 0;
  int32_t colour = 0;
  double width = 0.0;
  uint8_t aux1 = 0;
  int32_t count = 0;
  uint8_t aux2 = 1;
  uint8_t aux3 = 0;
  std::vector<int32_t> vertices;
  int32_t shape = 0;  // 0 polyline, 1 smooth curve, 2 circle through the first three vertices

  // The record: a 48-byte head and `count` vertex indices, checked as a
  // line's are.
  static constexpr size_t kHeadSize = 48;
  bool ReadRecord(ProjectReader& in, int index);
  void WriteRecord(BinaryWriter& out) const;
};

// One text annotation with its own font.
struct TTEXT {
  TTEXT();
  uint8_t deleted = 0;
  int32_t aux1 = 0;
  char faceName[128] = {};
  int32_t colour = 0;
  uint8_t backgroundMode = 1;
  double width = 0.0;
  double height = 20.0;
  double angle = 300.0;
  double angle2 = 300.0;
  int32_t weight = 400;
  uint8_t italic = 0, underline = 0, strikeOut = 0;
  uint8_t charSet = 134;
  uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  char text[516] = {};
  // The annotation's place in metres.
  double north = 0.0, east = 0.0, elevation = 0.0;
};

constexpr int kMaxPoints = 20000;
constexpr int kMaxLines = 10000;
constexpr int kMaxPolygons = 2000;
constexpr int kMaxTexts = 4000;
constexpr int kMaxLayers = 50;
constexpr int kMaxNames = 100;
constexpr int kMaxCodes = 100;

// Minimum and maximum north and east of everything loaded, imported or drawn.
struct MapExtents {
  double minN = 1e10, minE = 1e10, maxN = -1e10, maxE = -1e10;
  void Widen(double n, double e) {
    if (n < minN) minN = n;
    if (n > maxN) maxN = n;
    if (e < minE) minE = e;
    if (e > maxE) maxE = e;
  }
  bool Empty() const { return minN > maxN || minE > maxE; }
};

struct CodeEntry {
  char code[16] = {};
  char description[16] = {};
};

struct MapModel {
  std::vector<TPOINT> PointArray = std::vector<TPOINT>(kMaxPoints);
  std::vector<TLINE> LineArray = std::vector<TLINE>(kMaxLines);
  std::vector<TPOLYGON> PolygonArray = std::vector<TPOLYGON>(kMaxPolygons);
  std::vector<TTEXT> TextArray = std::vector<TTEXT>(kMaxTexts);

  // Last-index counters, -1 when empty.
  int32_t LayerLast = -1, PointLast = -1, LineLast = -1, PolygonLast = -1, TextLast = -1,
          NameListLast = -1, CodeLast = -1;

  std::vector<std::string> LayerNames = std::vector<std::string>(kMaxLayers);  // <= 255 bytes
  std::vector<std::string> NameList16 = std::vector<std::string>(kMaxNames);   // <= 15 bytes
  std::vector<CodeEntry> CodeTable = std::vector<CodeEntry>(kMaxCodes);
  double MapFrameValues[4] = {0, 0, 320, 320};

  MapExtents Extents;

  // The layer name for DXF output: "0" for an empty name or an index outside
  // the table.
  const std::string& DxfLayerName(int32_t layer) const;
  // The point name of a name index, empty for none or an index outside the
  // table.
  std::string PointName(int32_t nameIndex) const;
};

}  // namespace qv
