#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/form1.h"
#include "core/project_file.h"
#include "core/station.h"
#include "platform/host.h"
#include "platform/text.h"

namespace qv {
namespace {

using Cells = std::vector<std::string>;
using Box = TEdit* TForm1::*;

Cells RowOf(const TStringGrid& g, int row, int cols) {
  Cells out;
  for (int c = 0; c < cols; ++c) out.push_back(g.Cell(c, row));
  return out;
}

struct Nez {
  double n, e, z;
};

// The page of a project with two stations, filled the way opening a
// project fills it: station 0 at N 1000, E 2000, Z 50 with instrument height
// 1.500 and backsight azimuth 30 degrees; station 1 elsewhere.  Each station
// observed one known point, one raw record and two map points (one of them
// deleted), all at N 1010, E 2000, Z 100 relative to station 0's frame.
class StationTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  TForm1 form{host};

  Lists& lists() { return form.st().lists; }
  Units& units() { return form.st().units; }

  void AddStation(const char* name, double n, double e, double z, double az, double hi,
                  int mode = 0, double bn = 0, double be = 0) {
    StationRecord r;
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::strncpy(r.backsightName, "BS", sizeof r.backsightName - 1);
    r.stationN = n;
    r.stationE = e;
    r.stationZ = z;
    r.backsightAzimuth = az;
    r.instrumentHeight = hi;
    r.orientationMode = mode;
    r.backsightN = bn;
    r.backsightE = be;
    lists().StationList.Append(r);
    ++lists().StationCount;
    const int row = static_cast<int>(lists().StationList.size());
    WriteRecordRow(*form.StringGrid9, row, StationRowCells(row, r, units()));
  }
  void AddKnown(const char* name, Nez p, int station) {
    PointRecord r;
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::strncpy(r.code, "C1", sizeof r.code - 1);
    r.v1 = p.n, r.v2 = p.e, r.v3 = p.z;
    r.station = station;
    lists().KnownPointList.Append(r);
    WriteRecordRow(*form.StringGrid1, static_cast<int>(lists().KnownPointList.size()),
                   KnownPointRowCells(r, units()));
  }
  void AddRaw(const char* name, Nez p, int station) {
    RawRecord r;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.angle1 = 12.3015;
    r.angle2 = 90.0;
    r.distance = 10;
    r.heightValue = 1.5;
    r.length2 = 1.2;
    r.north = p.n, r.east = p.e, r.elevation = p.z;
    r.station = station;
    lists().RawRecordList.Append(r);
    WriteRecordRow(*form.StringGrid7, static_cast<int>(lists().RawRecordList.size()),
                   RawRecordRowCells(r, units()));
  }
  void AddMapPoint(Nez p, int station, int deleted = 0) {
    MapModel& m = form.st().map;
    TPOINT& t = m.PointArray[static_cast<size_t>(++m.PointLast)];
    t.north = p.n, t.east = p.e, t.elevation = p.z;
    t.station = station;
    t.deleted = deleted;
  }
  void SetUp() override { Build(); }
  // Starts again with fresh lists and map in the current units and order.
  void Rebuild() {
    lists() = Lists{};
    form.st().map.PointLast = -1;
    SetUp();
  }
  // Builds the project in the current units and order.
  void Build() {
    AddStation("S1", 1000, 2000, 50, 30, 1.5);
    AddStation("S2", 5000, 6000, 80, 200, 1.7);
    for (int s : {0, 1}) {
      const Nez p{1010, 2000, 100};
      AddKnown(s == 0 ? "K1" : "K2", p, s);
      AddRaw(s == 0 ? "R1" : "R2", p, s);
      AddMapPoint(p, s);
      AddMapPoint(p, s, 1);
    }
  }

  void Select(int row) { form.StringGrid9->SelectCell(0, row); }
  void Type(Box box, const std::string& text) { (form.*box)->SetText(text); }
  void Press() { form.Button3->Click(); }

  // Every record of a station is at p.
  void ExpectStationRecordsAt(int station, Nez p, double tol = 1e-6) {
    const auto k = static_cast<size_t>(station);
    const PointRecord& kp = lists().KnownPointList.items[k];
    const RawRecord& rr = lists().RawRecordList.items[k];
    const TPOINT& m1 = form.st().map.PointArray[2 * k];
    const TPOINT& m2 = form.st().map.PointArray[2 * k + 1];
    for (Nez q : {Nez{kp.v1, kp.v2, kp.v3}, Nez{rr.north, rr.east, rr.elevation},
                  Nez{m1.north, m1.east, m1.elevation}, Nez{m2.north, m2.east, m2.elevation}}) {
      EXPECT_NEAR(q.n, p.n, tol);
      EXPECT_NEAR(q.e, p.e, tol);
      EXPECT_NEAR(q.z, p.z, tol);
    }
  }
  // The grid rows of a station's known point and raw record, as texts
  // "N E Z" in display order.
  std::string KnownRow(int station) {
    const TStringGrid& g = *form.StringGrid1;
    return g.Cell(2, station + 1) + " " + g.Cell(3, station + 1) + " " + g.Cell(4, station + 1);
  }
  std::string RawRow(int station) {
    const TStringGrid& g = *form.StringGrid7;
    return g.Cell(7, station + 1) + " " + g.Cell(8, station + 1) + " " + g.Cell(9, station + 1);
  }
};

// ---- The corrections ----

TEST_F(StationTest, CorrectionsMoveTheRecordsOfTheSelectedStationOnly) {
  struct Case {
    const char* what;
    std::vector<std::pair<Box, std::string>> edits;
    Nez moved;           // where the records of station 0 go
    double heightValue;  // the raw record's instrument height afterwards
  } cases[] = {
      {"azimuth +90 turns clockwise about the station",
       {{&TForm1::Edit27, "120.0000"}}, {1000, 2010, 100}, 1.5},
      {"azimuth -90", {{&TForm1::Edit27, "300.0000"}}, {1000, 1990, 100}, 1.5},
      {"north +1", {{&TForm1::Edit21, "1001.000"}}, {1011, 2000, 100}, 1.5},
      {"east -2.5", {{&TForm1::Edit22, "1997.500"}}, {1010, 1997.5, 100}, 1.5},
      {"instrument height 1.500 -> 1.600 raises the points",
       {{&TForm1::Edit19, "1.600"}}, {1010, 2000, 100.1}, 1.6},
      {"station elevation +1", {{&TForm1::Edit23, "51.000"}}, {1010, 2000, 101}, 1.5},
      {"turn, then shift with the station",
       {{&TForm1::Edit27, "120.0000"}, {&TForm1::Edit21, "1001.000"}, {&TForm1::Edit22, "2002.000"}},
       {1001, 2012, 100}, 1.5},
      {"untouched boxes", {}, {1010, 2000, 100}, 1.5},
  };
  for (int order : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (order ? " (E - N - Z)" : " (N - E - Z)"));
      units().CoordinateOrder = order;
      Rebuild();
      Select(1);
      for (const auto& [box, text] : c.edits) Type(box, text);
      Press();
      EXPECT_TRUE(host.exceptions.empty());
      EXPECT_TRUE(host.messages.empty());
      ExpectStationRecordsAt(0, c.moved, 1e-6);
      ExpectStationRecordsAt(1, {1010, 2000, 100}, 0);  // another station: untouched
      EXPECT_NEAR(lists().RawRecordList.items[0].heightValue, c.heightValue, 1e-12);
      EXPECT_EQ(lists().RawRecordList.items[1].heightValue, 1.5);

      const std::string n = FormatFixed(c.moved.n, 3), e = FormatFixed(c.moved.e, 3);
      const std::string z = FormatFixed(c.moved.z, 3);
      const std::string shown = order == 0 ? n + " " + e + " " + z : e + " " + n + " " + z;
      EXPECT_EQ(KnownRow(0), shown);
      EXPECT_EQ(RawRow(0), shown);
      EXPECT_EQ(form.StringGrid7->Cell(5, 1), FormatFixed(c.heightValue, 3));
      EXPECT_EQ(KnownRow(1), order == 0 ? "1010.000 2000.000 100.000" : "2000.000 1010.000 100.000");
    }
  }
}

TEST_F(StationTest, NinetyDegreeTurnOfThePartExample) {
  Select(1);
  Type(&TForm1::Edit27, "120.0000");
  Press();
  const PointRecord& p = lists().KnownPointList.items[0];
  // Up to the rounding of the pi value 3.1415926545.
  EXPECT_NEAR(p.v1, 1000, 1e-7);
  EXPECT_NEAR(p.v2, 2010, 1e-9);
  EXPECT_EQ(KnownRow(0), "1000.000 2010.000 100.000");
}

TEST_F(StationTest, SecondStationMovesItsOwnRecords) {
  Select(2);
  EXPECT_EQ(lists().SelectedStation, 1);
  Type(&TForm1::Edit21, "5001.000");  // station 1's north, 5000 -> 5001
  Press();
  ExpectStationRecordsAt(0, {1010, 2000, 100}, 0);
  ExpectStationRecordsAt(1, {1011, 2000, 100});
}

TEST_F(StationTest, MovedRecordsWidenTheMapExtents) {
  form.st().map.Extents = MapExtents{};
  Select(1);
  Type(&TForm1::Edit21, "1100.000");
  Type(&TForm1::Edit22, "1900.000");
  Press();
  const MapExtents& x = form.st().map.Extents;
  EXPECT_EQ(x.maxN, 1110);  // the moved records
  EXPECT_EQ(x.minN, 1100);  // the moved station
  EXPECT_EQ(x.minE, 1900);
  EXPECT_EQ(x.maxE, 1900);
}

TEST_F(StationTest, UntouchedBoxesMoveNothingExactly) {
  // Stored values with more decimals than the boxes show.
  lists().StationList.items[0].stationN = 1000.0004;
  lists().StationList.items[0].backsightAzimuth = 30.00001;
  lists().KnownPointList.items[0].v1 = 1010.12345678;
  Select(1);
  const auto before = lists().KnownPointList.items[0];
  Press();
  const auto& after = lists().KnownPointList.items[0];
  EXPECT_EQ(after.v1, before.v1);
  EXPECT_EQ(after.v2, before.v2);
  EXPECT_EQ(after.v3, before.v3);
  EXPECT_EQ(lists().StationList.items[0].stationN, 1000.0004);
  EXPECT_EQ(lists().StationList.items[0].backsightAzimuth, 30.00001);
}

// ---- After a recomputation ----

TEST_F(StationTest, PressingAgainChangesNothing) {
  Select(1);
  Type(&TForm1::Edit21, "1001.000");
  Type(&TForm1::Edit27, "120.0000");
  Type(&TForm1::Edit19, "1.600");
  Press();
  const StationRecord& s = lists().StationList.items[0];
  EXPECT_DOUBLE_EQ(s.stationN, 1001);
  EXPECT_DOUBLE_EQ(s.backsightAzimuth, 120);
  EXPECT_DOUBLE_EQ(s.instrumentHeight, 1.6);
  EXPECT_EQ(s.stationE, 2000);
  // The grid row and both columns of boxes show the corrected station.
  EXPECT_EQ(RowOf(*form.StringGrid9, 1, 10),
            (Cells{"1", "1.600", "S1", "BS", "1001.000", "2000.000", "50.000", "", "", "120.0000"}));
  EXPECT_EQ(form.Edit10->Text(), "1001.000");
  EXPECT_EQ(form.Edit21->Text(), "1001.000");
  EXPECT_EQ(form.Edit18->Text(), "120.0000");
  EXPECT_EQ(form.Edit8->Text(), "1.600");

  const PointRecord known = lists().KnownPointList.items[0];
  const RawRecord raw = lists().RawRecordList.items[0];
  const Cells row1 = RowOf(*form.StringGrid1, 1, 5);
  Press();
  EXPECT_EQ(lists().KnownPointList.items[0].v1, known.v1);
  EXPECT_EQ(lists().KnownPointList.items[0].v2, known.v2);
  EXPECT_EQ(lists().KnownPointList.items[0].v3, known.v3);
  EXPECT_EQ(lists().RawRecordList.items[0].heightValue, raw.heightValue);
  EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), row1);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(StationTest, PressWithoutSelectionSaysSoAndMovesNothing) {
  // Opening a project leaves the last station current and the station count
  // at 2: neither is a choice of the user.
  ASSERT_EQ(lists().StationList.current, 1);
  Type(&TForm1::Edit21, "1001.000");
  Press();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "没有选中测站: 请先在测站列表中选择一个测站。");
  EXPECT_EQ(host.messages[0].caption, "警告信息");
  ExpectStationRecordsAt(0, {1010, 2000, 100}, 0);
  ExpectStationRecordsAt(1, {1010, 2000, 100}, 0);

  // A project read after a choice starts without one.
  Select(1);
  Rebuild();
  Press();
  EXPECT_EQ(host.messages.size(), 2u);
  ExpectStationRecordsAt(0, {1010, 2000, 100}, 0);
}

// ---- Grid rows that no longer show their records ----

TEST_F(StationTest, EditedClearedAndImportedRowsAreLeftAndCounted) {
  lists() = Lists{};
  form.st().map.PointLast = -1;
  AddStation("S1", 1000, 2000, 50, 30, 1.5);
  for (const char* name : {"A", "B", "C", "D"}) AddKnown(name, {1010, 2000, 100}, 0);
  AddRaw("R", {1010, 2000, 100}, 0);
  form.StringGrid1->UserEdit(3, 2, "2000.500");   // B: edited east
  form.StringGrid1->ClearRow(3);                  // C: cleared
  form.StringGrid1->UserEdit(0, 4, "IMPORTED");   // D: another point now
  form.StringGrid7->UserEdit(9, 1, "99.000");     // R: edited elevation
  Select(1);
  Type(&TForm1::Edit21, "1001.000");
  Press();
  // Every record moved; only the first known-point row was rewritten.
  for (const auto& p : lists().KnownPointList.items) EXPECT_DOUBLE_EQ(p.v1, 1011);
  EXPECT_DOUBLE_EQ(lists().RawRecordList.items[0].north, 1011);
  EXPECT_EQ(RowOf(*form.StringGrid1, 1, 5), (Cells{"A", "C1", "1011.000", "2000.000", "100.000"}));
  EXPECT_EQ(RowOf(*form.StringGrid1, 2, 5), (Cells{"B", "C1", "1010.000", "2000.500", "100.000"}));
  EXPECT_EQ(RowOf(*form.StringGrid1, 3, 5), (Cells{"", "", "", "", ""}));
  EXPECT_EQ(RowOf(*form.StringGrid1, 4, 5),
            (Cells{"IMPORTED", "C1", "1010.000", "2000.000", "100.000"}));
  EXPECT_EQ(form.StringGrid7->Cell(7, 1), "1010.000");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("已知点列表 3 行和原始数据记录列表 1 行"),
            std::string::npos)
      << host.messages[0].text;
}

TEST_F(StationTest, RowsReExpressedInOtherUnitsAreStillRewritten) {
  // Values whose display rounds differently when the rounded text is
  // converted than when the value itself is.
  lists().KnownPointList.items[0].v1 = 1010.0004;
  WriteRecordRow(*form.StringGrid1, 1, KnownPointRowCells(lists().KnownPointList.items[0], units()));
  lists().RawRecordList.items[0].angle1 = 12.30594;
  WriteRecordRow(*form.StringGrid7, 1, RawRecordRowCells(lists().RawRecordList.items[0], units()));
  form.ComboBoxLength->UserSelect(1);  // Feet
  form.ComboBoxAngle->UserSelect(1);   // Gon
  ASSERT_EQ(units().LengthUnit, 1);
  ASSERT_EQ(units().AngleUnit, 1);
  // The rounded text converted is not the value converted.
  ASSERT_NE(form.StringGrid1->Cell(2, 1), FormatDistance(1010.0004, 1));
  Select(1);
  EXPECT_EQ(form.Edit10->Text(), "3280.833");
  Type(&TForm1::Edit21, "3283.833");  // 3 US feet north
  Press();
  EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
  EXPECT_NEAR(lists().KnownPointList.items[0].v1, 1010.0004 + 3 * 0.3048006096012195, 1e-9);
  EXPECT_EQ(form.StringGrid1->Cell(2, 1), FormatDistance(1010.0004 + 3 * 0.3048006096012195, 1));
}

// After any change of units, every row the program wrote and nobody changed
// is rewritten, however far re-expressing it rounded it, and a save (the
// known points are saved from their grid) keeps the corrections; a row
// really edited after the change is still left, with the warning.
TEST_F(StationTest, EveryUnchangedRowIsRewrittenAfterAChangeOfUnits) {
  struct Case {
    const char* what;
    int lengthUnit, angleUnit;
    const char* northBox;  // station north + 1 unit of the length unit
  } cases[] = {
      {"Meter -> Feet", 1, 0, "3281.833"},
      {"Degree -> Gon", 0, 1, "1001.000"},
      {"Degree -> Mil", 0, 2, "1001.000"},
      {"Meter -> InterFeet, Degree -> Mil", 2, 2, "3281.840"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    units() = Units{};
    lists() = Lists{};
    form.st().map.PointLast = -1;
    host.messages.clear();
    form.ComboBoxLength->SetItemIndex(0);
    form.ComboBoxAngle->SetItemIndex(0);
    AddStation("S0", 1000, 2000, 50, 30, 1.5);
    // Coordinates a little either side of a rounding edge, and raw records
    // whose angles have every number of seconds.
    for (int k = 0; k < 60; ++k) {
      const std::string name = "K" + std::to_string(k);
      AddKnown(name.c_str(), {1010 + k * 0.00025, 2000 - k * 0.0015, 100 + k * 0.0005}, 0);
      AddRaw(name.c_str(), {1010 + k * 0.0015, 2000, 100}, 0);
      RawRecord& r = lists().RawRecordList.items.back();
      r.angle1 = 12 + k * 0.01 + k * 0.0001;
      r.angle2 = 359 + k * 0.01 + (59 - k) * 0.0001;
      WriteRecordRow(*form.StringGrid7, k + 1, RawRecordRowCells(r, units()));
    }
    if (c.lengthUnit != 0) form.ComboBoxLength->UserSelect(c.lengthUnit);
    if (c.angleUnit != 0) form.ComboBoxAngle->UserSelect(c.angleUnit);
    ASSERT_TRUE(host.exceptions.empty());
    Select(1);
    Type(&TForm1::Edit21, c.northBox);
    Press();
    EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
    for (int k = 0; k < 60; ++k) {
      EXPECT_EQ(RowOf(*form.StringGrid1, k + 1, 5), KnownPointRowCells(lists().KnownPointList.items[k], units())) << k;
      EXPECT_EQ(RowOf(*form.StringGrid7, k + 1, 10), RawRecordRowCells(lists().RawRecordList.items[k], units())) << k;
    }
    // The save stores the corrected known points, as shown.
    ProjectData d;
    ASSERT_TRUE(ParseProject(BuildProjectFile(form), Units{}, d).ok());
    ASSERT_EQ(d.lists.KnownPointList.size(), 60u);
    const double unit = c.lengthUnit == 0 ? 1 : c.lengthUnit == 1 ? 0.3048006096012195 : 0.3048;
    for (int k = 0; k < 60; ++k) {
      const PointRecord& saved = d.lists.KnownPointList.items[k];
      const PointRecord& moved = lists().KnownPointList.items[k];
      EXPECT_NEAR(moved.v1, 1010 + k * 0.00025 + unit, 1e-9);
      EXPECT_NEAR(saved.v1, moved.v1, 0.0005 * unit + 1e-9) << k;
    }
    // A row the user edits after the change is left, and said so.
    form.StringGrid1->UserEdit(4, 7, "1.000");
    Select(1);
    Type(&TForm1::Edit22, c.lengthUnit == 0 ? "2001.000" : FormatDistance(2001, c.lengthUnit));
    Press();
    EXPECT_EQ(form.StringGrid1->Cell(4, 7), "1.000");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("已知点列表 1 行和原始数据记录列表 0 行"), std::string::npos)
        << host.messages[0].text;
  }
}

// Coordinates with a zone prefix and northings above ten million metres are
// taken from the boxes as they are: untouched boxes move nothing, a
// correction of one unit moves by one unit.
TEST_F(StationTest, ZonePrefixedCoordinatesAreCorrectedAsTheyAre) {
  struct Case {
    const char* what;
    int lengthUnit;
    double unit;  // metres
  } cases[] = {{"Meter", 0, 1}, {"Feet", 1, 0.3048006096012195}, {"InterFeet", 2, 0.3048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    units().LengthUnit = c.lengthUnit;
    lists() = Lists{};
    form.st().map.PointLast = -1;
    AddStation("S0", 15712345.678, 20512345.678, 50, 30, 1.5);
    AddKnown("K0", {15712355.678, 20512345.678, 10000100}, 0);
    Select(1);
    EXPECT_EQ(form.Edit22->Text(), FormatDistance(20512345.678, c.lengthUnit));
    Press();
    EXPECT_NEAR(lists().KnownPointList.items[0].v1, 15712355.678, 1e-6);
    EXPECT_NEAR(lists().KnownPointList.items[0].v2, 20512345.678, 1e-6);
    Type(&TForm1::Edit21, FormatFixed(StrToFloat(form.Edit21->Text()) + 1, 3));
    Press();
    EXPECT_NEAR(lists().KnownPointList.items[0].v1, 15712355.678 + c.unit, 1e-6);
    EXPECT_NEAR(lists().StationList.items[0].stationN, 15712345.678 + c.unit, 1e-6);
    EXPECT_NEAR(lists().KnownPointList.items[0].v3, 10000100, 1e-6);
    EXPECT_TRUE(host.messages.empty());
  }
}

// ---- The selection ----

TEST_F(StationTest, SelectionFillsTheBoxesInBothOrders) {
  struct Case {
    int order;
    Cells stored;  // Edit8, Edit9, Edit10, Edit13, Edit14, Edit15, Edit16, Edit17, Edit18
  } cases[] = {
      {0, {"1.500", "S1", "1000.000", "2000.000", "50.000", "BS", "", "", "30.0000"}},
      {1, {"1.500", "S1", "1000.000", "2000.000", "50.000", "BS", "", "", "30.0000"}},
  };
  for (const Case& c : cases) {
    lists() = Lists{};
    units().CoordinateOrder = c.order;
    AddStation("S1", 1000, 2000, 50, 30, 1.5);
    ASSERT_EQ(form.StringGrid9->Cell(c.order == 0 ? 4 : 5, 1), "1000.000");
    Select(1);
    const Cells stored{form.Edit8->Text(),  form.Edit9->Text(),  form.Edit10->Text(),
                       form.Edit13->Text(), form.Edit14->Text(), form.Edit15->Text(),
                       form.Edit16->Text(), form.Edit17->Text(), form.Edit18->Text()};
    const Cells corrected{form.Edit19->Text(), form.Edit20->Text(), form.Edit21->Text(),
                          form.Edit22->Text(), form.Edit23->Text(), form.Edit24->Text(),
                          form.Edit25->Text(), form.Edit26->Text(), form.Edit27->Text()};
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(corrected, c.stored);
    EXPECT_FALSE(form.Edit25->Enabled());
    EXPECT_FALSE(form.Edit26->Enabled());
    EXPECT_TRUE(form.Edit27->Enabled());
  }
}

TEST_F(StationTest, HeadingRowEmptyRowAndRowWithoutRecordSelectNothing) {
  Select(1);
  form.StringGrid9->SetCell(0, 3, "3");  // a row without a station record
  for (int row : {0, 4, 3}) {
    Select(row);
    EXPECT_EQ(lists().SelectedStation, 0) << row;
    EXPECT_EQ(form.Edit9->Text(), "S1") << row;
  }
  EXPECT_TRUE(host.exceptions.empty());
}

// ---- The automatic azimuth ----

class BacksightTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    // Station 2, by its backsight at N 1100, E 2100: azimuth 45 degrees.
    AddStation("S3", 1000, 2000, 50, 45, 1.5, 1, 1100, 2100);
    AddKnown("K3", {1010, 2000, 100}, 2);
  }
};

TEST_F(BacksightTest, CoordinateBoxesRewriteTheAzimuthInBothOrders) {
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    units().CoordinateOrder = order;
    Rebuild();
    Select(3);
    EXPECT_EQ(form.Edit16->Text(), "1100.000");  // north whatever the order
    EXPECT_EQ(form.Edit17->Text(), "2100.000");
    EXPECT_EQ(form.Edit27->Text(), "45.0000");
    EXPECT_TRUE(form.Edit25->Enabled());
    EXPECT_TRUE(form.Edit26->Enabled());
    EXPECT_FALSE(form.Edit27->Enabled());

    struct Step {
      Box box;
      const char* text;
      const char* azimuth;
    } steps[] = {{&TForm1::Edit25, "1000", "90.0000"},     // due east
                 {&TForm1::Edit25, "900", "135.0000"},     // south-east
                 {&TForm1::Edit26, "2000", "180.0000"},    // due south
                 {&TForm1::Edit21, "900", "270.0000"},     // the station moved onto it
                 {&TForm1::Edit21, "1000.000", "180.0000"},
                 {&TForm1::Edit26, "", "180.0000"},        // an empty box: no update
                 {&TForm1::Edit26, "2100", "135.0000"}};
    for (const Step& s : steps) {
      Type(s.box, s.text);
      EXPECT_EQ(form.Edit27->Text(), s.azimuth) << s.text;
    }
    // A box that is not a number: the conversion error is shown and the
    // azimuth stays.
    Type(&TForm1::Edit25, "9x");
    EXPECT_EQ(host.exceptions.size(), 1u);
    EXPECT_EQ(form.Edit27->Text(), "135.0000");
    Type(&TForm1::Edit25, "900");
    host.exceptions.clear();

    // The turn from 45 to 135 degrees: +90 about the station.
    Press();
    EXPECT_TRUE(host.exceptions.empty());
    const PointRecord& p = lists().KnownPointList.items[2];
    EXPECT_NEAR(p.v1, 1000, 1e-6);
    EXPECT_NEAR(p.v2, 2010, 1e-6);
    const StationRecord& s = lists().StationList.items[2];
    EXPECT_DOUBLE_EQ(s.backsightN, 900);
    EXPECT_DOUBLE_EQ(s.backsightAzimuth, 135);
    EXPECT_EQ(form.Edit16->Text(), "900.000");
    EXPECT_EQ(form.Edit18->Text(), "135.0000");
    ExpectStationRecordsAt(0, {1010, 2000, 100}, 0);
  }
}

TEST_F(BacksightTest, NoUpdateForAStationByAzimuthOrWithoutSelection) {
  Type(&TForm1::Edit21, "1");
  Type(&TForm1::Edit22, "1");
  Type(&TForm1::Edit25, "2");
  Type(&TForm1::Edit26, "2");
  EXPECT_EQ(form.Edit27->Text(), "");  // no station chosen
  Select(1);                            // by azimuth
  Type(&TForm1::Edit25, "2");
  Type(&TForm1::Edit26, "3");
  EXPECT_EQ(form.Edit27->Text(), "30.0000");
  // Choosing the station by coordinates after typing garbage into a box
  // raises no error: the boxes are filled before any azimuth is computed.
  Type(&TForm1::Edit22, "abc");
  Select(3);
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(form.Edit27->Text(), "45.0000");
}

// A backsight on the station itself gives no direction: the recomputation
// refuses, whichever point was moved onto the other, and changes nothing.
// A station stored that way can still have its heights corrected.
TEST_F(BacksightTest, ABacksightOnTheStationIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::pair<Box, std::string>> edits;
    bool refused;
  } cases[] = {
      {"station onto its backsight", {{&TForm1::Edit21, "1100"}, {&TForm1::Edit22, "2100"}}, true},
      {"backsight onto the station", {{&TForm1::Edit25, "1000"}, {&TForm1::Edit26, "2000"}}, true},
      {"both onto a third point",
       {{&TForm1::Edit21, "1200"}, {&TForm1::Edit22, "2200"}, {&TForm1::Edit25, "1200"},
        {&TForm1::Edit26, "2200"}},
       true},
      {"moved onto it and back", {{&TForm1::Edit21, "1100"}, {&TForm1::Edit22, "2100"},
                                  {&TForm1::Edit21, "1000"}, {&TForm1::Edit22, "2000"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rebuild();
    host.messages.clear();
    Select(3);
    for (const auto& [box, text] : c.edits) Type(box, text);
    const Cells stationRow = RowOf(*form.StringGrid9, 3, 10);
    const Cells knownRow = RowOf(*form.StringGrid1, 3, 5);
    Press();
    EXPECT_TRUE(host.exceptions.empty());
    const PointRecord& p = lists().KnownPointList.items[2];
    const StationRecord& s = lists().StationList.items[2];
    if (c.refused) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].text,
                "后视点与测站重合, 无法确定后视方位角: 请改正测站或后视点坐标后再重算。");
      EXPECT_EQ(host.messages[0].caption, "警告信息");
      EXPECT_EQ(p.v1, 1010);
      EXPECT_EQ(p.v2, 2000);
      EXPECT_EQ(s.stationN, 1000);
      EXPECT_EQ(s.backsightN, 1100);
      EXPECT_EQ(s.backsightAzimuth, 45);
      EXPECT_EQ(RowOf(*form.StringGrid9, 3, 10), stationRow);
      EXPECT_EQ(RowOf(*form.StringGrid1, 3, 5), knownRow);
    } else {
      EXPECT_TRUE(host.messages.empty());
      EXPECT_NEAR(p.v1, 1010, 1e-9);
      EXPECT_NEAR(p.v2, 2000, 1e-9);
    }
  }
  // A station stored on its own backsight: a correction of the instrument
  // height alone needs no direction.
  lists() = Lists{};
  form.st().map.PointLast = -1;
  host.messages.clear();
  AddStation("S0", 1000, 2000, 50, 45, 1.5, 1, 1000, 2000);
  AddKnown("K0", {1010, 2000, 100}, 0);
  Select(1);
  Type(&TForm1::Edit19, "1.600");
  Press();
  EXPECT_TRUE(host.messages.empty());
  EXPECT_NEAR(lists().KnownPointList.items[0].v3, 100.1, 1e-9);
  EXPECT_EQ(lists().KnownPointList.items[0].v1, 1010);
}

// ---- Failures ----

TEST_F(StationTest, BoxThatIsNotANumberStopsBeforeAnythingMoves) {
  Select(1);
  Type(&TForm1::Edit21, "1001.000");
  for (Box box : {&TForm1::Edit19, &TForm1::Edit23, &TForm1::Edit27}) {
    const std::string keep = (form.*box)->Text();
    Type(box, "");
    Press();
    Type(box, keep);
  }
  EXPECT_EQ(host.exceptions.size(), 3u);
  ExpectStationRecordsAt(0, {1010, 2000, 100}, 0);
  EXPECT_EQ(lists().StationList.items[0].stationN, 1000);
}

TEST(StationMoverTest, TurnShiftAndRaise) {
  StationMover m({.stationN = 1000, .stationE = 2000, .dN = 1, .dE = 2, .dAz = 180, .dZ = 0.5,
                  .dH = 0.1});
  double n = 1010, e = 2005, z = 7;
  m.Move(n, e, z);
  EXPECT_NEAR(n, 1000 + 1 - 10, 1e-6);
  EXPECT_NEAR(e, 2000 + 2 - 5, 1e-6);
  EXPECT_DOUBLE_EQ(z, 7.6);
}

}  // namespace
}  // namespace qv
