// Prints the geometry of the point symbols for the generator of the DXF
// template pieces (scripts/make_dxf_templates.py), from the same table the
// screen draws from, so the CAD drawing looks like the map view.
//
// One line per figure, in block units (kBlockUnitsPerPixel per screen
// pixel, y upwards), numbers with six decimals:
//   block ROW                      the figures of point-symbol row ROW follow
//   path X Y X Y ...               an open polyline
//   closed X Y X Y ...             a closed polyline
//   fill X Y X Y ...               a filled polygon
//   ellipse CX CY RX RY            an ellipse's outline
//   fillellipse CX CY RX RY        a filled ellipse
//   text X Y HEIGHT HEX            a text (GBK bytes in hex) below and right of (X, Y)
// and then one line per line-symbol row, its linetype's pattern at
// linetype scale 1 (symbols/line_linetypes.h):
//   linetype ROW ENTITY E E ...    ENTITY 1 when the row writes one entity with
//                                  its linetype; E dash (> 0), gap (< 0), dot (0)
#include <cstdio>
#include <string>

#include "symbols/line_feature.h"
#include "symbols/line_linetypes.h"
#include "symbols/pictograms.h"

int main() {
  using qv::PictogramFigure;
  const double k = qv::kBlockUnitsPerPixel;
  std::printf("# block units per pixel %.6f\n", k);
  for (int row = 0; row < qv::kPictogramCount; ++row) {
    std::printf("block %d\n", row);
    for (const PictogramFigure& f : qv::PictogramFigures(row)) {
      static const char* const kNames[] = {"path", "closed", "fill", "ellipse", "fillellipse", "text"};
      std::string line = kNames[f.kind];
      char buf[64];
      auto number = [&](double v) {
        std::snprintf(buf, sizeof buf, " %.6f", v + 0.0);  // no "-0.000000"
        line += buf;
      };
      const bool radii = f.kind == PictogramFigure::kEllipse || f.kind == PictogramFigure::kFillEllipse;
      for (size_t i = 0; i < f.xy.size(); ++i) {
        const bool isY = i % 2 == 1 && !(radii && i >= 2) && !(f.kind == PictogramFigure::kText && i >= 2);
        number(isY ? -f.xy[i] * k : f.xy[i] * k);
      }
      if (f.kind == PictogramFigure::kText) {
        line += ' ';
        for (unsigned char c : f.text) {
          std::snprintf(buf, sizeof buf, "%02X", c);
          line += buf;
        }
      }
      std::printf("%s\n", line.c_str());
    }
  }
  for (int row = 0; row < qv::kLineRowCount; ++row) {
    const qv::LinetypePattern p = qv::LineRowLinetype(row);
    std::printf("linetype %d %d", row, p.entity ? 1 : 0);
    for (double e : p.elements) std::printf(" %.6f", e + 0.0);
    std::printf("\n");
  }
  return std::ferror(stdout) ? 1 : 0;
}
