// One point of every point symbol written through the program's writers
// into the template pieces, judged by ezdxf and ogrinfo; and the pieces'
// blocks against the pictogram table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "core/dxf_context.h"
#include "core/symbol_tables.h"
#include "dxf_pairs.h"
#include "every_point_symbol.h"
#include "exchange/drawing_export.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "symbols/dxf_entities.h"
#include "symbols/feature_dxf.h"
#include "symbols/pictograms.h"

namespace qv::test {
namespace {

std::string Piece(const char* name) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, name), bytes)) << name;
  return bytes;
}

// Every error or fix of ezdxf is a problem, and so is an INSERT of a block
// that the pieces do not define; a block's entities are counted.
const std::string kCheckScript = std::string(kEzdxfAuditScript) + R"(blocks = {b.name: len(b) for b in doc.blocks}
for e in msp:
    if e.dxftype() == 'INSERT' and e.dxf.name not in blocks:
        print('UNDEFINED-BLOCK', e.dxf.name)
print('inserts', len(msp.query('INSERT')))
print('block-1005', blocks.get('1005'))
)";

// The file of every point symbol; with QV_PICTURES set it is kept there as
// "point_symbols.dxf" for the renderers.
TEST(PointSymbolsDxf, EveryPointSymbolReadsCleanly) {
  TempDir dir;
  MapModel map;
  AddEveryPointSymbol(map);
  SymbolTables tables;
  ASSERT_EQ(ParseSymbolTable(Piece("b01.lib"), tables.PointSymbolCodes, tables.PointLibNames), 187);
  SymbolDxfOptions options;
  options.tables = &tables;
  OutputSink sink;
  DxfContext ctx;
  ctx.DxfOutputScale = 1000;
  DxfWriter w(sink, ctx, map);
  const std::string pieces[3] = {Piece("a01.lib"), Piece("a02.lib"), Piece("a03.lib")};
  WriteDrawingDxf(w, pieces, map, options, DrawingExtras{}, [] {});
  const std::string file = dir.Write("point_symbols.dxf", sink.Buffer());
  if (const char* keep = std::getenv("QV_PICTURES")) {
    ASSERT_TRUE(ReplaceFile(PathJoin(keep, "point_symbols.dxf"), sink.Buffer()).ok());
    // The symbols alone, to hold against the map view.
    OutputSink symbols;
    DxfWriter s(symbols, ctx, map);
    s.Raw(pieces[0]);
    WriteDrawingLayerRecords(s, DxfLayerNames(map), true);
    s.Raw("\r\n");
    s.Raw(pieces[1]);
    for (int i = 0; i <= map.PointLast; ++i) {
      const TPOINT& p = map.PointArray[i];
      WriteDxfPointSymbol(s, tables, p.layer, 0, p.north, p.east, p.elevation, p.symbol);
    }
    s.Raw("\r\n");
    s.Raw(pieces[2]);
    ASSERT_TRUE(ReplaceFile(PathJoin(keep, "point_symbol_blocks.dxf"), symbols.Buffer()).ok());
  }

  std::string out;
  EXPECT_EQ(RunTool("/usr/bin/python3 " + dir.Write("check.py", kCheckScript) + " " + file, out), 0)
      << out.substr(0, 3000);
  for (const char* bad : {"ERROR", "FIX", "UNDEFINED", "Traceback"})
    EXPECT_EQ(out.find(bad), std::string::npos) << out.substr(0, 3000);
  EXPECT_NE(out.find("inserts 186\n"), std::string::npos) << out;  // all but row 0's circle
  EXPECT_NE(out.find("block-1005 2\n"), std::string::npos) << out;  // two squares

  std::string info;
  EXPECT_EQ(RunTool("ogrinfo -ro -al -so " + file, info), 0) << info.substr(0, 2000);
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info.substr(0, 2000);
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info.substr(0, 2000);
}

// Each block of a coded row holds as many entities as its pictogram has
// figures, with a fill for each black shape.
TEST(PointSymbolsDxf, BlocksFollowThePictograms) {
  SymbolTables tables;
  ParseSymbolTable(Piece("b01.lib"), tables.PointSymbolCodes, tables.PointLibNames);
  std::map<std::string, std::vector<std::string>> blocks;
  std::string kind, block;
  for (const DxfPair& p : DxfPairs(Piece("a02.lib"))) {
    if (p.code == 0) {
      kind = p.value;
      if (kind == "ENDBLK") block.clear();
      if (!block.empty() && kind != "BLOCK") blocks[block].push_back(kind);
    }
    if (p.code == 2 && kind == "BLOCK") block = p.value;
  }
  for (int row = 0; row < kPictogramCount; ++row) {
    const auto figures = PictogramFigures(row);
    const auto& entities = blocks[std::to_string(tables.PointSymbolCodes[row])];
    if (figures.empty()) {
      EXPECT_EQ(entities, std::vector<std::string>{"POINT"}) << row;
      continue;
    }
    ASSERT_EQ(entities.size(), figures.size()) << row;
    for (size_t i = 0; i < figures.size(); ++i) {
      const char* expected = "LWPOLYLINE";
      switch (figures[i].kind) {
        case PictogramFigure::kFill:
        case PictogramFigure::kFillEllipse: expected = "HATCH"; break;
        case PictogramFigure::kEllipse:
          expected = figures[i].xy[2] == figures[i].xy[3] ? "CIRCLE" : "ELLIPSE";
          break;
        case PictogramFigure::kText: expected = "TEXT"; break;
        default: break;
      }
      EXPECT_EQ(entities[i], expected) << row << " figure " << i;
    }
  }
  EXPECT_EQ(blocks["0"], std::vector<std::string>{"POINT"});
}

}  // namespace
}  // namespace qv::test
