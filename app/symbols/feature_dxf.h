// The DXF writing of the map's features by their symbols, called by the
// drawing's DXF export for every point, then every line, then every area, in
// index order.  Each writes the entities of one record through w (whose
// context holds the output scale, the elevation decimals, the handle counter
// and the shared linetype and width, and whose map holds the vertex points
// and the layer names) and returns whether it wrote anything; a deleted
// record writes nothing.  Writing never changes the record.
#pragma once

namespace qv {

class DxfWriter;
struct SymbolTables;
struct TPOINT;
struct TLINE;
struct TPOLYGON;

// What the symbol writers read of the settings page and the symbol tables.
struct SymbolDxfOptions {
  const SymbolTables* tables = nullptr;  // code numbers of the point and line symbols
  bool allElevations = false;            // "转出所有高程"
  bool splineToPolyline = false;         // "SPLINE->PLINE"
};

bool WriteMapPointDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOINT& point);
bool WriteMapLineDxf(DxfWriter& w, const SymbolDxfOptions& options, const TLINE& line);
bool WriteMapPolygonDxf(DxfWriter& w, const SymbolDxfOptions& options, const TPOLYGON& polygon);

}  // namespace qv
