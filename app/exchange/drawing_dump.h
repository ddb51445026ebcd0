// The drawing's text dump ("转成文本"): the whole map model as text, one
// comma-separated record per line.
#pragma once

#include <functional>
#include <string>

namespace qv {

struct MapModel;
struct SymbolTables;

constexpr char kDrawingDumpFilter[] = "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*";
constexpr char kDrawingDumpName[] = "QAVIR6.txt";

// Appends the dump: the counts line, the layer names, then every point, line
// with its vertex lines, area with its vertex lines and text (its numbers,
// its face name, its text), each line ended by "\r\n".  Symbols are written
// by their code numbers (-1 for an index outside the table), numbers as "%f"
// ("nan", "inf" and "-inf" for values that are not numbers), a vertex index
// outside the point array as three zeros, and a CR or LF inside a text as
// "\" and "P" (inside a name as a blank), so every record keeps its line.
// perRecord runs before each point, line, area and text record.
void AppendDrawingDump(std::string& out, const MapModel& map, const SymbolTables& symbols,
                       const std::function<void()>& perRecord);

}  // namespace qv
