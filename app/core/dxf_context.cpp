/*
 * Formats DXF values and fixed records for DxfWriter. AppendDxfReal prints reals through an
 * integer fast path or AppendFixed. Append and NumberPiece fill the open handle marks of a piece
 * formatted apart. Layer resolves group 8, and the record writers emit fixed group sequences whose
 * handle comes from the counter or stays open in a piece.
 */
#include "core/dxf_context.h"

#include <cmath>

#include "core/map_model.h"

namespace qv {

void AppendDxfReal(std::string& out, double value) {
  // Most coordinates are well below 1e8: scale by 1e6, round to an integer
  // and place the point.  fma gives the exact remainder of the scaling, so
  // the rounding is decided on the exact value; a value within a hair of a
  // tie, or a large one, takes the general path.
  const double a = std::fabs(value);
  // NaN and the infinities fail this test and go to AppendFixed.
  if (a < 1e8) {
    const double p = a * 1e6;
    const double err = std::fma(a, 1e6, -p);  // a * 1e6 == p + err exactly
    const double r = std::nearbyint(p);
    const double d = (p - r) + err;
    // d is the exact distance of a*1e6 from the integer r. At 0.4999 or more the value is too
    // close to a tie to trust nearbyint, so it also goes to AppendFixed.
    if (std::fabs(d) < 0.4999) {
      uint64_t n = static_cast<uint64_t>(r);
      char buf[32];
      char* e = buf + sizeof buf;
      char* s = e;
      // For 1.25, n is 1250000: the six decimals give "250000", then "." and "1" give "1.250000".
      // At most 15 digits, a point and a sign fit in the buffer.
      for (int i = 0; i < 6; ++i) {
        *--s = static_cast<char>('0' + n % 10);
        n /= 10;
      }
      *--s = '.';
      do {
        *--s = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n);
      // The sign is taken from value, not a, so -0.0 prints as "-0.000000".
      if (std::signbit(value)) *--s = '-';
      out.append(s, e);
      return;
    }
  }
  AppendFixed(out, value, 6);
}

// Copies the piece in runs between its marks. A piece writer records each mark as an open handle;
// otherwise the next counter value goes there in hex.
void DxfWriter::Append(const DxfPiece& piece) {
  const std::string_view all(piece.bytes.Buffer());
  size_t at = 0;
  for (size_t mark : piece.handleAt) {
    out_.Write(all.substr(at, mark - at));
    if (handleAt_)
      handleAt_->push_back(out_.Buffer().size());
    else
      AppendHex(out_.Buffer(), static_cast<uint32_t>(ctx_.DxfHandleCounter++));
    at = mark;
  }
  out_.Write(all.substr(at));
  out_.Commit();
}

void DxfWriter::NumberPiece(const DxfPiece& piece, int32_t first, std::string& into) {
  const std::string_view all(piece.bytes.Buffer());
  into.clear();
  // Eight hex digits cover any uint32_t. Marks {10, 40} with first 6000 give bytes 0-9, "1770",
  // bytes 10-39, "1771", then the rest.
  into.reserve(all.size() + 8 * piece.handleAt.size());
  size_t at = 0;
  for (size_t mark : piece.handleAt) {
    into.append(all.substr(at, mark - at));
    AppendHex(into, static_cast<uint32_t>(first++));
    at = mark;
  }
  into.append(all.substr(at));
}

void DxfWriter::Layer(int32_t layer) {
  if (layerNames_) {
    // SetLayerNames' list takes precedence over the map; a negative index is rejected before the
    // size cast.
    const bool inside = layer >= 0 && static_cast<size_t>(layer) < layerNames_->size();
    Str(8, inside ? std::string_view((*layerNames_)[layer]) : std::string_view("0"));
  } else if (map_)
    Str(8, map_->DxfLayerName(layer));
  else
    Str(8, "0");
}

void WriteDxfLayerRecord(DxfWriter& w, std::string_view name) {
  w.Str(0, "LAYER");
  w.Handle();
  w.Str(100, "AcDbSymbolTableRecord");
  w.Str(100, "AcDbLayerTableRecord");
  w.Str(2, name);
  w.Str(70, "     0");
  w.Str(62, "     7");
  w.Str(6, "CONTINUOUS");
}

int32_t WriteDxfCircle(DxfWriter& w, int32_t layer, int32_t colour, double x1, double y1,
                       double x2, double y2, double z) {
  w.BeginEntity("CIRCLE", true);
  w.Str(100, "AcDbEntity");
  w.Layer(layer);
  w.Int(62, colour);
  w.Linetype();
  w.Str(100, "AcDbCircle");
  w.Real(10, (x1 + x2) * 0.5);
  w.Real(20, (y1 + y2) * 0.5);
  w.Real(30, z);
  // Only the box width sets the radius: (0,0)-(4,2) gives centre (2,1) and radius 2, and the
  // height is not used.
  w.Real(40, std::fabs(x2 - x1) * 0.5);
  return 0;
}

int32_t WriteDxfInsert(DxfWriter& w, int32_t layer, int32_t colour, std::string_view block,
                       double x, double y, double z, double scale, double rotation) {
  w.BeginEntity("INSERT", false);
  w.Str(100, "AcDbEntity");
  w.Layer(layer);
  w.Int(62, colour);
  w.Str(100, "AcDbBlockReference");
  w.Str(2, block);
  w.Real(10, x);
  w.Real(20, y);
  w.Real(30, z);
  w.Real(41, scale);
  w.Real(42, scale);
  w.Real(43, scale);
  w.Real(50, rotation);
  return 0;
}

}  // namespace qv
