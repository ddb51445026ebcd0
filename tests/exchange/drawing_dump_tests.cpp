// The drawing's text dump: its records, and the command with its dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "core/map_model.h"
#include "exchange/drawing_dump.h"
#include "exchange_fixture.h"
#include "platform/text.h"

namespace qv::test {
namespace {

class DrawingDumpTest : public ExchangeTest {
 protected:
  MapModel& Map() { return form.st().map; }
  std::string Dump() { return Export("ToText", "dump.txt"); }
};

TEST_F(DrawingDumpTest, AnEmptyMapIsOneLine) {
  EXPECT_EQ(Dump(), "-1,-1,-1,-1,-1\r\n");
  ASSERT_EQ(host.dialogFilters.size(), 1u);
  EXPECT_EQ(host.dialogFilters[0], kDrawingDumpFilter);
  EXPECT_EQ(form.SaveDialog1->FilterIndex, 1);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(DrawingDumpTest, OffersItsOwnFileName) {
  form.SaveDialog1->FileName = "old.qvr";
  host.saveAnswers.push_back("");  // cancelled: nothing written
  Click("ToText");
  EXPECT_EQ(form.SaveDialog1->FileName, kDrawingDumpName);
  EXPECT_FALSE(FileExists(dir.File("QAVIR6.txt")));
}

TEST_F(DrawingDumpTest, WritesEveryRecordWithItsFields) {
  MapModel& m = Map();
  SymbolTables& sym = form.st().symbols;
  sym.PointSymbolCodes[3] = 125;
  sym.PointSymbolCodes[7] = 301;
  sym.LineSymbolCodes[2] = 2204;
  sym.LineSymbolCodes[4] = 0;
  m.LayerLast = 1;
  m.LayerNames[0] = "Roads";
  m.LayerNames[1] = "A\r\nB";
  m.PointLast = 2;
  TPOINT& p = m.PointArray[0];
  p.layer = 1;
  p.symbol = 3;  // written as its code number
  p.colour = 4;
  p.aux1 = 5;
  p.aux2 = 6;
  p.nameIndex = 7;
  p.aux3 = 8;
  p.showElevation = 1;
  p.north = 1234.5;
  p.east = 2345.25;
  p.elevation = 10;
  m.PointArray[1].deleted = 1;  // written like any other
  m.PointArray[1].symbol = -1;  // outside the table
  m.PointArray[2].symbol = 300;
  m.PointArray[2].north = -0.0000004;
  m.LineLast = 3;
  TLINE& l = m.LineArray[0];
  l.layer = 1;
  l.symbol = 2;
  l.colour = 3;
  l.width = 0.5;
  l.aux1 = 9;
  l.count = 3;
  l.vertices = {0, 2, 20000};  // the last lies outside the point array
  l.shape = 1;
  m.LineArray[1].count = 0;  // a record line and no vertex line
  m.LineArray[2].count = -1;  // nothing at all
  m.LineArray[3].symbol = 4;
  m.LineArray[3].count = 1;
  m.LineArray[3].vertices = {-5};
  m.PolygonLast = 1;
  TPOLYGON& a = m.PolygonArray[0];
  a.symbol = 2;
  a.fillSymbol = 7;
  a.width = 1.25;
  a.count = 2;
  a.vertices = {1, 0};
  a.shape = 2;
  m.PolygonArray[1].count = -2;  // an area always writes its record line
  m.PolygonArray[1].fillSymbol = 999;
  m.TextLast = 1;
  TTEXT& t = m.TextArray[0];
  t.aux1 = 3;
  t.italic = 1;
  t.north = 100.5;
  t.east = 200.25;
  t.elevation = 1;
  CopyToField(t.text, sizeof t.text, "A\r\nB");
  // Every line break of a text of any length, the last character too.
  std::string longText(400, 'x');
  longText += "\r\n\n\r";
  CopyToField(m.TextArray[1].text, sizeof m.TextArray[1].text, longText);
  CopyToField(m.TextArray[1].faceName, sizeof m.TextArray[1].faceName, "Face\r");

  const std::string expected = Lines({
      "1,2,3,1,1",
      "Roads",
      "A  B",
      "0,1,125,4,5,6,7,8,1,1234.500000,2345.250000,10.000000",
      "1,0,-1,0,0,0,-1,0,0,0.000000,0.000000,0.000000",
      "0,0,-1,0,0,0,-1,0,0,-0.000000,0.000000,0.000000",
      "0,1,2204,3,0.500000,9,3,1,0,1",
      "1234.500000,2345.250000,10.000000",
      "-0.000000,0.000000,0.000000",
      "0.000000,0.000000,0.000000",
      "0,0,0,0,0.000000,0,0,1,0,0",
      "0,0,0,0,0.000000,0,1,1,0,0",
      "0.000000,0.000000,0.000000",
      "0,0,2204,301,0,1.250000,0,2,1,0,2",
      "0.000000,0.000000,0.000000",
      "1234.500000,2345.250000,10.000000",
      "0,0,0,-1,0,0.000000,0,-2,1,0,0",
      "3,20.000000,300.000000,1,0,0,100.500000,200.250000,1.000000",
      "宋体",
      "A\\PB",
      "0,20.000000,300.000000,0,0,0,0.000000,0.000000,0.000000",
      "Face ",
      std::string(400, 'x') + "\\PP\\",
  });
  EXPECT_EQ(Dump(), expected);
  EXPECT_TRUE(host.messages.empty());
  // One round of pending messages before each point, line, area and text.
  EXPECT_EQ(host.processMessagesCalls, 3 + 4 + 2 + 2);
}

// A value that is not a number is shown as "%f" shows it, never as a
// believable number: in a point, in the vertex lines that use the point, in
// a line's width and in a text.
TEST_F(DrawingDumpTest, ValuesThatAreNotNumbersAreShownAsSuch) {
  MapModel& m = Map();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  m.PointLast = 0;
  m.PointArray[0].north = nan;
  m.PointArray[0].east = inf;
  m.PointArray[0].elevation = -inf;
  m.LineLast = 0;
  m.LineArray[0].count = 1;
  m.LineArray[0].vertices = {0};
  m.LineArray[0].width = -nan;
  m.TextLast = 0;
  m.TextArray[0].height = nan;
  m.TextArray[0].north = 1.5;
  EXPECT_EQ(Dump(), Lines({
                        "-1,0,0,-1,0",
                        "0,0,0,0,0,0,-1,0,0,nan,inf,-inf",
                        "0,0,0,0,nan,0,1,1,0,0",
                        "nan,inf,-inf",
                        "0,nan,300.000000,0,0,0,1.500000,0.000000,0.000000",
                        "宋体",
                        "",
                    }));
}

TEST_F(DrawingDumpTest, AFailedWriteIsReportedAndLeavesTheOldFile) {
  dir.Write("dump.txt", "old");
  std::filesystem::create_directory(dir.File("folder"));
  host.saveAnswers.push_back(dir.File("folder"));
  Click("ToText");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find(dir.File("folder")), std::string::npos);
  host.saveAnswers.push_back(dir.File("missing/dump.txt"));
  Click("ToText");
  EXPECT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(dir.Read("dump.txt"), "old");
}

}  // namespace
}  // namespace qv::test
