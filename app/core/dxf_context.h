// The DXF writing context shared by every entity writer: the line format
// (each line written with a leading "\r\n", group codes right-aligned in
// three characters), the entity handle counter, the layer lookup, the shared
// linetype name, polyline width and output scale; and the CIRCLE and INSERT
// writers that the symbol writers call.
//
// One OutputSink per export buffers the file and remembers a failed write;
// the exporting command reports it when it closes the sink.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace qv {

struct MapModel;
class DxfWriter;

// Appends a real number as "%f" does (six decimals, rounded from the exact
// binary value), or "0.000000" for a value that is not finite.
void AppendDxfReal(std::string& out, double value);

struct DxfContext {
  // The next entity handle; lives as long as the program, so a second
  // export continues where the first stopped.
  int32_t DxfHandleCounter = 6000;
  // Group 6 of the entities that carry a linetype; set by the writer that
  // needs a particular one.
  std::string DxfLinetypeName;
  // Constant width of the next LWPOLYLINE (group 43).
  double DxfPolylineWidth = 0.0;
  // Map scale denominator by which the symbol writers size their entities.
  double DxfOutputScale = 0.0;
  // Decimals of the elevation labels.
  int32_t ElevationDecimals = 1;
};

// A run of entities formatted apart from the file (on another thread, say):
// its bytes, and the places where entity handles go.  The handles are
// numbered only when the piece is appended to the file (DxfWriter::Append),
// so pieces formatted in any order give the bytes of one writer that wrote
// them in sequence.
struct DxfPiece {
  OutputSink bytes;  // never opened: kept in memory
  std::vector<size_t> handleAt;
};

// Appends DXF lines to an output sink.  Numbers are formatted in place with
// std::to_chars: integers as "%d", reals as "%f" (never "nan" or "inf"),
// handles as "%X".
class DxfWriter {
 public:
  // Without a map every layer index is written as layer "0".
  DxfWriter(OutputSink& out, DxfContext& ctx) : out_(out), ctx_(ctx) {}
  DxfWriter(OutputSink& out, DxfContext& ctx, const MapModel& map)
      : out_(out), ctx_(ctx), map_(&map) {}
  // A writer into a piece: its handles are left open (see DxfPiece).
  DxfWriter(DxfPiece& piece, DxfContext& ctx, const MapModel* map)
      : out_(piece.bytes), ctx_(ctx), map_(map), handleAt_(&piece.handleAt) {}
  OutputSink& sink() { return out_; }
  DxfContext& ctx() { return ctx_; }
  const MapModel* map() const { return map_; }
  // Layer names by layer index for group 8 in place of the map's (as the
  // exporting command wrote their records); an index outside them is "0".
  void SetLayerNames(const std::vector<std::string>* names) { layerNames_ = names; }
  const std::vector<std::string>* layerNames() const { return layerNames_; }

  // "\r\n" + the code right-aligned in three characters.
  void Code(int code) {
    std::string& b = out_.Buffer();
    if (code >= 0 && code < 1000) {
      char s[5] = {'\r', '\n', ' ', ' ', ' '};
      s[4] = static_cast<char>('0' + code % 10);
      if (code >= 10) s[3] = static_cast<char>('0' + code / 10 % 10);
      if (code >= 100) s[2] = static_cast<char>('0' + code / 100);
      b.append(s, 5);
      return;
    }
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    b += "\r\n";
    b.append(buf, r.ptr);
  }
  // A code line and a text value line (names and fixed texts unchanged,
  // but a carriage return or line feed, which would end the value and
  // break the file, written as a blank).
  void Str(int code, std::string_view value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    const size_t at = b.size();
    b.append(value);
    if (value.find('\n') != std::string_view::npos || value.find('\r') != std::string_view::npos)
      for (size_t i = at; i < b.size(); ++i)
        if (b[i] == '\r' || b[i] == '\n') b[i] = ' ';
    out_.Commit();
  }
  // A code line and an integer value ("%d").
  void Int(int code, long long value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    b.append(buf, r.ptr);
    out_.Commit();
  }
  // A code line and a real value ("%f": six decimals, never "nan" or "inf").
  void Real(int code, double value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    AppendDxfReal(b, value);
    out_.Commit();
  }
  // Group 5 with the next handle ("%X"), then the counter moves on.
  void Handle() {
    if (!handleAt_) {
      Hex(5, static_cast<uint32_t>(ctx_.DxfHandleCounter++));
      return;
    }
    Code(5);
    std::string& b = out_.Buffer();
    b += "\r\n";
    handleAt_->push_back(b.size());
  }
  void Hex(int code, uint32_t value) {
    Code(code);
    std::string& b = out_.Buffer();
    b += "\r\n";
    AppendHex(b, value);
    out_.Commit();
  }
  // Appends a piece formatted apart, numbering its handles from this
  // writer's counter.
  void Append(const DxfPiece& piece);
  // Whether this writer numbers handles itself (it writes a file, not a
  // piece).
  bool NumbersHandles() const { return handleAt_ == nullptr; }
  // The bytes of a piece with its handles numbered from `first`, as Append
  // would write them, into `into` (replacing what it held).
  static void NumberPiece(const DxfPiece& piece, int32_t first, std::string& into);
  // Group 0 with the entity type and group 5 with its handle; with an owner,
  // group 330 with the fixed owner handle "1F".
  void BeginEntity(std::string_view type, bool owner) {
    Str(0, type);
    Handle();
    if (owner) Str(330, "1F");
  }
  // Group 8: the layer's name, or "0" for an empty name or an index outside
  // the layer table.
  void Layer(int32_t layer);
  // Group 8 with a name given by the writer ("0" when it is empty).
  void LayerName(std::string_view name) { Str(8, name.empty() ? std::string_view("0") : name); }
  // Group 6 with the current DxfLinetypeName ("BYLAYER" while none is set,
  // so a linetype value is never empty).
  void Linetype() {
    Str(6, ctx_.DxfLinetypeName.empty() ? std::string_view("BYLAYER")
                                        : std::string_view(ctx_.DxfLinetypeName));
  }
  // Group 43 with the current DxfPolylineWidth: "%f" above 0.0001, else " 0.0".
  void PolylineWidth() { Width(ctx_.DxfPolylineWidth); }
  void Width(double w) {
    if (w > 0.0001)
      Real(43, w);
    else
      Str(43, " 0.0");
  }
  // Raw bytes (template pieces, a bare line break).
  void Raw(std::string_view bytes) { out_.Write(bytes); }

 private:
  static void AppendHex(std::string& b, uint32_t value) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    for (char* p = buf; p < r.ptr; ++p)
      if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    b.append(buf, r.ptr);
  }
  OutputSink& out_;
  DxfContext& ctx_;
  const MapModel* map_ = nullptr;
  const std::vector<std::string>* layerNames_ = nullptr;
  std::vector<size_t>* handleAt_ = nullptr;
};

// One layer record of the layer table: flags 0, colour 7, linetype
// "CONTINUOUS"; its handle from the counter.
void WriteDxfLayerRecord(DxfWriter& w, std::string_view name);

// One CIRCLE inscribed in the box (x1, y1)-(x2, y2): centre at the box's
// centre, radius half its width, elevation z; carries the current
// DxfLinetypeName.  Returns 0.
int32_t WriteDxfCircle(DxfWriter& w, int32_t layer, int32_t colour, double x1, double y1,
                       double x2, double y2, double z);
// One INSERT of the named block at (x, y, z), the same scale on all three
// axes, rotation in degrees.  Returns 0.
int32_t WriteDxfInsert(DxfWriter& w, int32_t layer, int32_t colour, std::string_view block,
                       double x, double y, double z, double scale, double rotation);

}  // namespace qv
