// A map point on the screen (pictogram and labels) and in DXF (symbol,
// labels, number and elevation entities).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "core/symbol_tables.h"
#include "core/view.h"
#include "dxf_lines.h"
#include "dxf_pairs.h"
#include "platform/device_context.h"
#include "symbols/feature_dxf.h"
#include "symbols/point_feature.h"

namespace qv {
namespace {

using test::DxfLines;

// Every recorded Text call carries these flags, so the expected strings append them.
const std::string kFlags = std::to_string(DT_NOCLIP | DT_WORDBREAK);

// The point lands on pixel (100, 100) of a 746 x 445 view.
struct ScreenFixture : ::testing::Test {
  ViewState view;
  MapModel map;
  RecordingDC dc;
  TPOINT p;
  ScreenFixture() {
    view.ViewOriginX = 1000;
    view.ViewOriginY = 2000;
    // The point sits 345.25 north of ViewOriginX and 100.5 east of ViewOriginY; with the 445-pixel
    // view height this is the pixel (100, 100).
    p.north = 1000 + 345.25;
    p.east = 2000 + 100.5;
    map.NameList16[0] = "K1";
    // NameListLast 0 makes index 0 the only used name, so any other nameIndex counts as no name.
    map.NameListLast = 0;
  }
  std::vector<std::string> Draw() {
    // Clearing first leaves only this point's calls, whatever an earlier Draw or setup recorded.
    dc.Clear();
    DrawPoint(dc, view, 445, map, p);
    return dc.calls;
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    bool afterSymbol = false;
    for (const std::string& c : Draw()) {
      // Once the first Text call is seen every later call is kept, so the underline Polyline after
      // the labels counts as a label while the pictogram's calls before it do not.
      afterSymbol = afterSymbol || c.rfind("Text", 0) == 0;
      if (afterSymbol) out.push_back(c);
    }
    return out;
  }
};

TEST_F(ScreenFixture, DeletedPointDrawsNothing) {
  p.deleted = 1;
  // A deleted point returns false before recording any call.
  EXPECT_FALSE(DrawPoint(dc, view, 445, map, p));
  EXPECT_TRUE(dc.calls.empty());
}

TEST_F(ScreenFixture, ControlPointLabels) {
  p.symbol = 5;
  p.nameIndex = 0;
  p.elevation = 12.3456;
  p.showElevation = 1;  // the control label only
  // Each text box is 240 pixels wide and 320 high from its corner: the name at (108, 86) ends at
  // (348, 406). The elevation is rounded to two decimals, 12.3456 giving " 12.35", and the
  // underline runs from x 108 to 150 on the point's row.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Text 108,86,348,406 " + kFlags + " 'K1'",
                                                "Text 105,100,345,420 " + kFlags + " ' 12.35'",
                                                "Polyline 108,100 150,100"}));
  // The labels leave the background mode transparent.
  EXPECT_EQ(dc.BkMode(), TRANSPARENT);
}

// Names outside the used entries of the name table are no name; the
// elevation and the line are still drawn.
TEST_F(ScreenFixture, ControlPointWithoutAName) {
  p.symbol = 1;
  for (int nameIndex : {-1, 1, 99, 100, 1 << 30}) {
    p.nameIndex = nameIndex;
    const auto labels = Labels();
    ASSERT_EQ(labels.size(), 3u);
    // Indices below 0 or past NameListLast give an empty name text, yet the elevation text and the
    // underline still follow.
    EXPECT_EQ(labels[0], "Text 108,86,348,406 " + kFlags + " ''") << nameIndex;
  }
}

TEST_F(ScreenFixture, ElevationLabelOfOtherPoints) {
  p.elevation = 12.3456;
  struct Case {
    int symbol, flag;
    bool label;
  } cases[] = {{0, 1, true}, {12, 1, true}, {186, 1, true}, {-3, 1, true}, {500, 1, true},
               {0, 0, false}, {40, 2, false}, {40, -1, false}};
  for (const Case& c : cases) {
    p.symbol = c.symbol;
    p.showElevation = c.flag;
    const auto labels = Labels();
    if (c.label)
      EXPECT_EQ(labels, std::vector<std::string>{"Text 100,90,340,410 " + kFlags + " ' 12.3'"})
          << c.symbol;
    else
      EXPECT_TRUE(labels.empty()) << c.symbol;
  }
}

// Labels are drawn in the device context's current font and text colour.
TEST_F(ScreenFixture, LabelsKeepTheCurrentFontAndColour) {
  LogFont f;
  f.height = 20;
  const HGDIOBJ font = dc.CreateFontIndirect(f);
  dc.SelectObject(font);
  dc.SetTextColor(clRed);
  p.symbol = 2;
  // Neither the pictogram nor the labels leave a different font or text colour selected.
  Draw();
  EXPECT_EQ(dc.Font()->height, 20);
  EXPECT_EQ(dc.TextColor(), clRed);
}

// Points whose pictogram and labels lie outside the picture cost no drawing,
// also where their pixels would overflow.
TEST_F(ScreenFixture, PointsOutsideTheViewDrawNothing) {
  p.symbol = 3;
  p.showElevation = 1;
  for (double dx : {-2000.0, 2000.0, 1e300}) {
    p.east = 2000 + dx;
    // Offsets of 2000 metres either way, and 1e300 whose pixel would overflow, record no call at
    // all.
    EXPECT_TRUE(Draw().empty()) << dx;
  }
  p.east = 2000 - 29.5;  // the pictogram and the labels reach into the view
  const auto calls = Draw();
  ASSERT_EQ(calls.size(), 5u);
  // Five calls are recorded; the third is the name text starting at x -21, 8 pixels right of the
  // point just as it starts at 108 for a point at pixel 100.
  EXPECT_EQ(calls[2].rfind("Text -21,86", 0), 0u);
}

// ---------------------------------------------------------------------------

struct DxfFixture : ::testing::Test {
  OutputSink sink;
  DxfContext ctx;
  MapModel map;
  SymbolTables tables;
  SymbolDxfOptions options;
  DxfWriter w{sink, ctx, map};
  TPOINT p;
  DxfFixture() {
    // At output scale 1000 the INSERT scale factors are 1.
    ctx.DxfOutputScale = 1000;
    ctx.ElevationDecimals = 1;
    // Row r's block is named 100 + r, so symbol 3 inserts block "103" and symbol 40 block "140".
    for (int r = 0; r < SymbolTables::kRows; ++r) tables.PointSymbolCodes[r] = 100 + r;
    options.tables = &tables;
    map.LayerNames[3] = "KZD";
    map.NameList16[4] = "G7";
    // Index 4 is the last used name, so nameIndex 4 gives "G7" and 7 lies past the names.
    map.NameListLast = 4;
    p.layer = 3;
    p.colour = 5;
    p.north = 3000;
    p.east = 500;
    p.elevation = 12.5;
    p.number = 42;
  }
  std::string Take() {
    std::string s = sink.Buffer();
    sink.Buffer().clear();
    return s;
  }
  // "TYPE handle layer" per entity.
  std::vector<std::string> Entities() {
    WritePointDxf(w, options, p);
    std::vector<std::string> out;
    for (const auto& pair : test::DxfPairs(Take())) {
      if (pair.code == 0) out.push_back(pair.value);
      if (pair.code == 8 || pair.code == 5) out.back() += " " + pair.value;
    }
    return out;
  }
};

// Number and elevation entities go to these two fixed layers whatever the point's own layer.
const std::string kNumberLayer = "序号", kElevationLayer = "高程标注";

TEST_F(DxfFixture, ControlPointByteExact) {
  p.symbol = 3;
  p.nameIndex = 4;
  // A control point writes eight entities: the INSERT, the name and elevation TEXTs and the
  // underline on its own layer, then a POINT and a TEXT each on the number and the elevation
  // layers.
  EXPECT_TRUE(WritePointDxf(w, options, p));
  // The name text sits at E + 2.5, N + 0.5 and the elevation text at N - 3; the underline runs
  // from E + 2.5 to E + 2.5 x 7 = 517.5, since " 12.500" has 7 bytes. Only the underline carries
  // the point's colour 5, while the INSERT has colour 0; the elevation-layer text sits at N - 1.2.
  EXPECT_EQ(
      Take(),
      DxfLines({
          "  0", "INSERT", "  5", "1770", "100", "AcDbEntity", "  8", "KZD", " 62", "0", "100",
          "AcDbBlockReference", "  2", "103", " 10", "500.000000", " 20", "3000.000000", " 30",
          "12.500000", " 41", "1.000000", " 42", "1.000000", " 43", "1.000000", " 50", "0.000000",
          "  0", "TEXT", "  5", "1771", "100", "AcDbEntity", "  8", "KZD", " 62", "     2", "100",
          "AcDbText", " 10", "502.500000", " 20", "3000.500000", " 30", "12.500000", " 40",
          "2.500000", "  1", "G7", "100", "AcDbText",
          "  0", "TEXT", "  5", "1772", "100", "AcDbEntity", "  8", "KZD", " 62", "     3", "100",
          "AcDbText", " 10", "500.000000", " 20", "2997.000000", " 30", "12.500000", " 40",
          "2.500000", "  1", " 12.500", "100", "AcDbText",
          "  0", "LWPOLYLINE", "  5", "1773", "330", "1F", "100", "AcDbEntity", "  8", "KZD", " 62",
          "5", "  6", "BYLAYER", "100", "AcDbPolyline", " 90", "2", " 70", " 0", " 43", " 0.0",
          " 10", "502.500000", " 20", "3000.000000", " 10", "517.500000", " 20", "3000.000000",
          "  0", "POINT", "  5", "1774", "100", "AcDbEntity", "  8", kNumberLayer, "100",
          "AcDbPoint", " 10", "500.000000", " 20", "3000.000000", " 30", "12.500000",
          "  0", "TEXT", "  5", "1775", "100", "AcDbEntity", "  8", kNumberLayer, "100", "AcDbText",
          " 10", "500.000000", " 20", "3000.000000", " 30", "12.500000", " 40", "2.000000", "  1",
          " 42", "100", "AcDbText",
          "  0", "POINT", "  5", "1776", "100", "AcDbEntity", "  8", kElevationLayer, "100",
          "AcDbPoint", " 10", "500.000000", " 20", "3000.000000", " 30", "12.500000",
          "  0", "TEXT", "  5", "1777", "100", "AcDbEntity", "  8", kElevationLayer, "100",
          "AcDbText", " 10", "500.000000", " 20", "2998.800000", " 30", "12.500000", " 40",
          "2.000000", "  1", " 12.500", "100", "AcDbText",
      }));
  // Eight entities from 0x1770 leave the counter at 0x1778.
  EXPECT_EQ(ctx.DxfHandleCounter, 0x1778);
  EXPECT_EQ(ctx.DxfLinetypeName, "BYLAYER");
}

TEST_F(DxfFixture, PointZeroWithTheFlagIsACircleAndItsElevation) {
  p.symbol = 0;
  p.showElevation = 1;
  ctx.DxfOutputScale = 500;
  WritePointDxf(w, options, p);
  // At scale 500 the symbol-0 CIRCLE has radius 0.05 and is followed on the point's layer by a
  // one-decimal elevation TEXT of height 1.0 with no colour group.
  const std::string s = Take();
  EXPECT_EQ(s.rfind(DxfLines({"  0", "CIRCLE", "  5", "1770", "330", "1F", "100", "AcDbEntity",
                              "  8", "KZD", " 62", "0", "  6", "BYLAYER", "100", "AcDbCircle",
                              " 10", "500.000000", " 20", "3000.000000", " 30", "12.500000",
                              " 40", "0.050000",
                              "  0", "TEXT", "  5", "1771", "100", "AcDbEntity", "  8", "KZD",
                              "100", "AcDbText", " 10", "500.000000", " 20", "3000.000000",
                              " 30", "12.500000", " 40", "1.000000", "  1", " 12.5", "100",
                              "AcDbText"}),
                    0),
            0u)
      << s;
}

TEST_F(DxfFixture, InsertOfACodedSymbolByteExact) {
  p.symbol = 40;
  p.elevation = -10000;
  // Block "140" for symbol 40, the elevation -10000 written as z 0, and the next entity already a
  // POINT: no label on the point's own layer.
  WritePointDxf(w, options, p);
  const std::string s = Take();
  EXPECT_EQ(s.rfind(DxfLines({"  0", "INSERT", "  5", "1770", "100", "AcDbEntity", "  8", "KZD",
                              " 62", "0", "100", "AcDbBlockReference", "  2", "140", " 10",
                              "500.000000", " 20", "3000.000000", " 30", "0.000000", " 41",
                              "1.000000", " 42", "1.000000", " 43", "1.000000", " 50",
                              "0.000000", "  0", "POINT"}),
                    0),
            0u)
      << s;
}

// An elevation below -9999.8: no elevation pair; the number pair keeps it.
TEST_F(DxfFixture, ElevationBelowTheFloorByteExact) {
  p.symbol = -1;
  p.elevation = -9999.9;
  p.showElevation = 1;
  ctx.ElevationDecimals = 2;
  WritePointDxf(w, options, p);
  // The text on the point's layer keeps z -9999.9 and shows " -9999.900" for ElevationDecimals 2.
  EXPECT_EQ(Take(), DxfLines({"  0", "TEXT", "  5", "1770", "100", "AcDbEntity", "  8", "KZD",
                              "100", "AcDbText", " 10", "500.000000", " 20", "3000.000000", " 30",
                              "-9999.900000", " 40", "2.000000", "  1", " -9999.900", "100",
                              "AcDbText",
                              "  0", "POINT", "  5", "1771", "100", "AcDbEntity", "  8",
                              kNumberLayer, "100", "AcDbPoint", " 10", "500.000000", " 20",
                              "3000.000000", " 30", "-9999.900000",
                              "  0", "TEXT", "  5", "1772", "100", "AcDbEntity", "  8",
                              kNumberLayer, "100", "AcDbText", " 10", "500.000000", " 20",
                              "3000.000000", " 30", "-9999.900000", " 40", "2.000000", "  1",
                              " 42", "100", "AcDbText"}));
}

// The edge cases as (entity, layer, handle) sequences.
TEST_F(DxfFixture, EntitySequences) {
  const std::string N = kNumberLayer, E = kElevationLayer;
  struct Case {
    const char* what;
    int symbol, flag;
    bool all;
    double h;
    std::vector<std::string> entities;
  } cases[] = {
      {"0 with the flag", 0, 1, false, 15,
       {"CIRCLE 1770 KZD", "TEXT 1771 KZD", "POINT 1772 " + N, "TEXT 1773 " + N,
        "POINT 1774 " + E, "TEXT 1775 " + E}},
      {"0 without the flag", 0, 0, false, 15,
       {"POINT 1770 " + N, "TEXT 1771 " + N, "POINT 1772 " + E, "TEXT 1773 " + E}},
      {"above 1000 is a control point", 1500, 0, false, 15,
       {"INSERT 1770 KZD", "TEXT 1771 KZD", "TEXT 1772 KZD", "LWPOLYLINE 1773 KZD",
        "POINT 1774 " + N, "TEXT 1775 " + N, "POINT 1776 " + E, "TEXT 1777 " + E}},
      {"a negative row", -7, 1, false, 15,
       {"TEXT 1770 KZD", "POINT 1771 " + N, "TEXT 1772 " + N, "POINT 1773 " + E,
        "TEXT 1774 " + E}},
      {"rows 300 to 1000 have no block", 700, 0, false, 15,
       {"POINT 1770 " + N, "TEXT 1771 " + N, "POINT 1772 " + E, "TEXT 1773 " + E}},
      {"all elevations below -9999", 40, 0, true, -9999.5,
       {"INSERT 1770 KZD", "POINT 1771 " + N, "TEXT 1772 " + N, "POINT 1773 " + E,
        "TEXT 1774 " + E}},
      {"all elevations", 40, 0, true, 15,
       {"INSERT 1770 KZD", "TEXT 1771 KZD", "POINT 1772 " + N, "TEXT 1773 " + N,
        "POINT 1774 " + E, "TEXT 1775 " + E}},
      {"control point with the flag", 11, 1, true, 15,
       {"INSERT 1770 KZD", "TEXT 1771 KZD", "TEXT 1772 KZD", "LWPOLYLINE 1773 KZD",
        "POINT 1774 " + N, "TEXT 1775 " + N, "POINT 1776 " + E, "TEXT 1777 " + E}},
  };
  // Symbol 0 writes its CIRCLE and a label on the point's layer only with the flag; negative rows
  // and rows 300 to 1000 write no symbol entity; allElevations adds that label except for an
  // elevation below -9999.
  for (const Case& c : cases) {
    // Each case starts again at handle 6000, 0x1770, so handles count from "1770".
    ctx.DxfHandleCounter = 6000;
    p.symbol = c.symbol;
    p.showElevation = c.flag;
    options.allElevations = c.all;
    p.elevation = c.h;
    EXPECT_EQ(Entities(), c.entities) << c.what;
    EXPECT_EQ(p.symbol, c.symbol) << c.what << ": the record keeps its row";
  }
}

TEST_F(DxfFixture, DeletedPointWritesAndChangesNothing) {
  p.deleted = 1;
  ctx.DxfPolylineWidth = 3;
  // A deleted point returns false, writes nothing and keeps the polyline width; the live point
  // written next resets the width to 0.
  EXPECT_FALSE(WritePointDxf(w, options, p));
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(ctx.DxfPolylineWidth, 3);
  p.deleted = 0;
  WritePointDxf(w, options, p);
  EXPECT_EQ(ctx.DxfPolylineWidth, 0);
}

// The labels' values: decimals by the setting, an empty name gives the
// underline the elevation's length, no "nan" for a broken elevation, line
// breaks in names and layers become blanks.
TEST_F(DxfFixture, LabelTexts) {
  p.symbol = 0;
  p.showElevation = 1;
  options.allElevations = true;
  for (int decimals : {1, 2}) {
    ctx.ElevationDecimals = decimals;
    p.elevation = 15;
    WritePointDxf(w, options, p);
    const std::string s = Take();
    // One decimal setting gives " 15.0", two give " 15.000".
    EXPECT_NE(s.find(DxfLines({"  1", decimals == 1 ? " 15.0" : " 15.000"})), std::string::npos);
  }
  p.symbol = 2;
  p.nameIndex = 7;  // past the used names: no name
  p.elevation = 1234.5;
  WritePointDxf(w, options, p);
  std::string s = Take();
  // A name index past NameListLast writes an empty name TEXT value.
  EXPECT_NE(s.find(DxfLines({"  1", "", "100", "AcDbText"})), std::string::npos);
  // " 1234.500" is 9 bytes: the line ends at E + 2.5 x 9.
  EXPECT_NE(s.find(DxfLines({" 10", "502.500000", " 20", "3000.000000", " 10", "522.500000"})),
            std::string::npos);
  p.elevation = std::numeric_limits<double>::quiet_NaN();
  map.NameList16[4] = "A\r\nB";
  map.LayerNames[3] = "L\nM";
  p.nameIndex = 4;
  WritePointDxf(w, options, p);
  s = Take();
  // A NaN elevation puts no "nan" anywhere in the output.
  EXPECT_EQ(s.find("nan"), std::string::npos);
  // The CR LF in the name becomes two blanks and the LF in the layer name one.
  EXPECT_NE(s.find(DxfLines({"  1", "A  B"})), std::string::npos);
  EXPECT_NE(s.find(DxfLines({"  8", "L M"})), std::string::npos);
  // An empty layer name is "0"; a layer outside the table too.
  map.LayerNames[3] = "";
  p.layer = 3;
  WritePointDxf(w, options, p);
  // The "     2" colour group after the layer picks out the name TEXT.
  EXPECT_NE(Take().find(DxfLines({"  8", "0", " 62", "     2"})), std::string::npos);
  p.layer = 77;
  WritePointDxf(w, options, p);
  EXPECT_NE(Take().find(DxfLines({"  8", "0", " 62", "     2"})), std::string::npos);
}

}  // namespace
}  // namespace qv
