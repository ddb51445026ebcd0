/*
 * Writes the whole map model as text: a counts line, the layer names, then a record for each
 * point, line, area and text, with vertex lines after each line and area and two text lines after
 * each text. Record builds one comma-separated line per temporary object and ends it when that
 * object is destroyed. ToTextClick asks for a file name, builds the whole dump in memory, then
 * replaces the file with it.
 */
#include "exchange/drawing_dump.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/dxf_context.h"
#include "core/form1.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "exchange/drawing_export.h"
#include "platform/files.h"
#include "platform/text.h"

namespace qv {

namespace {

const char* const kErrorCaption = "错误信息";

// One record line: fields separated by commas, ended by "\r\n".
class Record {
 public:
  explicit Record(std::string& out) : out_(out) {}
  // Ends the line when the temporary dies at the end of the full expression, so each
  // `Record(out).Int(...)...` chain yields exactly one line.
  ~Record() { out_ += "\r\n"; }
  Record& Int(long long v) {
    Sep();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    return *this;
  }
  Record& Real(double v) {  // "%f", which shows a value that is not a number as such
    Sep();
    if (const char* text = NoNumberText(v))
      out_ += text;
    else
      AppendDxfReal(out_, v);
    return *this;
  }

 private:
  void Sep() {
    // The first field gets no comma; each later one is preceded by one.
    if (any_) out_ += ',';
    any_ = true;
  }
  std::string& out_;
  bool any_ = false;
};

// A text on one line: CR and LF replaced by the given characters.
void AppendOneLine(std::string& out, std::string_view text, char cr, char lf) {
  // Only the newly appended text is scanned, so the "\r\n" endings already in out stay intact.
  const size_t at = out.size();
  out.append(text);
  for (size_t i = at; i < out.size(); ++i) {
    if (out[i] == '\r') out[i] = cr;
    else if (out[i] == '\n') out[i] = lf;
  }
  out += "\r\n";
}

// A symbol's code number, -1 for an index outside the table.
int32_t Code(const int32_t (&codes)[SymbolTables::kRows], int32_t row) {
  // Row -1 or row kRows gives -1 rather than reading outside the table.
  return row >= 0 && row < SymbolTables::kRows ? codes[row] : -1;
}

// The vertex lines of a line or area: north, east and elevation of each
// vertex's point, zeros for an index outside the point array.
void AppendVertices(std::string& out, const MapModel& map, const std::vector<int32_t>& vertices,
                    int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    // A vertex position past the end of the vertex list is treated like a bad index, so exactly
    // count vertex lines follow the record and match its count field.
    const int32_t v = static_cast<size_t>(k) < vertices.size() ? vertices[k] : -1;
    if (v >= 0 && static_cast<size_t>(v) < map.PointArray.size()) {
      const TPOINT& p = map.PointArray[v];
      Record(out).Real(p.north).Real(p.east).Real(p.elevation);
    } else {
      Record(out).Real(0).Real(0).Real(0);
    }
  }
}

}  // namespace

void AppendDrawingDump(std::string& out, const MapModel& m, const SymbolTables& symbols,
                       const std::function<void()>& perRecord) {
  Record(out).Int(m.LayerLast).Int(m.PointLast).Int(m.LineLast).Int(m.PolygonLast).Int(m.TextLast);
  // With LayerLast at -1 no names are written; LastIndexOf also stops the loop at the array's end.
  for (int64_t i = 0; i <= LastIndexOf(m.LayerLast, m.LayerNames.size()); ++i)
    AppendOneLine(out, m.LayerNames[i], ' ', ' ');
  for (int64_t i = 0; i <= LastIndexOf(m.PointLast, m.PointArray.size()); ++i) {
    // perRecord runs before the record, and also for lines that are skipped below.
    if (perRecord) perRecord();
    const TPOINT& p = m.PointArray[i];
    Record(out)
        .Int(p.deleted).Int(p.layer).Int(Code(symbols.PointSymbolCodes, p.symbol)).Int(p.colour)
        .Int(p.aux1).Int(p.aux2).Int(p.nameIndex).Int(p.aux3).Int(p.showElevation)
        .Real(p.north).Real(p.east).Real(p.elevation);
  }
  for (int64_t i = 0; i <= LastIndexOf(m.LineLast, m.LineArray.size()); ++i) {
    if (perRecord) perRecord();
    const TLINE& l = m.LineArray[i];
    // A line with a negative count writes no record and no vertices. An area is always written,
    // and a negative count gives it no vertex lines.
    if (l.count < 0) continue;
    Record(out)
        .Int(l.deleted).Int(l.layer).Int(Code(symbols.LineSymbolCodes, l.symbol)).Int(l.colour)
        .Real(l.width).Int(l.aux1).Int(l.count).Int(l.aux2).Int(l.aux3).Int(l.shape);
    AppendVertices(out, m, l.vertices, l.count);
  }
  for (int64_t i = 0; i <= LastIndexOf(m.PolygonLast, m.PolygonArray.size()); ++i) {
    if (perRecord) perRecord();
    const TPOLYGON& a = m.PolygonArray[i];
    Record(out)
        .Int(a.deleted).Int(a.layer).Int(Code(symbols.LineSymbolCodes, a.symbol))
        .Int(Code(symbols.PointSymbolCodes, a.fillSymbol)).Int(a.colour).Real(a.width)
        .Int(a.aux1).Int(a.count).Int(a.aux2).Int(a.aux3).Int(a.shape);
    AppendVertices(out, m, a.vertices, a.count);
  }
  for (int64_t i = 0; i <= LastIndexOf(m.TextLast, m.TextArray.size()); ++i) {
    if (perRecord) perRecord();
    const TTEXT& t = m.TextArray[i];
    Record(out)
        .Int(t.aux1).Real(t.height).Real(t.angle).Int(t.italic).Int(t.underline)
        .Int(t.strikeOut).Real(t.north).Real(t.east).Real(t.elevation);
    AppendOneLine(out, FieldText(t.faceName, sizeof t.faceName), ' ', ' ');
    AppendOneLine(out, FieldText(t.text, sizeof t.text), '\\', 'P');
  }
}

void TForm1::ToTextClick() {
  SaveDialog1->Filter = kDrawingDumpFilter;
  SaveDialog1->FileName = kDrawingDumpName;
  SaveDialog1->FilterIndex = 1;
  if (!host().ExecuteSave(*SaveDialog1)) return;
  const std::string path = SaveDialog1->FileName;
  std::string text;
  // The dump is built fully in memory before the file is touched; ProcessMessages keeps the window
  // serving its messages meanwhile.
  AppendDrawingDump(text, st().map, st().symbols, [this] { ProcessMessages(); });
  // No backup: the file is replaced only by a complete one.
  if (const WriteResult r = ReplaceFile(path, text); !r)
    host().MessageBox(WriteFailureMessage(path, r), kErrorCaption);
}

}  // namespace qv
