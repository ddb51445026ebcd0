/*
 * Tests for opening and saving project files through TForm1 and the project reader and writer. The
 * ProjectTest fixture gives each test a fresh temporary folder, made the current directory. It
 * also gives a ScriptedHost, which records messages, exceptions and dialog filters and answers
 * dialogs from queued paths, and a form built on that host. A test gets its input bytes from
 * BuildFixture, from the project generator or from the writer. It then checks the grids with
 * GridText, the AppState fields directly, or Snapshot pictures taken before and after a save.
 * ParseProject reads saved bytes back without a form. Header word w is read with Get32 at 10 + 4 *
 * w.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/form1.h"
#include "core/list_tables.h"
#include "core/project_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "project_fixtures.h"
#include "project_snapshot.h"
#include "support/project_generator.h"
#include "support/test_support.h"

namespace qv {
namespace {

using test::BuildFixture;
using test::Get32;
using test::GridText;
using test::Snapshot;

// Writes the cells from column 0 onward; columns past cells.size() are left as they were.
void SetRow(TStringGrid& g, int row, const std::vector<std::string>& cells) {
  for (size_t c = 0; c < cells.size(); ++c) g.SetCell(static_cast<int>(c), row, cells[c]);
}

class ProjectTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the folder exists before cwd enters it and the host
  // exists before the form takes it. They are destroyed in reverse order, so cwd is undone before
  // dir goes away.
  test::TempDir dir;
  test::ScopedCurrentDirectory cwd{dir.path()};
  ScriptedHost host;
  TForm1 form{host};

  std::string Put(const std::string& name, const std::string& bytes) { return dir.Write(name, bytes); }
  // Anything the open shows ends up in host.messages; tests print its last text when an open
  // fails.
  bool Open(const std::string& path) { return OpenProject(form, path); }
  bool OpenBytes(const std::string& bytes, const std::string& name = "in.qvr") {
    return Open(Put(name, bytes));
  }
  // Calls SaveProject directly, so no save dialog is involved. EXPECT rather than ASSERT lets a
  // failing save still return whatever the file now holds.
  std::string Save(const std::string& name = "out.qvr") {
    EXPECT_TRUE(SaveProject(form, dir.File(name)));
    return dir.Read(name);
  }
};

// What every version shows of the common fixture.
struct VersionCase {
  // Flags for which of the fixture's tables this version carries.
  int version;
  bool stations, texts, codes, sections;
};
// Stations only in 300, texts and codes from 200 on, cross sections from 120 on, matching what
// BuildFixture writes.
const VersionCase kVersions[] = {{100, false, false, false, false}, {120, false, false, false, true},
                                 {130, false, false, false, true},  {200, false, true, true, true},
                                 {201, false, true, true, true},    {300, true, true, true, true}};

TEST_F(ProjectTest, EveryVersionShowsItsTablesInTheGrids) {
  for (const auto& c : kVersions) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(OpenBytes(BuildFixture(c.version).bytes)) << host.messages.back().text;
    // Lengths show three decimals. In StringGrid3, column 2 is an angle and shows four decimals.
    EXPECT_EQ(GridText(*form.StringGrid1), "1:0=K1\n1:1=C1\n1:2=1010.500\n1:3=2020.250\n1:4=55.125\n");
    EXPECT_EQ(GridText(*form.StringGrid2), "1:0=S1\n1:1=C2\n1:2=1500.000\n1:3=2500.000\n1:4=60.000\n");
    EXPECT_EQ(GridText(*form.StringGrid3), "1:0=A1\n1:1=C3\n1:2=90.0000\n1:3=10.500\n1:4=20.250\n");
    EXPECT_EQ(GridText(*form.StringGrid4),
              "1:0=R1\n1:1=30.0000\n1:2=60.0000\n1:3=100.000\n1:4=200.000\n1:5=900.000\n"
              "1:6=1900.000\n1:7=40.000\n");
    EXPECT_EQ(GridText(*form.StringGrid7),
              "1:0=P1\n1:1=C4\n1:2=45.3000\n1:3=90.0000\n1:4=25.750\n1:5=1.600\n1:6=12.500\n"
              "1:7=1200.000\n1:8=2200.000\n1:9=48.500\n");
    // Column 0 is the orientation mode, which the fixture writes as 1; column 1 is the instrument
    // height.
    EXPECT_EQ(GridText(*form.StringGrid9),
              c.stations ? "1:0=1\n1:1=1.500\n1:2=ST1\n1:3=BS1\n1:4=1000.000\n1:5=2000.000\n"
                           "1:6=50.000\n1:7=1100.000\n1:8=2100.000\n1:9=45.0000\n"
                         : "");
    // Road rows 1 and 2 come from array entries 1 and 2, and their numbers show without fixed
    // decimals. Entry 200 holds 777 but lies above hCount 2, so it gets no row.
    EXPECT_EQ(GridText(*form.StringGrid5),
              "1:0=1\n1:1=3000.5\n1:2=4000.25\n1:3=100\n1:4=0\n1:5=60\n"
              "2:0=2\n2:1=3100\n2:2=4100\n2:3=0\n2:4=0\n2:5=0\n");
    EXPECT_EQ(GridText(*form.StringGrid6), "1:0=1\n1:1=10\n1:2=20\n1:3=30\n");
    EXPECT_EQ(GridText(*form.StringGrid8), c.codes ? "1:0=101\n1:1=HOUSE\n2:0=102\n2:1=ROAD\n" : "");

    const AppState& s = form.st();
    // Version 300 writes a station word of 0 after every record; older versions have none, and the
    // record reads as -1.
    const int station = c.version == 300 ? 0 : -1;
    EXPECT_EQ(s.lists.StationList.size(), c.stations ? 1u : 0u);
    EXPECT_EQ(s.lists.StationCount, c.stations ? 1 : 0);
    for (const auto* l : {&s.lists.KnownPointList, &s.lists.StakeoutPointList, &s.lists.StakeoutAngleList}) {
      ASSERT_EQ(l->size(), 1u);
      EXPECT_EQ(l->items[0].station, station);
    }
    EXPECT_EQ(s.lists.ResectionList.items.at(0).station, station);
    const RawRecord& raw = s.lists.RawRecordList.items.at(0);
    EXPECT_EQ(raw.station, station);
    EXPECT_EQ(raw.aux2, 8);
    EXPECT_DOUBLE_EQ(raw.angle1, 45.3);  // kept in DDD.MMSS
    EXPECT_EQ(FieldText(s.lists.KnownPointList.items[0].name, 20), "K1");

    const MapModel& m = s.map;
    EXPECT_EQ(m.LayerLast, 1);
    EXPECT_EQ(m.LayerNames[0], "ROAD");
    EXPECT_EQ(m.LayerNames[1], "HOUSE");
    EXPECT_EQ(m.PointLast, 2);
    // The fixture writes the deleted word as i == 2, so only point 2 has it set.
    EXPECT_EQ(m.PointArray[2].deleted, 1);
    // Point numbers are written as 100 + i.
    EXPECT_EQ(m.PointArray[1].number, 101);
    EXPECT_EQ(m.PointArray[1].station, station);
    EXPECT_EQ(FieldText(m.PointArray[1].text1, 16), c.texts ? "T1-1" : "");
    EXPECT_EQ(m.TextLast, 1);
    EXPECT_EQ(m.NameList16[1], "PT2");
    EXPECT_EQ(m.CodeLast, c.codes ? 1 : -1);
    const TLINE& line = m.LineArray[0];
    EXPECT_EQ(line.layer, 0);  // -5 in the file
    EXPECT_EQ(line.aux2, 7);
    EXPECT_EQ(line.aux3, 5);
    EXPECT_EQ(line.shape, 1);
    EXPECT_EQ(line.vertices, (std::vector<int32_t>{0, 1, 2}));
    // The bounds are min north, min east, max north, max east over vertices 0 to 2: (500, 600),
    // (510, 620), (520, 640).
    EXPECT_EQ(std::vector<double>(line.bounds, line.bounds + 4), (std::vector<double>{500, 600, 520, 640}));
    EXPECT_EQ(m.PolygonArray[0].fillSymbol, 7);
    EXPECT_EQ(m.PolygonArray[0].vertices.size(), 3u);
    // The minimum comes from map point 0. The maximum, 3100 and 4100, is the second road
    // intersection point, so the extents take in the road.
    EXPECT_EQ(m.Extents.minN, 500);
    EXPECT_EQ(m.Extents.minE, 600);
    EXPECT_EQ(m.Extents.maxN, 3100);
    EXPECT_EQ(m.Extents.maxE, 4100);
    EXPECT_EQ(s.road.hCount, 2);
    EXPECT_EQ(s.road.ipN[200], 777);  // carried above the count
    // The view fits the extents in the 746 x 445 image; the north span limits.
    const double fit = 445.0 / 2600;
    // The north span is 3100 - 500 = 2600 and the east span is 4100 - 600 = 3500. 445/2600 ≈ 0.171
    // is smaller than 746/3500 ≈ 0.213, so the north span limits. The scale is half of that fit,
    // and the origin lies 445/(2·fit) = 1300 below minN, at -800.
    EXPECT_NEAR(s.view.ViewScale, fit / 2, 1e-12);
    EXPECT_NEAR(s.view.ViewOriginX, 500 - 445 / (2 * fit), 1e-9);
    EXPECT_NEAR(s.view.ViewOriginY, 600 - 746 / (2 * fit), 1e-9);

    ASSERT_EQ(s.sections.CrossSectionList.size(), c.sections ? 1u : 0u);
    EXPECT_EQ(form.ListBox1->Items(), c.sections ? std::vector<std::string>{"K0+100"} : std::vector<std::string>{});
    if (c.sections) {
      const TDMCLASS& sec = s.sections.CrossSectionList[0];
      EXPECT_EQ(sec.last, 2);
      EXPECT_EQ(sec.offset[0], -5);
      EXPECT_EQ(sec.elevation[2], 10.75);
      EXPECT_STREQ(sec.notes[2], "R");
    }
    // The caption holds the full path of the opened file.
    EXPECT_EQ(form.LabelFileName->Caption(), dir.File("in.qvr"));
  }
}

// A save writes version 300 whatever was opened. Header word 8 of the saved file is the cross
// section count, because version 300 shifts the counts by one word for the stations.
TEST_F(ProjectTest, OpenSaveReopenIsTheSameInEveryVersion) {
  for (const auto& c : kVersions) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(OpenBytes(BuildFixture(c.version).bytes));
    const std::string before = Snapshot(form);
    const std::string first = Save("first.qvr");
    ASSERT_TRUE(Open(dir.File("first.qvr")));
    EXPECT_EQ(test::FirstDifference(Snapshot(form), before), "");
    EXPECT_EQ(first.substr(0, 10), "QAVIR6v300");
    EXPECT_EQ(Get32(first, 10 + 4 * 8), c.sections ? 1 : 0);  // cross sections saved
    // Only a file that was version 300 on input is saved a second time: saving the reopened file
    // must give the same bytes.
    if (c.version == 300) { EXPECT_EQ(Save("second.qvr"), first); }
  }
}

// Many records in every table. The snapshot must match after one save and reopen, and a second
// save must give identical bytes.
TEST_F(ProjectTest, GeneratedProjectRoundTripsByteForByte) {
  test::ProjectSize size;
  size.stations = 3;
  size.knownPoints = size.stakeoutPoints = size.stakeoutAngles = size.resections = size.rawRecords = 40;
  size.roadH = size.roadV = 12;
  size.points = 300, size.lines = 50, size.areas = 20, size.texts = 5;
  size.layers = 7, size.names = 9, size.codes = 11, size.crossSections = 4;
  ASSERT_TRUE(OpenBytes(test::GenerateProjectFile(size, 7)));
  const std::string before = Snapshot(form);
  const std::string first = Save("a.qvr");
  ASSERT_TRUE(Open(dir.File("a.qvr")));
  EXPECT_EQ(test::FirstDifference(Snapshot(form), before), "");
  EXPECT_EQ(Save("b.qvr"), first);
}

// An empty form saves a fixed 16574 bytes. The 18-word header ends at 82, where the road block
// starts. That block is 4 + 8 + 5·256·8 + 4 + 8 + 3·256·8 = 16408 bytes, so the map section starts
// at 82 + 16408 = 16490.
TEST_F(ProjectTest, EmptySaveHasTheFixedLayout) {
  const std::string bytes = Save();
  ASSERT_EQ(bytes.size(), 16574u);
  EXPECT_EQ(bytes.substr(0, 10), "QAVIR6v300");
  EXPECT_EQ(Get32(bytes, 10 + 4 * 6), 82);     // road block
  EXPECT_EQ(Get32(bytes, 10 + 4 * 7), 16490);  // map section
  for (int w : {0, 1, 2, 3, 4, 5, 8, 9, 14, 15, 16, 17}) EXPECT_EQ(Get32(bytes, 10 + 4 * w), 0) << w;
  // All seven map counts are -1, the value of an empty table.
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Get32(bytes, 16490 + 4 * c), -1);
}

// The fixture writes 1, 2 and 1 into header words 15 to 17. The grids show lengths divided by
// 0.3048 (2020.25 / 0.3048 = 6628.117) with east first, and the 90 degree angle as 100.
TEST_F(ProjectTest, HeaderSettingsChooseTheUnitsOfTheGrids) {
  ASSERT_TRUE(OpenBytes(BuildFixture(300, {1, 2, 1}).bytes));
  EXPECT_EQ(form.st().units.AngleUnit, 1);
  EXPECT_EQ(form.st().units.LengthUnit, 2);
  EXPECT_EQ(form.st().units.CoordinateOrder, 1);
  EXPECT_EQ(form.ComboBoxAngle->ItemIndex(), 1);
  EXPECT_EQ(form.ComboBoxLength->ItemIndex(), 2);
  EXPECT_EQ(form.ComboBoxCoordinate->ItemIndex(), 1);
  EXPECT_EQ(dir.Read("Settings.ini"), "Gon\r\nInterFeet\r\nENZ\r\n");
  EXPECT_EQ(GridText(*form.StringGrid1), "1:0=K1\n1:1=C1\n1:2=6628.117\n1:3=3315.289\n1:4=180.856\n");
  EXPECT_EQ(form.StringGrid3->Cell(2, 1), "100.0000");
  EXPECT_EQ(form.StringGrid9->Cell(4, 1), "6561.680");  // station east first
  EXPECT_EQ(form.StringGrid9->Cell(8, 1), "3608.924");  // backsight north second
  EXPECT_EQ(form.StringGrid5->Cell(1, 1), "4000.25");   // road numbers are not converted
  // Saving writes the units in force and the values in metres again.
  const std::string saved = Save();
  EXPECT_EQ(Get32(saved, 10 + 4 * 15), 1);
  EXPECT_EQ(Get32(saved, 10 + 4 * 16), 2);
  EXPECT_EQ(Get32(saved, 10 + 4 * 17), 1);
  ProjectData d;
  // ParseProject with default Units gives the stored metres. The 0.0005 tolerance covers the
  // grid's three shown decimals being turned back into metres.
  ASSERT_TRUE(ParseProject(saved, Units{}, d).ok());
  EXPECT_NEAR(d.lists.KnownPointList.items[0].v1, 1010.5, 0.0005);
  EXPECT_NEAR(d.lists.KnownPointList.items[0].v2, 2020.25, 0.0005);
}

// A project that carries its own settings writes the settings file as it
// opens; when that write fails the project still opens, wholly, and the
// failure is shown as at closing.
TEST_F(ProjectTest, ASettingsFileThatCannotBeWrittenAtOpenIsReported) {
  // Version 200 has only 15 header words and so no units to write, which is why only 201 and later
  // create Settings.ini.
  for (int version : {200, 201, 300}) {
    SCOPED_TRACE(version);
    const bool writes = version >= 201;
    std::filesystem::remove(dir.File("Settings.ini"));
    const std::string path = Put("in.qvr", BuildFixture(version, {1, 2, 1}).bytes);
    ScriptedHost plainHost;
    TForm1 plain{plainHost};
    ASSERT_TRUE(OpenProject(plain, path));
    EXPECT_TRUE(plainHost.messages.empty());
    ASSERT_EQ(FileExists(dir.File("Settings.ini")), writes);
    // A read-only settings file with other contents makes the second open's write fail.
    Put("Settings.ini", "Mil\r\nFeet\r\nNEZ\r\n");
    ASSERT_EQ(::chmod(dir.File("Settings.ini").c_str(), 0444), 0);

    ScriptedHost blockedHost;
    TForm1 blocked{blockedHost};
    ASSERT_TRUE(OpenProject(blocked, path));
    if (writes) {
      ASSERT_EQ(blockedHost.messages.size(), 1u);
      EXPECT_EQ(blockedHost.messages[0].caption, "错误信息");
      EXPECT_EQ(blockedHost.messages[0].text,
                "无法保存文件: Settings.ini\r\n文件是只读的, 原文件没有改变。");
    } else {
      EXPECT_TRUE(blockedHost.messages.empty());
    }
    // Apart from the message, the blocked open gives the same picture as the open that could
    // write.
    EXPECT_EQ(test::FirstDifference(Snapshot(blocked), Snapshot(plain)), "");
    EXPECT_EQ(blocked.ComboBoxAngle->ItemIndex(), plain.ComboBoxAngle->ItemIndex());
    EXPECT_EQ(dir.Read("Settings.ini"), "Mil\r\nFeet\r\nNEZ\r\n");
    std::filesystem::remove(dir.File("Settings.ini"));
  }
}

// None of 7, -1 or 2 is taken, so the units that were in force before the open stay.
TEST_F(ProjectTest, UnknownUnitCodesInTheHeaderKeepTheSettings) {
  form.st().units = {2, 1, 1};
  ASSERT_TRUE(OpenBytes(BuildFixture(201, {7, -1, 2}).bytes));
  EXPECT_EQ(form.st().units.AngleUnit, 2);
  EXPECT_EQ(form.st().units.LengthUnit, 1);
  EXPECT_EQ(form.st().units.CoordinateOrder, 1);
}

// A version-100 file put together at the byte offsets of the record layouts,
// independently of the fixture builder.
TEST_F(ProjectTest, HandAssembledVersion100File) {
  // With a 7-word header the known point starts at 38 and takes 54 bytes (20 name, 10 code, three
  // doubles). The road block takes 16408 bytes. The map header is 6 count words and 7 doubles, a
  // layer name takes its length word plus twice the length, a point takes 64 bytes, and a line
  // takes 44 bytes plus 4 per vertex.
  const size_t known = 10 + 7 * 4, road = known + 54, map = road + 16408;
  const size_t layer = map + 24 + 32 + 24, point = layer + 4 + 6, line = point + 64;
  std::string f(line + 44 + 4, '\0');
  auto put32 = [&](size_t at, int32_t v) { std::memcpy(&f[at], &v, 4); };
  auto putF = [&](size_t at, double v) { std::memcpy(&f[at], &v, 8); };
  std::memcpy(&f[0], "QAVIR6v100", 10);
  put32(10, 1);  // W0: one known point
  std::memcpy(&f[known], "HAND", 4);
  std::memcpy(&f[known + 20], "CD", 2);
  putF(known + 30, 12.5);
  putF(known + 38, -7.25);
  putF(known + 46, 3);
  put32(road, 1);             // hCount
  // The ipN array starts at road + 12, after hCount and hStart. ipE starts 256·8 bytes later, at
  // +2060, and vCount follows the five arrays at 12 + 5·2048 = 10252.
  putF(road + 12 + 8, 88);    // ipN[1]
  putF(road + 2060 + 8, 99);  // ipE[1]
  put32(road + 10252, 0);     // vCount
  // The first three counts are 0 (one layer, one point and one line); the last three are -1
  // (empty).
  const int32_t counts[6] = {0, 0, 0, -1, -1, -1};
  for (int i = 0; i < 6; ++i) put32(map + 4 * i, counts[i]);
  putF(map + 24 + 48, 0.125);  // view scale (replaced by the fit)
  // The length word 3 takes "ABC"; the following "xyz" fills out the six bytes the layout gives a
  // three-character name.
  put32(layer, 3);
  std::memcpy(&f[layer + 4], "ABCxyz", 6);
  // A negative layer is read as 0, while a layer or name index above its table, as below, is kept.
  put32(point + 4, -2);  // layer
  put32(point + 8, 17);  // symbol
  put32(point + 24, 42); // name index outside the table: kept
  putF(point + 36, 20);  // north
  putF(point + 44, 30);  // east
  put32(point + 60, 9);  // number
  put32(line + 4, 60);   // layer outside the table: kept
  put32(line + 28, 1);   // count
  f[line + 32] = 7, f[line + 33] = 9, f[line + 36] = 5;
  put32(line + 40, 2);   // shape
  put32(line + 44, 0);   // vertex 0

  ASSERT_TRUE(OpenBytes(f)) << host.messages.back().text;
  EXPECT_EQ(GridText(*form.StringGrid1), "1:0=HAND\n1:1=CD\n1:2=12.500\n1:3=-7.250\n1:4=3.000\n");
  EXPECT_EQ(GridText(*form.StringGrid5), "1:0=1\n1:1=88\n1:2=99\n1:3=0\n1:4=0\n1:5=0\n");
  const MapModel& m = form.st().map;
  EXPECT_EQ(m.LayerNames[0], "ABC");
  EXPECT_EQ(m.PointArray[0].layer, 0);
  EXPECT_EQ(m.PointArray[0].symbol, 17);
  EXPECT_EQ(m.PointArray[0].nameIndex, 42);
  EXPECT_EQ(m.PointArray[0].north, 20);
  EXPECT_EQ(m.PointArray[0].number, 9);
  EXPECT_EQ(m.PointArray[0].station, -1);
  EXPECT_EQ(m.LineArray[0].layer, 60);
  EXPECT_EQ(m.LineArray[0].aux2, 7);
  EXPECT_EQ(m.LineArray[0].aux3, 5);
  EXPECT_EQ(m.LineArray[0].shape, 2);
  // The minimum comes from the known point (12.5, -7.25) and the maximum from road entry 1 (88,
  // 99). The map point at (20, 30) lies between them.
  EXPECT_EQ(m.Extents.minN, 12.5);
  EXPECT_EQ(m.Extents.maxN, 88);
  EXPECT_EQ(m.Extents.minE, -7.25);
  EXPECT_EQ(m.Extents.maxE, 99);
  EXPECT_TRUE(form.ListBox1->Items().empty());
}

TEST_F(ProjectTest, OpeningReplacesTheOpenProject) {
  ASSERT_TRUE(OpenBytes(BuildFixture(300).bytes, "a.qvr"));
  // Clicking the section fills Memo2 and the chart; the second open must clear both.
  form.ListBox1->UserClick(0);  // shows the first project's section
  ASSERT_FALSE(form.Memo2->Lines().empty());
  test::ProjectSize size;
  size.knownPoints = 2;
  size.points = 1;
  ASSERT_TRUE(OpenBytes(test::GenerateProjectFile(size), "b.qvr"));
  const AppState& s = form.st();
  EXPECT_EQ(s.lists.StationList.size(), 0u);
  EXPECT_EQ(s.lists.StationCount, 0);
  EXPECT_EQ(s.lists.KnownPointList.size(), 2u);
  EXPECT_EQ(s.lists.RawRecordList.size(), 0u);
  EXPECT_TRUE(s.sections.CrossSectionList.empty());
  EXPECT_TRUE(form.ListBox1->Items().empty());
  EXPECT_TRUE(form.Memo2->Lines().empty());
  EXPECT_TRUE(form.Chart1->Series1.Points.empty());
  for (TStringGrid* g : {form.StringGrid9, form.StringGrid2, form.StringGrid3, form.StringGrid4,
                         form.StringGrid7, form.StringGrid5, form.StringGrid6, form.StringGrid8})
    EXPECT_EQ(GridText(*g), "") << g->Name();
  EXPECT_EQ(form.StringGrid1->Cell(0, 2), "K1");
  EXPECT_EQ(form.StringGrid1->Cell(0, 3), "");
  EXPECT_EQ(s.map.LayerLast, -1);
  EXPECT_EQ(s.map.LineLast, -1);
  EXPECT_EQ(s.road.hCount, 0);
  // Had the first project's extents been merged in, its minimum north would be 500.
  EXPECT_GT(s.map.Extents.minN, 3000000);  // the first project's extents are gone
  // The save holds the second project alone.
  ProjectData d;
  ASSERT_TRUE(ParseProject(Save(), Units{}, d).ok());
  EXPECT_EQ(d.lists.KnownPointList.size(), 2u);
  EXPECT_TRUE(d.sections.empty());
}

TEST_F(ProjectTest, GridsGrowToHoldEveryRecordInEveryVersion) {
  for (int version : {100, 120, 300}) {
    SCOPED_TRACE(version);
    // 1200 records per list, so the grids must add rows while they fill.
    ASSERT_TRUE(OpenBytes(BuildFixture(version, {}, 1200).bytes));
    for (TStringGrid* g : {form.StringGrid1, form.StringGrid2, form.StringGrid3, form.StringGrid4,
                           form.StringGrid7}) {
      EXPECT_GE(g->RowCount(), 1201) << g->Name();
      EXPECT_NE(g->Cell(0, 1200), "") << g->Name();
    }
    // Row 1200 holds copy k = 1199, named with the "-k" suffix.
    if (version == 300) { EXPECT_EQ(form.StringGrid9->Cell(2, 1200), "ST1-1199"); }
    const std::string saved = Save();
    // The file is saved as version 300, where word 0 counts stations: 1200 only when the input had
    // stations. Words 1 to 5 are the five other lists.
    for (int w = 0; w < 6; ++w) EXPECT_EQ(Get32(saved, 10 + 4 * w), w > 0 || version == 300 ? 1200 : 0);
  }
}

TEST_F(ProjectTest, CodeGridGrowsToHoldEveryCode) {
  test::ProjectSize size;
  size.codes = 100;
  ASSERT_TRUE(OpenBytes(test::GenerateProjectFile(size)));
  EXPECT_GE(form.StringGrid8->RowCount(), 101);
  EXPECT_EQ(form.StringGrid8->Cell(1, 100), "CODE99");
  // CodeLast, the seventh map count word, is 99 for 100 codes, because counts are kept as last
  // index.
  EXPECT_EQ(Get32(Save(), 16490 + 4 * 6), 99);
}

TEST_F(ProjectTest, CodeGridKeepsEveryRowInItsPlaceUpToTheLastFilledOne) {
  TStringGrid& g = *form.StringGrid8;
  g.SetCell(0, 1, "1"), g.SetCell(1, 1, "ONE");
  g.SetCell(0, 2, "2");  // a code without description is kept
  g.SetCell(1, 3, "NO CODE");  // and so is a description without code
  g.SetCell(0, 4, "4"), g.SetCell(1, 4, "FOUR");
  // Rows 5 to 29 are empty, yet row 30 saves and comes back as row 30.
  g.SetCell(0, 30, "30"), g.SetCell(1, 30, "LAST");  // after empty rows, in its own row
  const std::string saved = Save();
  // The map offset is read from header word 7, and CodeLast is its seventh word: 29 for a last
  // filled row of 30.
  EXPECT_EQ(Get32(saved, Get32(saved, 10 + 4 * 7) + 4 * 6), 29);  // CodeLast
  ASSERT_TRUE(OpenBytes(saved));
  EXPECT_EQ(GridText(g), "1:0=1\n1:1=ONE\n2:0=2\n3:1=NO CODE\n4:0=4\n4:1=FOUR\n30:0=30\n30:1=LAST\n");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProjectTest, SaveKeepsStationNumbersOfUnchangedRows) {
  // With two copies, every record of every list carries station 0.
  ASSERT_TRUE(OpenBytes(BuildFixture(300, {}, 2).bytes));
  form.StringGrid1->SetCell(0, 2, "NEW");  // another point now
  form.StringGrid1->SetCell(0, 3, "ADDED");
  for (int c = 1; c < 5; ++c) form.StringGrid1->SetCell(c, 3, "1");
  ASSERT_TRUE(OpenBytes(Save()));
  const auto& known = form.st().lists.KnownPointList.items;
  ASSERT_EQ(known.size(), 3u);
  // Row 1 is unchanged and keeps station 0. Row 2 was renamed and row 3 was added, so both lose
  // their station link and get -1.
  EXPECT_EQ(known[0].station, 0);
  EXPECT_EQ(known[1].station, -1);
  EXPECT_EQ(known[2].station, -1);
  EXPECT_EQ(form.st().lists.StakeoutPointList.items[1].station, 0);
}

TEST_F(ProjectTest, ListWritersFollowTheGridRules) {
  TStringGrid& g1 = *form.StringGrid1;
  const char* rows[][5] = {{"A", "C", "1", "2", "3"}, {"B", "", "4", "5", "6"}, {"", "", "7", "8", "0"},
                           {"D", "", "9", "9", "9"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) g1.SetCell(c, r + 1, rows[r][c]);
  // Row 999 is emptied after rows 1 to 4, so the list holds exactly those four rows.
  g1.SetCell(0, 999, "");  // empty rows after the last filled one end the list
  TStringGrid& g4 = *form.StringGrid4;  // an empty elevation is not required and saves as 0
  const char* res[] = {"R", "10", "20", "1", "2", "3", "4"};
  for (int c = 0; c < 7; ++c) g4.SetCell(c, 1, res[c]);
  form.st().units.CoordinateOrder = 1;  // columns 2 and 3 are east and north
  ProjectData d;
  ASSERT_TRUE(ParseProject(Save(), Units{}, d).ok());
  ASSERT_EQ(d.lists.KnownPointList.size(), 4u);  // a point without name is a point
  // Order 1 reads row B's columns 2 and 3 as east 4 and north 5, stored as v1 = 5 (north) and v2 =
  // 4 (east).
  EXPECT_EQ(d.lists.KnownPointList.items[1].v1, 5);
  EXPECT_EQ(d.lists.KnownPointList.items[1].v2, 4);
  EXPECT_EQ(FieldText(d.lists.KnownPointList.items[2].name, 20), "");
  EXPECT_EQ(FieldText(d.lists.KnownPointList.items[3].name, 20), "D");
  ASSERT_EQ(d.lists.ResectionList.size(), 1u);
  EXPECT_EQ(d.lists.ResectionList.items[0].elevation, 0);
  // North is 3, the value in column 5, so the resection columns are not swapped by the coordinate
  // order.
  EXPECT_EQ(d.lists.ResectionList.items[0].north, 3);
}

// Imported lists with an incomplete row or a blank line: the save either
// refuses, naming the row and the column and writing nothing, or keeps every
// row; once the row is completed, every row comes back.
TEST_F(ProjectTest, ImportedListsSaveEveryRowOrSayWhichRowStandsInTheWay) {
  struct Case {
    const char* what;
    TTabSheet* page;
    const char* importItem;
    const char* text;
    const char* refusal;  // nullptr: saved as it stands
    std::function<void()> complete;
    TStringGrid* grid;
    int lastRow;  // the last row that comes back
    const char* lastName;
    // The import command on the road page acts on StringGrid5 or StringGrid6 as LastRoadGrid
    // chooses; 0 for the cases that are not road cases.
    int roadGrid = 0;  // the road grid the road page's commands act on
  } cases[] = {
      {"point without elevation", form.TabSheet1, "CASS5",
       "P1,K,10.5,20.5,1.5\r\nP2,K,11.5,21.5,\r\nP3,K,12.5,22.5,2.5\r\n",
       "已知点坐标列表 第 2 行第 5 列 是空的, 无法保存",
       [&] { form.StringGrid1->SetCell(4, 2, "0"); }, form.StringGrid1, 3, "P3"},
      {"blank line", form.TabSheet1, "CASS5", "P1,K,10.5,20.5,1.5\r\n\r\nP3,K,12.5,22.5,2.5\r\n",
       "已知点坐标列表 第 2 行是空行, 后面第 3 行还有数据, 无法保存",
       [&] { SetRow(*form.StringGrid1, 2, {"P2", "", "1", "2", "3"}); }, form.StringGrid1, 3,
       "P3"},
      {"stake-out distances", form.TabSheet3, "EXEXL1",
       "A1,45.3000,10.000,12.000,K\r\nA2,90.0000,,,K\r\nA3,10.0000,1.000,2.000,K\r\n",
       "放样距离角度列表 第 2 行第 4 列 是空的, 无法保存",
       [&] { form.StringGrid3->SetCell(3, 2, "5"), form.StringGrid3->SetCell(4, 2, "6"); },
       form.StringGrid3, 3, "A3"},
      {"code without description", form.TabSheet10, "N13", "101,\r\n102,ROAD\r\n", nullptr, nullptr,
       form.StringGrid8, 2, "102"},
      // A blank row would renumber the road's elements after it.
      {"horizontal curve elements", form.TabSheet5, "EXEXL1",
       "1,3000,500,1,2,3\r\n2,3100,510,,,\r\n\r\n4,3200,520,,,60\r\n",
       "平曲线要素 第 3 行是空行, 后面第 4 行还有数据, 无法保存",
       [&] { SetRow(*form.StringGrid5, 3, {"3", "3150", "515"}); }, form.StringGrid5, 4, "4", 5},
      {"vertical curve elements", form.TabSheet5, "EXEXL1", "1,100,2.5,\r\n\r\n3,200,3,4000\r\n",
       "竖曲线要素 第 2 行是空行, 后面第 3 行还有数据, 无法保存",
       [&] { SetRow(*form.StringGrid6, 2, {"", "150", "2.8"}); }, form.StringGrid6, 3, "3", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A file with old contents shows whether a refused save touched it.
    Put("p.qvr", "old");
    form.PageControl1->SetActivePage(c.page);
    form.st().LastRoadGrid = c.roadGrid;
    // The queued path answers the import's open dialog, and the menu item loads that text into the
    // grid.
    host.openAnswers.push_back(Put("in.txt", c.text));
    form.Get<TMenuItem>(c.importItem)->Click();
    ASSERT_EQ(c.grid->Cell(0, c.lastRow), c.lastName);
    host.exceptions.clear();
    host.saveAnswers.push_back(dir.File("p.qvr"));
    form.Button2->Click();
    // A refused save must raise exactly this one exception and leave the file alone. The row is
    // then completed, so the save below succeeds.
    if (c.refusal) {
      ASSERT_EQ(host.exceptions, std::vector<std::string>{c.refusal});
      EXPECT_EQ(dir.Read("p.qvr"), "old");
      c.complete();
    }
    const std::string saved = Save("p.qvr");
    ASSERT_TRUE(OpenBytes(saved));
    // After the reopen, every row up to lastRow holds a name, and the row after it is empty.
    for (int r = 1; r <= c.lastRow; ++r) EXPECT_NE(c.grid->Cell(0, r), "") << r;
    EXPECT_EQ(c.grid->Cell(0, c.lastRow), c.lastName);
    EXPECT_EQ(c.grid->Cell(0, c.lastRow + 1), "");
    EXPECT_TRUE(host.messages.empty());
  }
  // The code without description came back without description, and the
  // road's elements with their values.
  EXPECT_EQ(GridText(*form.StringGrid8), "1:0=101\n2:0=102\n2:1=ROAD\n");
  EXPECT_EQ(form.StringGrid5->Cell(1, 4), "3200");
  EXPECT_EQ(form.StringGrid5->Cell(5, 4), "60");
  EXPECT_EQ(form.StringGrid6->Cell(1, 3), "200");
  EXPECT_EQ(form.StringGrid6->Cell(3, 3), "4000");
}

// A station name that fills its whole 15-byte field (no terminator) keeps
// 14 bytes; the cut is made on a character boundary and reported.
TEST_F(ProjectTest, AStationNameWithoutTerminatorIsCutOnACharacterBoundary) {
  // Each text is 15 bytes, as the asserts check. In split, 13 single bytes are followed by a
  // two-byte character, so keeping 14 bytes would split that character and the cut lands at 13. In
  // whole, seven two-byte characters fill 14 bytes and only the final 'A' is dropped.
  const std::string split = "abcdefghijklm点", whole = "点点点点点点点A", fits = "点点点点点点点";
  ASSERT_EQ(split.size(), 15u);
  ASSERT_EQ(whole.size(), 15u);
  std::string bytes = BuildFixture(300).bytes;
  // Station record 0 starts right after the 18-word header: the station name first, then the
  // 15-byte backsight name.
  constexpr size_t kStationAt = 10 + 18 * 4;
  bytes.replace(kStationAt, 15, split);
  bytes.replace(kStationAt + 15, 15, whole);
  ASSERT_TRUE(OpenBytes(bytes));
  EXPECT_EQ(form.StringGrid9->Cell(2, 1), "abcdefghijklm");
  EXPECT_EQ(form.StringGrid9->Cell(3, 1), fits);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "警告信息");
  const std::string place = form.TabSheet11->Caption() + " 第 1 行第 ";
  auto heading = [&](int c) {
    const std::string& h = form.StringGrid9->Cell(c, 0);
    return h.empty() ? std::string() : " (" + h + ")";
  };
  // Each cut cell is named with the page caption, the 1-based row and column, and the grid's
  // heading in brackets when the heading is not empty.
  EXPECT_EQ(host.messages[0].text, "以下文字超过程序能存的长度, 已在字符边界截断:\r\n" + place +
                                       "3 列" + heading(2) + " 超过 14 字节\r\n" + place + "4 列" +
                                       heading(3) + " 超过 14 字节");
  // Saved and opened again, the names stay as they were shown, without a word.
  host.messages.clear();
  ASSERT_TRUE(OpenBytes(Save()));
  EXPECT_EQ(form.StringGrid9->Cell(2, 1), "abcdefghijklm");
  EXPECT_EQ(form.StringGrid9->Cell(3, 1), fits);
  EXPECT_TRUE(host.messages.empty());
}

// Names are stored in 19 bytes and codes in 9 (code-list fields in 15): a
// longer text is cut on a character boundary, the save goes ahead and says
// which cells it cut.
TEST_F(ProjectTest, SaveCutsLongNamesAndCodesOnACharacterBoundaryAndSaysWhere) {
  // ten is 20 bytes and five is 10, as the expected cuts show. A 19-byte name limit keeps 18
  // bytes, nine whole characters, and a 9-byte code limit keeps 8. With the leading "n" or "c", 1
  // + 18 = 19 and 1 + 8 = 9 fit exactly.
  const std::string ten = "点点点点点点点点点点", five = "房房房房房";
  struct Case {
    std::string name, code, savedName, savedCode;
  } cases[] = {
      {std::string(19, 'n'), std::string(9, 'c'), std::string(19, 'n'), std::string(9, 'c')},
      {std::string(20, 'n'), std::string(10, 'c'), std::string(19, 'n'), std::string(9, 'c')},
      {std::string(25, 'n'), "c", std::string(19, 'n'), "c"},
      {ten, five, ten.substr(0, 18), five.substr(0, 8)},
      {"n" + ten, "c" + five, "n" + ten.substr(0, 18), "c" + five.substr(0, 8)},
  };
  int row = 0;
  for (const auto& c : cases) SetRow(*form.StringGrid1, ++row, {c.name, c.code, "1", "2", "3"});
  // Eight two-byte characters are 16 bytes, so the 15-byte code field keeps seven characters (14
  // bytes).
  SetRow(*form.StringGrid8, 1, {"房房房房房房房房", "15 bytes fit it"});
  // A raw record goes in through its list rather than a grid, with all 20 name bytes used and no
  // terminator.
  RawRecord raw;  // a name that fills its whole field, as a file may hold it
  std::memcpy(raw.name, ten.data(), sizeof raw.name);
  form.st().lists.RawRecordList.Append(raw);
  FillRawRecordGrid(*form.StringGrid7, form.st().lists.RawRecordList, form.st().units);

  ASSERT_TRUE(OpenBytes(Save()));
  row = 0;
  for (const auto& c : cases) {
    ++row;
    EXPECT_EQ(form.StringGrid1->Cell(0, row), c.savedName) << row;
    EXPECT_EQ(form.StringGrid1->Cell(1, row), c.savedCode) << row;
    // The saved text converts out and back unchanged, which shows that no half character was left
    // at a cut.
    EXPECT_EQ(Utf8ToGbk(GbkToUtf8(c.savedName + c.savedCode)), c.savedName + c.savedCode) << row;
  }
  EXPECT_EQ(form.StringGrid8->Cell(0, 1), "房房房房房房房");
  EXPECT_EQ(FieldText(form.st().lists.RawRecordList.items[0].name, 20), ten.substr(0, 18));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "警告信息");
  EXPECT_EQ(host.messages[0].text,
            "以下文字超过项目文件能存的长度, 已在字符边界截断后保存:"
            "\r\n已知点坐标列表 第 2 行第 1 列 超过 19 字节"
            "\r\n已知点坐标列表 第 2 行第 2 列 超过 9 字节"
            "\r\n已知点坐标列表 第 3 行第 1 列 超过 19 字节"
            "\r\n已知点坐标列表 第 4 行第 1 列 超过 19 字节"
            "\r\n已知点坐标列表 第 4 行第 2 列 超过 9 字节"
            "\r\n已知点坐标列表 第 5 行第 1 列 超过 19 字节"
            "\r\n已知点坐标列表 第 5 行第 2 列 超过 9 字节"
            "\r\n原始数据记录列表 第 1 行第 1 列 超过 19 字节"
            "\r\n代码列表 第 1 行第 1 列 超过 15 字节");
  // Saving what came back cuts nothing more.
  host.messages.clear();
  Save();
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProjectTest, ACutMessageNamesTwentyPlacesAndCountsTheRest) {
  std::vector<std::string> cuts;
  for (int i = 1; i <= 25; ++i) cuts.push_back("place " + std::to_string(i));
  const std::string m = TextCutMessage(cuts);
  // The first 20 places are listed; after them comes a line with the total count of 25.
  EXPECT_NE(m.find("\r\nplace 20\r\n... 共 25 处"), std::string::npos) << m;
  EXPECT_EQ(m.find("place 21"), std::string::npos);
}

// The raw records are saved from their list: a clear on their page empties
// it too, so a save and an open do not bring them back.
TEST_F(ProjectTest, AClearedRawRecordListStaysClearedThroughASave) {
  ASSERT_TRUE(OpenBytes(BuildFixture(300, {}, 3).bytes));
  ASSERT_EQ(form.st().lists.RawRecordList.size(), 3u);
  form.PageControl1->SetActivePage(form.TabSheet1);
  // pmClear3 acts only while the raw record page, TabSheet8, is active.
  form.Get<TMenuItem>("pmClear3")->Click();  // not on its page: nothing changes
  EXPECT_EQ(form.st().lists.RawRecordList.size(), 3u);
  form.PageControl1->SetActivePage(form.TabSheet8);
  form.Get<TMenuItem>("pmClear3")->Click();
  EXPECT_EQ(GridText(*form.StringGrid7), "");
  const std::string saved = Save();
  // Header word 5 of the saved file is the raw record count.
  EXPECT_EQ(Get32(saved, 10 + 4 * 5), 0);
  ASSERT_TRUE(OpenBytes(saved));
  EXPECT_EQ(form.st().lists.RawRecordList.size(), 0u);
  EXPECT_EQ(GridText(*form.StringGrid7), "");
  EXPECT_EQ(form.st().lists.KnownPointList.size(), 3u);  // the other lists stay
}

// ---- Values nobody edited ----

PointRecord Point(const std::string& name, double v1, double v2, double v3) {
  PointRecord r;
  CopyToField(r.name, sizeof r.name, name);
  r.v1 = v1, r.v2 = v2, r.v3 = v3;
  return r;
}

ResectionRecord Resection(const std::string& name, double angle1, double angle2, double north,
                          double east, double elevation) {
  ResectionRecord r;
  CopyToField(r.name, sizeof r.name, name);
  // The lengths are always 100 and 200; only the angles and coordinates vary between calls.
  r.angle1 = angle1, r.angle2 = angle2, r.length1 = 100, r.length2 = 200;
  r.north = north, r.east = east, r.elevation = elevation;
  return r;
}

// A version-300 file of the lists (the program's own writer), nothing else.
std::string ListsFile(const Lists& l) {
  // Road, map, view and sections are all empty, so only the lists carry data. Units{} writes the
  // values exactly as the records hold them.
  const TROAD road;
  // The map model goes on the heap; it holds fixed arrays of thousands of records (TextArray
  // reaches index 3999).
  const auto map = std::make_unique<MapModel>();
  const ViewState view;
  const std::deque<TDMCLASS> sections;
  return WriteProject({&l.StationList, &l.KnownPointList, &l.StakeoutPointList,
                       &l.StakeoutAngleList, &l.ResectionList, &l.RawRecordList, &road,
                       map.get(), &view, &sections, Units{}});
}

// Every number a list table saves from its grid, in storage units.
std::vector<double> GridSavedValues(const Lists& l) {
  // The order is known, stake-out and angle points, then resections, so the index printed on a
  // failure locates the value.
  std::vector<double> v;
  for (const auto* list : {&l.KnownPointList, &l.StakeoutPointList, &l.StakeoutAngleList})
    for (const PointRecord& r : list->items) v.insert(v.end(), {r.v1, r.v2, r.v3});
  for (const ResectionRecord& r : l.ResectionList.items)
    v.insert(v.end(), {r.angle1, r.angle2, r.length1, r.length2, r.north, r.east, r.elevation});
  return v;
}

// Coordinates with a zone prefix (eight digits before the point), northings
// and elevations above ten million metres: an untouched open and save keeps
// them, and so do changes of the length unit and the coordinate order and
// back (which may move the last shown digit).
TEST_F(ProjectTest, ZonePrefixedCoordinatesSurviveSavesAndUnitChanges) {
  Lists l;
  l.KnownPointList.Append(Point("K1", 5712345.678, 20512345.678, 12.5));
  l.KnownPointList.Append(Point("K2", 10512345.5, 38572974.579, 10000123.25));
  l.StakeoutPointList.Append(Point("S1", 30000000.001, 39512345.679, 20000000));
  l.StakeoutAngleList.Append(Point("A1", 45, 12345678.9, 10000000.5));
  l.ResectionList.Append(Resection("R1", 30, 60, 19999999.999, 38572974.579, 10000050));
  const std::vector<double> values = GridSavedValues(l);
  ASSERT_TRUE(OpenBytes(ListsFile(l)));
  // Column 3 is east in the default order, and the east value shows all eight digits before the
  // point.
  EXPECT_EQ(form.StringGrid1->Cell(3, 1), "20512345.678");
  EXPECT_EQ(form.StringGrid1->Cell(4, 2), "10000123.250");

  struct Step {
    const char* what;
    std::function<void()> act;
    // The tolerance grows with the number of unit changes, since each change can move the last
    // shown digit of a value over ten million.
    double tolerance;  // metres
  } steps[] = {
      {"untouched", [] {}, 0.0005},
      {"Meter -> Feet -> Meter", [&] {
         form.ComboBoxLength->UserSelect(1);
         form.ComboBoxLength->UserSelect(0);
       }, 0.0015},
      {"Meter -> InterFeet -> Feet -> Meter", [&] {
         form.ComboBoxLength->UserSelect(2);
         form.ComboBoxLength->UserSelect(1);
         form.ComboBoxLength->UserSelect(0);
       }, 0.0025},
      {"N - E - Z -> E - N - Z -> N - E - Z", [&] {
         form.ComboBoxCoordinate->UserSelect(1);
         form.ComboBoxCoordinate->UserSelect(0);
       }, 0.0025},
  };
  // The steps act on the same form one after another, and each ends back in metres with north
  // first before it saves.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ASSERT_TRUE(host.exceptions.empty()) << host.exceptions[0];
    ProjectData d;
    ASSERT_TRUE(ParseProject(Save(), Units{}, d).ok());
    const std::vector<double> saved = GridSavedValues(d.lists);
    ASSERT_EQ(saved.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(saved[i], values[i], step.tolerance) << i;
  }
}

// Every stake-out and resection angle D M' S" with S = 59.4, 59.5 and 59.6,
// both signs: the grid shows a valid text, and an untouched save keeps the
// direction within half a second; a second open and save changes nothing.
TEST_F(ProjectTest, AnglesAtTheMinuteCarrySurviveAnUntouchedSave) {
  Lists l;
  std::vector<double> angles;
  for (double sec : {59.4, 59.5, 59.6})
    for (int d = 0; d < 360; ++d)
      for (int m = 0; m < 60; ++m) {
        // Angles are built as DDD.MMSS, d + m/100 + s/10000, and turned into degrees. 3 second
        // values × 360 × 60 give 64800 angles, each also stored negated.
        const double a = AngleToDegrees(d + m * 0.01 + sec * 0.0001, 0);
        angles.insert(angles.end(), {a, -a});
      }
  for (size_t k = 0; k < angles.size(); k += 2) {
    // The stake-out list alternates a and -a; each resection holds the pair (a, -a).
    l.StakeoutAngleList.Append(Point("A", angles[k], 10, 20));
    l.StakeoutAngleList.Append(Point("A", angles[k + 1], 10, 20));
    l.ResectionList.Append(Resection("R", angles[k], angles[k + 1], 1, 2, 3));
  }
  ASSERT_TRUE(OpenBytes(ListsFile(l)));
  // 59.4 seconds rounds down to 59, so the shown text stays 0.0059.
  EXPECT_EQ(form.StringGrid3->Cell(2, 1), "0.0059");
  EXPECT_EQ(form.StringGrid3->Cell(2, 2), "-0.0059");
  // Each second value fills 360·60 = 21600 pairs, that is 43200 rows, so row 43201 is the first
  // angle with 59.5. It rounds up into the minute and shows 0.0100.
  EXPECT_EQ(form.StringGrid3->Cell(2, 2 * 21600 + 1), "0.0100");  // 0 00' 59.5"
  EXPECT_EQ(form.StringGrid4->Cell(2, 1), "-0.0059");
  ProjectData d;
  ASSERT_TRUE(ParseProject(Save("first.qvr"), Units{}, d).ok());
  // The difference is reduced modulo 360 and folded to the shorter way round, so 359.9999 against
  // 0 counts as a small difference. The result is in seconds.
  auto seconds = [](double a, double b) {
    const double t = std::fmod(std::fabs(a - b), 360.0);
    return std::min(t, 360 - t) * 3600;
  };
  ASSERT_EQ(d.lists.StakeoutAngleList.size(), angles.size());
  for (size_t k = 0; k < angles.size(); ++k) {
    ASSERT_LE(seconds(d.lists.StakeoutAngleList.items[k].v1, angles[k]), 0.5 + 1e-6) << angles[k];
    const ResectionRecord& r = d.lists.ResectionList.items[k / 2];
    ASSERT_LE(seconds(k % 2 ? r.angle2 : r.angle1, angles[k]), 0.5 + 1e-6) << angles[k];
  }
  // Saved again after opening what was saved: the same angles (up to the
  // last bit of a double: 359.5901 is read as 359 59' 1", 360 - 59" as such).
  ASSERT_TRUE(Open(dir.File("first.qvr")));
  ProjectData again;
  ASSERT_TRUE(ParseProject(Save("second.qvr"), Units{}, again).ok());
  const std::vector<double> a = GridSavedValues(d.lists), b = GridSavedValues(again.lists);
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) ASSERT_NEAR(a[k], b[k], 1e-9) << k;
}

// A list value that is not a number (or an infinity) is shown as such, not
// as a believable 0.000, and the save refuses it naming the cell, as any
// other bad cell.  A change of units keeps the text and re-expresses the
// other cells.
TEST_F(ProjectTest, ValuesThatAreNotNumbersAreShownAndRefusedOnSave) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    const char* what;
    std::function<void(Lists&)> put;
    // A pointer to member picks the case's grid out of the form at run time.
    TStringGrid* TForm1::*grid;
    int col;
    const char* text;
    const char* message;
  } cases[] = {
      {"known point north", [&](Lists& l) { l.KnownPointList.Append(Point("K1", nan, 2, 3)); },
       &TForm1::StringGrid1, 2, "nan", "已知点坐标列表 第 1 行第 3 列"},
      {"stake-out elevation", [&](Lists& l) { l.StakeoutPointList.Append(Point("S1", 1, 2, -inf)); },
       &TForm1::StringGrid2, 4, "-inf", "第 1 行第 5 列"},
      {"stake-out angle", [&](Lists& l) { l.StakeoutAngleList.Append(Point("A1", inf, 2, 3)); },
       &TForm1::StringGrid3, 2, "inf", "第 1 行第 3 列"},
      {"resection elevation (not required)",
       [&](Lists& l) { l.ResectionList.Append(Resection("R1", 30, 60, 1, 2, nan)); },
       &TForm1::StringGrid4, 7, "nan", "第 1 行第 8 列"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lists l;
    c.put(l);
    host.exceptions.clear();
    host.openAnswers.push_back(Put("in.qvr", ListsFile(l)));
    // Button1 opens the file queued in openAnswers.
    form.Button1->Click();
    TStringGrid& g = *(form.*c.grid);
    EXPECT_EQ(g.Cell(c.col, 1), c.text);
    // The map draws the known and stake-out points: it names the cell too.
    for (const std::string& e : host.exceptions)
      EXPECT_NE(e.find(c.message), std::string::npos) << e;
    host.exceptions.clear();
    Put("p.qvr", "old");
    host.saveAnswers.push_back(dir.File("p.qvr"));
    form.Button2->Click();
    ASSERT_EQ(host.exceptions.size(), 1u);
    EXPECT_NE(host.exceptions[0].find(c.message), std::string::npos) << host.exceptions[0];
    // The refusal quotes the cell's text and says that it is not a number.
    EXPECT_NE(host.exceptions[0].find("\"" + std::string(c.text) + "\" 不是数字"), std::string::npos);
    EXPECT_EQ(dir.Read("p.qvr"), "old");
    // Another unit and order: the text stays, the numbers beside it change.
    const std::string name = g.Cell(0, 1);
    // Column 3 when the bad value is in column 2, else column 2: a numeric neighbour whose text
    // must change with the units.
    const std::string beside = g.Cell(c.col == 2 ? 3 : 2, 1);
    form.ComboBoxLength->UserSelect(1);
    form.ComboBoxAngle->UserSelect(2);
    form.ComboBoxCoordinate->UserSelect(1);
    // The unit changes must add no exception; the single one left is the save's.
    EXPECT_TRUE(host.exceptions.size() == 1u) << host.exceptions.back();
    EXPECT_EQ(g.Cell(0, 1), name);
    bool kept = false;
    // The coordinate order may move the bad text to another column, so any of columns 1 to 7
    // holding it counts.
    for (int col = 1; col < 8; ++col) kept |= g.Cell(col, 1) == c.text;
    EXPECT_TRUE(kept);
    EXPECT_NE(g.Cell(c.col == 2 ? 3 : 2, 1), beside);
    form.ComboBoxLength->UserSelect(0);
    form.ComboBoxAngle->UserSelect(0);
    form.ComboBoxCoordinate->UserSelect(0);
    EXPECT_EQ(g.Cell(c.col, 1), c.text);
  }
}

TEST_F(ProjectTest, SaveChecksEveryCellBeforeTouchingAFile) {
  const std::string old = "old contents";
  Put("p.qvr", old);
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* message;
  } cases[] = {
      {"point", [&] {
         for (int c = 0; c < 5; ++c) form.StringGrid1->SetCell(c, 1, c == 3 ? "abc" : "1");
       }, "已知点坐标列表 第 1 行第 4 列 \"abc\" 不是数字"},
      {"road", [&] { form.StringGrid5->SetCell(2, 1, "12"); }, "公路放样数据 第 1 行第 2 列 \"\" 不是数字"},
      {"road rows", [&] {
         for (int r = 1; r <= 256; ++r) form.StringGrid5->SetCell(1, r, "1"), form.StringGrid5->SetCell(2, r, "2");
       }, "255"},
      {"codes", [&] {
         for (int r = 1; r <= 101; ++r) form.StringGrid8->SetCell(0, r, "c"), form.StringGrid8->SetCell(1, r, "d");
         form.StringGrid8->SetRowCount(102);
       }, "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.exceptions.clear();
    // Rows 1 to 300 of the three grids are cleared, so each case spoils exactly one grid.
    for (TStringGrid* g : {form.StringGrid1, form.StringGrid5, form.StringGrid8})
      for (int r = 1; r <= 300; ++r) g->ClearRow(r);
    c.spoil();
    host.saveAnswers.push_back(dir.File("p.qvr"));
    form.Button2->Click();
    ASSERT_EQ(host.exceptions.size(), 1u);
    EXPECT_NE(host.exceptions[0].find(c.message), std::string::npos) << host.exceptions[0];
    EXPECT_EQ(dir.Read("p.qvr"), old);
    // A refused save leaves no temporary or backup file in the folder.
    EXPECT_EQ(test::FolderNames(dir.path()), std::set<std::string>{"p.qvr"});
  }
}

TEST_F(ProjectTest, SaveKeepsTheOldFileAsBackupOnlyAfterSuccess) {
  Put("p.qvr", "old");
  Put("p.qvr.BAK", "older");
  ASSERT_EQ(::chmod(dir.File("p.qvr").c_str(), 0640), 0);
  // A full disk: the project file and its older backup stay.
  EXPECT_TRUE(test::InChildWithFileSizeLimit(4096, [&] {
    return !SaveProject(form, dir.File("p.qvr")) && host.messages.size() == 1 &&
           host.messages[0].text ==
               WriteFailureMessage(dir.File("p.qvr"), {WriteFault::Write, EFBIG, true});
  }));
  EXPECT_EQ(dir.Read("p.qvr"), "old");
  EXPECT_EQ(dir.Read("p.qvr.BAK"), "older");
  EXPECT_EQ(test::FolderNames(dir.path()), (std::set<std::string>{"p.qvr", "p.qvr.BAK"}));
  host.saveAnswers.push_back(dir.File("p.qvr"));
  form.Button2->Click();
  // The successful save turns the old file into the backup, replacing the older one, and keeps the
  // file's 0640 mode.
  EXPECT_EQ(dir.Read("p.qvr.BAK"), "old");
  EXPECT_EQ(dir.Read("p.qvr").size(), 16574u);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("p.qvr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(host.dialogFilters.back(), kProjectFilter);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProjectTest, FailedWriteIsReported) {
  // A missing folder and a read-only file each give their own fault kind and error number in the
  // message.
  EXPECT_FALSE(SaveProject(form, dir.File("missing/p.qvr")));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            WriteFailureMessage(dir.File("missing/p.qvr"), {WriteFault::NoFolder, ENOENT}));
  // A read-only project file is not replaced.
  Put("ro.qvr", "old");
  ASSERT_EQ(::chmod(dir.File("ro.qvr").c_str(), 0444), 0);
  EXPECT_FALSE(SaveProject(form, dir.File("ro.qvr")));
  EXPECT_EQ(host.messages.back().text,
            WriteFailureMessage(dir.File("ro.qvr"), {WriteFault::ReadOnly, EACCES, true}));
  EXPECT_EQ(dir.Read("ro.qvr"), "old");
}

TEST_F(ProjectTest, CancelledDialogsChangeNothing) {
  ASSERT_TRUE(OpenBytes(BuildFixture(300).bytes));
  const std::string before = Snapshot(form);
  // No answer is queued, so both dialogs are cancelled.
  form.Button1->Click();
  form.Button2->Click();
  EXPECT_EQ(test::FirstDifference(Snapshot(form), before), "");
  EXPECT_EQ(host.dialogFilters, (std::vector<std::string>{kProjectFilter, kProjectFilter}));
  // Opening the same file again also leaves the picture unchanged.
  host.openAnswers.push_back(dir.File("in.qvr"));
  form.Button1->Click();
  EXPECT_EQ(test::FirstDifference(Snapshot(form), before), "");
}

TEST_F(ProjectTest, LoadingMovesNoPoint) {
  test::Fixture f = BuildFixture(300);
  // Points 0 and 1 get the same north: a line through them is read as it is.
  std::memcpy(&f.bytes[f.pointsAt + f.pointSize + 36], &f.bytes[f.pointsAt + 36], 8);
  ASSERT_TRUE(OpenBytes(f.bytes));
  const MapModel& m = form.st().map;
  EXPECT_EQ(m.PointArray[1].north, 500);
  EXPECT_EQ(m.PointArray[0].north, 500);
  // The maximum north stays at 520, the value of point 2.
  EXPECT_EQ(m.LineArray[0].bounds[2], 520);
  ProjectData d;
  ASSERT_TRUE(ParseProject(Save(), Units{}, d).ok());
  EXPECT_EQ(d.map.PointArray[1].north, 500);
}

TEST_F(ProjectTest, LineWithoutVerticesLoadsWithOpenBounds) {
  test::ProjectSize size;
  size.points = 2, size.lines = 1, size.areas = 1, size.verticesPerLine = 0, size.verticesPerArea = 0;
  ASSERT_TRUE(OpenBytes(test::GenerateProjectFile(size)));
  const TLINE& line = form.st().map.LineArray[0];
  EXPECT_EQ(line.count, 0);
  EXPECT_TRUE(line.vertices.empty());
  // With no vertex, the minimums stay at 9999999.999 and the maximums at -9999999.999.
  EXPECT_EQ(std::vector<double>(line.bounds, line.bounds + 4),
            (std::vector<double>{9999999.999, 9999999.999, -9999999.999, -9999999.999}));
  EXPECT_TRUE(form.st().map.PolygonArray[0].vertices.empty());
}

TEST_F(ProjectTest, RecordSizesByVersion) {
  // A point record is 64 bytes up to 130, 96 from 200 on (two 16-byte texts added) and 100 in
  // version 300 (a station word). A list record in version 300 is 4 bytes longer for its station
  // word: 54 against 58.
  EXPECT_EQ(TPOINT::RecordSize(100), 64u);
  EXPECT_EQ(TPOINT::RecordSize(130), 64u);
  EXPECT_EQ(TPOINT::RecordSize(200), 96u);
  EXPECT_EQ(TPOINT::RecordSize(201), 96u);
  EXPECT_EQ(TPOINT::RecordSize(300), 100u);
  EXPECT_EQ(PointRecordFileSize(200), 54u);
  EXPECT_EQ(PointRecordFileSize(300), 58u);
  EXPECT_EQ(ResectionRecordFileSize(300), 80u);
  EXPECT_EQ(RawRecordFileSize(201), 102u);
  for (const auto& c : kVersions) {
    test::Fixture f = BuildFixture(c.version);
    EXPECT_EQ(f.pointSize, TPOINT::RecordSize(c.version));
    EXPECT_EQ(HeaderWords(c.version), c.version == 100 ? 7 : c.version >= 201 ? 18 : 15);
    EXPECT_EQ(VersionOfMagic(f.bytes.substr(0, 10)), c.version);
  }
}

TEST(TTEXTDefaults, AreTheConstructorValues) {
  MapModel m;
  // The last text slot, index 3999, must still hold the constructor's values.
  const TTEXT& t = m.TextArray[3999];
  EXPECT_STREQ(t.faceName, "宋体");
  EXPECT_EQ(t.height, 20.0);
  EXPECT_EQ(t.angle, 300.0);
  EXPECT_EQ(t.weight, 400);
  EXPECT_EQ(t.charSet, 134);
  EXPECT_EQ(t.backgroundMode, 1);
  EXPECT_STREQ(t.text, "");
  // A fresh line already holds two vertices.
  EXPECT_EQ(m.LineArray[0].vertices.size(), 2u);
}

}  // namespace
}  // namespace qv
