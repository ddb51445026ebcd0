// The DXF template pieces, and contour files judged by independent readers
// (ezdxf through /usr/bin/python3, and ogrinfo).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/contours.h"
#include "core/form1.h"
#include "core/symbol_tables.h"
#include "platform/files.h"
#include "platform/text.h"
#include "dxf_pairs.h"
#include "support/test_support.h"
#include "tin_test_util.h"

namespace qv {
namespace {

using test::DxfPair;
using test::DxfPairs;
using test::RunTool;
using test::TempDir;

// A file that fails to read only marks the test as failed, naming the file, and the test goes on
// with whatever was read.
std::string Piece(const char* name) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(PathJoin(QV_DATA_DIR, name), bytes)) << name;
  return bytes;
}

// ezdxf recovers and audits the file; every error or fix is a problem.
const std::string kAuditScript = std::string(test::kEzdxfAuditScript) + R"(contour = '\u7b49\u9ad8\u7ebf'
print('splines', len(msp.query('SPLINE')))
print('on-contour-layer', len(msp.query('SPLINE[layer=="%s"]' % contour)))
print('layers', ' '.join(sorted(l.dxf.name for l in doc.layers if l.dxf.name.isascii())))
)";

// The script is written into the temporary directory and run on the file. A nonzero exit, or
// "ERROR", "FIX" or "Traceback" anywhere in the output, fails the test. The output is returned so
// callers can check the printed counts.
std::string Audit(const TempDir& dir, const std::string& file) {
  const std::string script = dir.Write("audit.py", kAuditScript);
  std::string out;
  EXPECT_EQ(RunTool("/usr/bin/python3 " + script + " " + file, out), 0) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("FIX"), std::string::npos) << out;
  EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
  return out;
}

TEST(TemplatePieces, FrameTheLayerRecordsAndTheEntities) {
  const std::string a01 = Piece("a01.lib"), a02 = Piece("a02.lib"), a03 = Piece("a03.lib");
  // a01 ends inside the open layer table without a final line break; a02
  // and a03 begin at the start of a line; a02 ends after opening the
  // entities section without a line break; a03 ends the file.
  EXPECT_EQ(a01.rfind("\r\n  0\r\nTABLE\r\n  2\r\nLAYER\r\n"), a01.rfind("\r\n  0\r\n"));
  // With no final line break in a01, callers must put "\r\n" between it and a02.
  EXPECT_NE(a01.back(), '\n');
  // rfind at position 0 tests only the prefix.
  EXPECT_EQ(a02.rfind("  0\r\nENDTAB\r\n", 0), 0u);
  EXPECT_TRUE(a02.ends_with("\r\n  0\r\nSECTION\r\n  2\r\nENTITIES"));
  EXPECT_EQ(a03.rfind("  0\r\nENDSEC\r\n", 0), 0u);
  EXPECT_TRUE(a03.ends_with("\r\n  0\r\nEOF\r\n"));
  // Each line feed must follow a carriage return, so every line end in the pieces is "\r\n".
  for (const std::string* piece : {&a01, &a02, &a03})
    for (size_t i = 0; i < piece->size(); ++i)
      if ((*piece)[i] == '\n') {
        ASSERT_EQ((*piece)[i - 1], '\r');
      }
}

TEST(TemplatePieces, HandlesStayBelowTheProgramsAndTheSeedAboveThem) {
  // The pieces are joined with "\r\n", because a01 and a02 end without a line break and a02 and
  // a03 begin at a line start.
  const std::string whole = Piece("a01.lib") + "\r\n" + Piece("a02.lib") + "\r\n" + Piece("a03.lib");
  const auto pairs = DxfPairs(whole);
  std::set<unsigned long> handles;
  std::string seed, kind, name;
  std::map<std::string, std::string> blockRecords;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const DxfPair& p = pairs[i];
    // kind holds the type of the latest group 0. It stays "SECTION" through the header, so code-5
    // values among the header variables are not taken as handles.
    if (p.code == 0) kind = p.value;
    // A header variable's value is the pair right after its code-9 name.
    if (p.code == 9 && p.value == "$HANDSEED") seed = pairs[i + 1].value;
    if ((p.code == 5 || p.code == 105) && kind != "SECTION") {
      const unsigned long h = std::stoul(p.value, nullptr, 16);
      // 0x1770 is 6000. Every handle in the pieces must be below it and appear only once.
      EXPECT_LT(h, 0x1770u) << kind;
      EXPECT_TRUE(handles.insert(h).second) << "handle " << p.value << " twice";
      if (kind == "BLOCK_RECORD") {
        // A block record's name is the first group 2 after its handle.
        size_t j = i;
        while (pairs[j].code != 2) ++j;
        blockRecords[pairs[j].value] = p.value;
      }
    }
  }
  // The seed must be above 0x7FFFFFFF.
  EXPECT_GT(std::stoull(seed, nullptr, 16), 0x7FFFFFFFull);
  EXPECT_EQ(blockRecords["*Model_Space"], "1F");
  // Every reference names a handle of the pieces.
  for (const DxfPair& p : pairs)
    if ((p.code == 330 || p.code == 340 || p.code == 350) && p.value != "0") {
      // Each nonzero owner or pointer reference in codes 330, 340 and 350 must name a handle
      // collected above.
      EXPECT_TRUE(handles.count(std::stoul(p.value, nullptr, 16))) << p.code << " " << p.value;
    }
}

TEST(TemplatePieces, DefineEveryBlockAndLinetypeTheWritersName) {
  // a03 is left out because it begins at ENDSEC and holds no blocks or linetypes.
  const std::string whole = Piece("a01.lib") + "\r\n" + Piece("a02.lib");
  std::set<std::string> blocks, linetypes;
  std::string kind;
  for (const DxfPair& p : DxfPairs(whole)) {
    if (p.code == 0) kind = p.value;
    if (p.code == 2 && kind == "BLOCK") blocks.insert(p.value);
    if (p.code == 2 && kind == "LTYPE") linetypes.insert(p.value);
  }
  SymbolTables tables;
  // Each table parse returns its row count and fills the code and name arrays.
  const int points = ParseSymbolTable(Piece("b01.lib"), tables.PointSymbolCodes, tables.PointLibNames);
  const int lines = ParseSymbolTable(Piece("b02.lib"), tables.LineSymbolCodes, tables.LineLibNames);
  EXPECT_EQ(points, SymbolTables::kPointSymbolCount);
  EXPECT_EQ(lines, SymbolTables::kLineSymbolCount);
  // Rows past the end of a table read as code 0.
  for (int r = 0; r < SymbolTables::kRows; ++r)
    EXPECT_TRUE(blocks.count(std::to_string(tables.PointSymbolCodes[r]))) << "point row " << r;
  // Unlike the point rows, line rows with code 0 are skipped.
  for (int r = 0; r < SymbolTables::kRows; ++r)
    if (tables.LineSymbolCodes[r] != 0) {
      EXPECT_TRUE(linetypes.count(std::to_string(tables.LineSymbolCodes[r]))) << "line row " << r;
    }
  // The road's linetype and the layers' CONTINUOUS (names match without case).
  EXPECT_TRUE(linetypes.count("1"));
  // "Continuous" is looked up in the case used by the pieces.
  EXPECT_TRUE(linetypes.count("Continuous"));
}

TEST(TemplatePieces, TheGeneratorReproducesThem) {
  std::string out;
  // --check makes the generator compare its output with the pieces, and the exit code must be 0.
  EXPECT_EQ(RunTool("/usr/bin/python3 " QV_SOURCE_DIR "/scripts/make_dxf_templates.py --check"
                    " --symbols " QV_SYMBOL_GEOMETRY, out),
            0)
      << out;
}

TEST(DxfReaders, ThePiecesAloneMakeAValidFile) {
  TempDir dir;
  const std::string file =
      dir.Write("pieces.dxf", Piece("a01.lib") + "\r\n" + Piece("a02.lib") + "\r\n" + Piece("a03.lib"));
  const std::string out = Audit(dir, file);
  // A file built from the pieces alone must audit cleanly and hold no splines.
  EXPECT_NE(out.find("splines 0"), std::string::npos) << out;
}

// About 2000 survey points near 3,400,000 / 500,000 on rolling ground, the
// whole command, and both readers on its file.
TEST(DxfReaders, ASurveysContourFileReadsCleanly) {
  TempDir dir;
  test::ScopedCurrentDirectory keep(".");
  // The data files are copied into the temporary directory that StartDirectory points to.
  test::CopyDataFiles(dir.path());
  ScriptedHost host;
  TForm1 form(host);
  form.st().StartDirectory = dir.path();
  Tin& tin = *form.st().tin;
  // Seed 11 makes the jitter, and so the contours, the same on every run.
  tin.random = std::make_unique<test::SeededRandom>(11);
  tin.points = test::PointsOf(test::Survey2000());
  form.Edit3->SetText("2");
  // This queues the path the host gives when the command asks where to save.
  host.saveAnswers.push_back(dir.File("survey.dxf"));
  form.Button4->Click();
  // No message and no exception may come from the command.
  ASSERT_TRUE(host.messages.empty());
  ASSERT_TRUE(host.exceptions.empty());
  const std::string file = dir.File("survey.dxf");
  // The splines are counted with the local reader, and that count is the figure both outside
  // readers must match.
  const size_t splines = test::Splines(dir.Read("survey.dxf")).size();
  ASSERT_GT(splines, 30u);

  const std::string out = Audit(dir, file);
  // The trailing "\n" stops a count of 3 from matching "splines 35".
  EXPECT_NE(out.find("splines " + std::to_string(splines) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("on-contour-layer " + std::to_string(splines) + "\n"), std::string::npos)
      << out;

  // Every feature read, its layer name decoded from the file's code page.
  std::string info;
  // ogrinfo runs read-only over all layers without geometry. Failure output is cut to 2000
  // characters.
  EXPECT_EQ(RunTool("ogrinfo -ro -al -geom=NO " + file, info), 0) << info.substr(0, 2000);
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info.substr(0, 2000);
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info.substr(0, 2000);
  EXPECT_NE(info.find("Feature Count: " + std::to_string(splines) + "\n"), std::string::npos)
      << info.substr(0, 2000);
  const std::string layerLine = "Layer (String) = " + U8(u8"等高线") + "\n";
  size_t onLayer = 0;
  // Searching again from at + 1 counts every occurrence of the layer line, one per feature.
  for (size_t at = info.find(layerLine); at != std::string::npos; at = info.find(layerLine, at + 1))
    ++onLayer;
  EXPECT_EQ(onLayer, splines);
}

}  // namespace
}  // namespace qv
