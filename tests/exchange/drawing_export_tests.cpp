// The drawing's DXF export: the file's layout byte for byte, the layer
// records and handles, the output name and backup, the grid points and the
// road in metres, the checks that refuse before anything is written, and a
// save that is the same after an export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/map_model.h"
#include "exchange/drawing_export.h"
#include "exchange_fixture.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/project_generator.h"
#include "tin/dxf_pairs.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A layer record as the export writes it, with the line break before it.
std::string LayerRecord(const std::string& handle, const std::string& name) {
  return "\r\n  0\r\nLAYER\r\n  5\r\n" + handle +
         "\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\nAcDbLayerTableRecord\r\n  2\r\n" + name +
         "\r\n 70\r\n     0\r\n 62\r\n     7\r\n  6\r\nCONTINUOUS";
}

class DrawingExportTest : public ExchangeTest {
 protected:
  ScopedCurrentDirectory keep{"."};
  const std::string start = dir.File("start");

  DrawingExportTest() {
    fs::create_directory(start);
    WritePieces("A01", "A02", "A03\r\n");
    form.st().StartDirectory = start;
    form.st().symbols.PointSymbolCodes[1] = 131;
    form.st().symbols.PointSymbolCodes[5] = 135;
  }
  void WritePieces(const std::string& a01, const std::string& a02, const std::string& a03) {
    std::ofstream(start + "/a01.lib", std::ios::binary) << a01;
    std::ofstream(start + "/a02.lib", std::ios::binary) << a02;
    std::ofstream(start + "/a03.lib", std::ios::binary) << a03;
  }
  void ClearBoxes() {
    form.CheckBox3->SetChecked(false);
    form.CheckBox9->SetChecked(false);
    form.CheckBox11->SetChecked(false);
  }
  std::string ExportDxf(const std::string& name = "out.dxf") { return Export("DXF1", name); }
  // The entities between the second and the third piece.
  std::string Entities(const std::string& file) {
    const size_t from = file.find("A02") + 3, to = file.rfind("\r\nA03");
    return file.substr(from, to - from);
  }
  // The layer records between the first and the second piece.
  std::string Layers(const std::string& file) {
    return file.substr(3, file.find("\r\nA02") - 3);
  }
  MapModel& Map() { return form.st().map; }
};

TEST_F(DrawingExportTest, AnEmptyMapIsThePiecesWithTheLayerZero) {
  ClearBoxes();
  EXPECT_EQ(ExportDxf(), "A01" + LayerRecord("1770", "0") + "\r\nA02\r\nA03\r\n");
  EXPECT_TRUE(host.messages.empty());
  ASSERT_EQ(host.dialogFilters.size(), 1u);
  EXPECT_EQ(host.dialogFilters[0], kDrawingDxfFilter);
  EXPECT_EQ(form.st().dxf.DxfOutputScale, 1000);
  EXPECT_EQ(form.st().dxf.ElevationDecimals, 2);
}

TEST_F(DrawingExportTest, OneLayerGetsConsecutiveHandlesThatGoOnInTheNextExport) {
  ClearBoxes();
  Map().LayerLast = 0;
  Map().LayerNames[0] = "0";
  const std::string records = LayerRecord("1770", "0") + LayerRecord("1771", "序号") +
                              LayerRecord("1772", "高程标注");
  EXPECT_EQ(ExportDxf("a.dxf"), "A01" + records + "\r\nA02\r\nA03\r\n");
  const std::string next = LayerRecord("1773", "0") + LayerRecord("1774", "序号") +
                           LayerRecord("1775", "高程标注");
  form.RadioButton4->SetChecked(true);
  EXPECT_EQ(ExportDxf("b.dxf"), "A01" + next + "\r\nA02\r\nA03\r\n");
  EXPECT_EQ(form.st().dxf.ElevationDecimals, 1);
  EXPECT_EQ(form.st().dxf.DxfHandleCounter, 6006);
}

TEST_F(DrawingExportTest, LayerRecordsAreOncePerNameNeverEmptyAndOnOneLine) {
  ClearBoxes();
  form.CheckBox3->SetChecked(true);
  Map().LayerLast = 4;
  Map().LayerNames = {"Roads", "", "roads", "A\r\nB", "高程标注"};
  Map().LayerNames.resize(kMaxLayers);
  SetRow(*form.StringGrid1, 1, {"K1", "", "100", "200", "5"});
  Map().LayerNames[0] = "A\r\nB";  // the grid points go on layer index 0
  Map().LayerNames[2] = "roads";
  std::vector<std::string> layers;
  std::string insertLayer;
  const std::string file = ExportDxf();
  for (const DxfPair& p : DxfPairs(Layers(file)))
    if (p.code == 2) layers.push_back(p.value);
  for (const DxfPair& p : DxfPairs(Entities(file)))
    if (p.code == 8) insertLayer = p.value;
  EXPECT_EQ(layers, (std::vector<std::string>{"A  B", "0", "roads", "高程标注", "序号"}));
  EXPECT_EQ(insertLayer, "A  B");
  EXPECT_EQ(Map().LayerNames[0], "A\r\nB");  // the record keeps its name

  // Points bring the layers of their numbers and labels, also without layers.
  Map().LayerLast = -1;
  Map().PointLast = 0;
  form.CheckBox3->SetChecked(false);
  layers.clear();
  for (const DxfPair& p : DxfPairs(Layers(ExportDxf("p.dxf"))))
    if (p.code == 2) layers.push_back(p.value);
  EXPECT_EQ(layers, (std::vector<std::string>{"0", "序号", "高程标注"}));
}

TEST(DrawingDxfLayerName, IsOneLineWithoutCharactersCadRefuses) {
  const struct {
    std::string stored, written;
  } cases[] = {
      {"", "0"},
      {"Roads", "Roads"},
      {"A\r\nB", "A  B"},
      {"A/B<1>:\"x\";y?*|=`\\z", "A_B_1___x__y______z"},
      {"道路/边线", "道路_边线"},
      {"脇|", "脇_"},  // 脇 ends in the byte of '|', which stays
      {" 0 ", " 0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(DxfLayerNameOf(c.stored), c.written) << c.stored;
}

TEST(DrawingDxfName, EndsInDxfWithoutChangingTheName) {
  const struct {
    const char* chosen;
    const char* output;
  } cases[] = {
      {"/d/Plan.DXF", "/d/Plan.DXF"},
      {"/d/plan", "/d/plan.dxf"},
      {"/d/plan.dxf", "/d/plan.dxf"},
      {"/d/Plan.Dxf", "/d/Plan.Dxf"},
      {".dxf", ".dxf.dxf"},
      {"/d/.dxf", "/d/.dxf.dxf"},
      {"/d/a.dxf.txt", "/d/a.dxf.txt.dxf"},
      {"/Survey 测量/Day1/Map.DXF", "/Survey 测量/Day1/Map.DXF"},
      {"/D.DXF/plan", "/D.DXF/plan.dxf"},
  };
  for (const auto& c : cases) EXPECT_EQ(DrawingDxfName(c.chosen), c.output) << c.chosen;
}

TEST_F(DrawingExportTest, TheFinalNameIsBackedUpBesideItself) {
  ClearBoxes();
  fs::create_directory(dir.File("Day 测量"));
  dir.Write("Day 测量/Plan.DXF", "old drawing");
  dir.Write("Day 测量/Plan.DXF.BAK", "older drawing");
  dir.Write("Day 测量/plan", "not a drawing");
  host.saveAnswers.push_back(dir.File("Day 测量/Plan.DXF"));
  Click("DXF1");
  host.saveAnswers.push_back(dir.File("Day 测量/plan"));
  Click("DXF1");
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(dir.Read("Day 测量/Plan.DXF.BAK"), "old drawing");
  EXPECT_EQ(dir.Read("Day 测量/Plan.DXF").substr(0, 3), "A01");
  EXPECT_EQ(dir.Read("Day 测量/plan"), "not a drawing");
  EXPECT_EQ(dir.Read("Day 测量/plan.dxf").substr(0, 3), "A01");
  EXPECT_FALSE(FileExists(dir.File("Day 测量/plan.BAK")));
  EXPECT_FALSE(FileExists(dir.File("Day 测量/plan.dxf.BAK")));
}

TEST_F(DrawingExportTest, GridPointsAndRoadFollowTheFeaturesInMetres) {
  form.st().units.LengthUnit = 2;  // international feet
  form.st().units.CoordinateOrder = 1;  // E - N - Z
  form.CheckBox11->SetChecked(true);
  SetRow(*form.StringGrid1, 1, {"K1", "", "2000", "1000", "10"});
  SetRow(*form.StringGrid1, 2, {"K2", "", "2000", "1000", "10"});
  SetRow(*form.StringGrid2, 1, {"S1", "", "20", "10", "1"});
  SetRow(*form.StringGrid5, 1, {"1", "2000", "1000"});
  SetRow(*form.StringGrid5, 2, {"2", "2100", "1100", "", "5"});
  const std::string file = ExportDxf();
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  EXPECT_TRUE(file.ends_with("\r\nA03\r\n"));
  struct Entity {
    std::string type, handle, block;
    std::vector<double> x, y;
    double z = 0;
  };
  std::vector<Entity> entities;
  for (const DxfPair& p : DxfPairs(Entities(file))) {
    if (p.code == 0) entities.push_back(Entity{p.value, {}, {}, {}, {}, 0});
    Entity& e = entities.back();
    if (p.code == 5) e.handle = p.value;
    if (p.code == 2) e.block = p.value;
    if (p.code == 10) e.x.push_back(std::stod(p.value));
    if (p.code == 20) e.y.push_back(std::stod(p.value));
    if (p.code == 30) e.z = std::stod(p.value);
  }
  // Known points (symbol row 1), stake-out points (row 5), then the road,
  // with consecutive handles after the layer records.
  ASSERT_EQ(entities.size(), 4u);
  const char* const types[] = {"INSERT", "INSERT", "INSERT", "LWPOLYLINE"};
  const char* const blocks[] = {"131", "131", "135", ""};
  const char* const handles[] = {"1771", "1772", "1773", "1774"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entities[i].type, types[i]);
    EXPECT_EQ(entities[i].block, blocks[i]);
    EXPECT_EQ(entities[i].handle, handles[i]);
  }
  constexpr double ft = 0.3048;
  EXPECT_NEAR(entities[0].x[0], 2000 * ft, 1e-6);  // east
  EXPECT_NEAR(entities[0].y[0], 1000 * ft, 1e-6);  // north
  EXPECT_NEAR(entities[0].z, 10 * ft, 1e-6);
  EXPECT_NEAR(entities[2].x[0], 20 * ft, 1e-6);
  ASSERT_EQ(entities[3].x.size(), 2u);
  EXPECT_NEAR(entities[3].x[1], 2100 * ft, 1e-6);
  EXPECT_NEAR(entities[3].y[1], 1100 * ft, 1e-6);
  // The road record is not refilled by the export.
  EXPECT_EQ(form.st().road.hCount, 0);
}

// A blank row in the middle of the known points, the stake-out points and
// the road: neither the map nor the drawing stops there; every point after
// it is drawn and written, and the road runs from row 2 to row 4.
TEST_F(DrawingExportTest, BlankRowsEndNoListOnTheMapOrInTheDrawing) {
  form.CheckBox11->SetChecked(true);
  SetRow(*form.StringGrid1, 1, {"K1", "", "100", "200", "5"});
  SetRow(*form.StringGrid1, 2, {"K2", "", "110", "210", "6"});
  SetRow(*form.StringGrid1, 4, {"K4", "", "130", "230", "7"});
  SetRow(*form.StringGrid1, 5, {"", "", "140", "240", "8"});  // a point without a name
  SetRow(*form.StringGrid2, 2, {"S2", "", "150", "250", "1"});
  SetRow(*form.StringGrid5, 1, {"1", "100", "200"});
  SetRow(*form.StringGrid5, 2, {"2", "110", "250"});
  SetRow(*form.StringGrid5, 3, {"3"});  // the element number alone: a blank row
  SetRow(*form.StringGrid5, 4, {"4", "160", "300"});
  const std::string file = ExportDxf();
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  std::vector<std::string> blocks;
  std::vector<double> roadX, roadY;
  bool road = false;
  for (const DxfPair& p : DxfPairs(Entities(file))) {
    if (p.code == 0) road = p.value == "LWPOLYLINE";
    if (p.code == 2) blocks.push_back(p.value);
    if (road && p.code == 10) roadX.push_back(std::stod(p.value));
    if (road && p.code == 20) roadY.push_back(std::stod(p.value));
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"131", "131", "131", "131", "135"}));
  EXPECT_EQ(roadX, (std::vector<double>{200, 250, 300}));
  EXPECT_EQ(roadY, (std::vector<double>{100, 110, 160}));

  RecordingDC dc;
  form.Image1->Canvas = &dc;
  auto& v = form.st().view;
  v.ViewOriginX = 0, v.ViewOriginY = 0, v.ViewScale = 1;
  form.RedrawMapView();
  form.Image1->Canvas = nullptr;
  EXPECT_TRUE(host.exceptions.empty());
  EXPECT_EQ(dc.calls, (std::vector<std::string>{
                          "Rectangle 0,0,746,445", "Ellipse 197,342,203,348",
                          "Ellipse 207,332,213,338", "Ellipse 227,312,233,318",
                          "Ellipse 237,302,243,308", "Rectangle 249,291,251,299",
                          "Polyline 200,345 250,335 300,285"}));
}

// Points, then lines, then areas, then the grids' points and the road: each
// kind on its own layer, so the order shows in the entities' layers (the
// points' numbers and labels go on their own two layers, area outlines and
// the road on "0").
TEST_F(DrawingExportTest, EntitiesComeInTheirKindsOrder) {
  form.CheckBox9->SetChecked(false);
  form.CheckBox11->SetChecked(true);
  MapModel& m = Map();
  m.LayerLast = 3;
  m.LayerNames[0] = "G";
  m.LayerNames[1] = "P";
  m.LayerNames[2] = "L";
  m.LayerNames[3] = "A";
  m.PointLast = 3;
  for (int i = 0; i <= 3; ++i) {
    m.PointArray[i].layer = 1;
    m.PointArray[i].north = 100 + i;
    m.PointArray[i].east = 200 + i * i;
    m.PointArray[i].elevation = 5;
  }
  m.LineLast = 1;
  m.PolygonLast = 1;
  for (int i = 0; i <= 1; ++i) {
    m.LineArray[i].layer = 2;
    m.LineArray[i].count = 3;
    m.LineArray[i].vertices = {0, 1, 2};
    m.PolygonArray[i].layer = 3;
    m.PolygonArray[i].count = 4;
    m.PolygonArray[i].vertices = {0, 1, 3, 2};
  }
  SetRow(*form.StringGrid1, 1, {"K1", "", "100", "200", "5"});
  SetRow(*form.StringGrid5, 1, {"1", "100", "200"});
  SetRow(*form.StringGrid5, 2, {"2", "103", "209"});
  std::vector<int> ranks;
  bool gridSeen = false;
  for (const DxfPair& p : DxfPairs(Entities(ExportDxf()))) {
    if (p.code != 8) continue;
    const std::string& l = p.value;
    int rank = l == "P" || l == "序号" || l == "高程标注" ? 0 : l == "L" ? 1 : l == "A" ? 2 : 3;
    if (l == "G") gridSeen = true;
    if (l == "0") rank = gridSeen ? 4 : 2;
    ranks.push_back(rank);
  }
  ASSERT_GE(ranks.size(), 2u);
  EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
  EXPECT_EQ(ranks[ranks.size() - 2], 3);  // the known point
  EXPECT_EQ(ranks.back(), 4);             // the road
}

// The road holds 255 intersection points and writes every one of them; a
// longer road is refused (BadInputsWriteNothing), never shortened.
TEST_F(DrawingExportTest, TheRoadHoldsAtMost255Points) {
  ClearBoxes();
  form.CheckBox11->SetChecked(true);
  for (int r = 1; r <= 255; ++r) SetRow(*form.StringGrid5, r, {"", IntToStr(r), IntToStr(r)});
  int vertices = 0;
  for (const DxfPair& p : DxfPairs(Entities(ExportDxf())))
    if (p.code == 10) ++vertices;
  EXPECT_EQ(vertices, 255);
  EXPECT_TRUE(host.messages.empty());
  // An empty road grid writes no road.
  for (int r = 1; r <= 300; ++r) SetRow(*form.StringGrid5, r, {"", "", ""});
  EXPECT_EQ(Entities(ExportDxf("b.dxf")), "");
}

// Each bad input: nothing renamed, nothing written, no handle used, and the
// message names the value.
TEST_F(DrawingExportTest, BadInputsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string named;
  };
  const std::vector<Case> cases = {
      {"missing piece", [this] { fs::remove(start + "/a02.lib"); }, "a02.lib"},
      {"empty piece", [this] { WritePieces("A01", "A02", ""); }, "a03.lib"},
      {"scale abc", [this] { form.Edit1->SetText("abc"); }, "\"abc\""},
      {"scale 0", [this] { form.Edit1->SetText("0"); }, "\"0\""},
      {"scale 1e-9", [this] { form.Edit1->SetText("1e-9"); }, "\"1e-9\""},
      {"scale 2e6", [this] { form.Edit1->SetText("2e6"); }, "\"2e6\""},
      {"known point",
       [this] {
         SetRow(*form.StringGrid1, 1, {"K1", "", "1", "2", "3"});
         SetRow(*form.StringGrid1, 2, {"K2", "", "1", "2,5", "3"});
       },
       "第 2 行第 4 列 \"2,5\""},
      {"empty elevation",
       [this] { SetRow(*form.StringGrid2, 1, {"S1", "", "1", "2", ""}); },
       "第 1 行第 5 列 \"\""},
      {"road cell",
       [this] {
         form.CheckBox11->SetChecked(true);
         SetRow(*form.StringGrid5, 1, {"1", "1", "2", "3", "4", "5"});
         SetRow(*form.StringGrid5, 2, {"2", "1", "2", "3", "4x", "5"});
       },
       "第 2 行第 5 列 \"4x\""},
      {"road of 256 rows",
       [this] {
         form.CheckBox11->SetChecked(true);
         for (int r = 1; r <= 256; ++r) SetRow(*form.StringGrid5, r, {"", IntToStr(r), IntToStr(r)});
       },
       "平曲线要素超过 255 行, 未输出DXF文件"},
      {"folder", [this] { fs::create_directory(dir.File("f.dxf")); },
       "f.dxf"},
      // An area with a vertex on an unused point at (0, 0), 3500 km from the
      // survey: ~10^11 fill symbols (the last case: the map keeps it).
      {"far area",
       [this] {
         MapModel& m = Map();
         const double at[4][2] = {{3500000, 500000}, {0, 0}, {3500000, 500050}, {3500050, 500050}};
         for (int i = 0; i < 4; ++i) m.PointArray[i].north = at[i][0], m.PointArray[i].east = at[i][1];
         m.PointLast = 3;
         TPOLYGON& a = m.PolygonArray[0];
         a.vertices = {0, 1, 2, 3};
         a.count = 4;
         a.fillSymbol = 1;
         m.PolygonLast = 0;
       },
       "第 1 个面"},
      // Among 300 areas (checked in runs on several threads) the first far
      // one is named.
      {"far area among many",
       [this] {
         MapModel& m = Map();
         const double at[8][2] = {{3500000, 500000}, {0, 0}, {3500000, 500050}, {3500050, 500050},
                                  {3500000, 500000}, {3500000, 500010}, {3500010, 500010},
                                  {3500010, 500000}};
         for (int i = 0; i < 8; ++i) m.PointArray[i].north = at[i][0], m.PointArray[i].east = at[i][1];
         m.PointLast = 7;
         for (int i = 0; i < 300; ++i) {
           TPOLYGON& a = m.PolygonArray[i];
           a.vertices = i == 200 || i == 280 ? std::vector<int32_t>{0, 1, 2, 3}
                                             : std::vector<int32_t>{4, 5, 6, 7};
           a.count = 4;
           a.fillSymbol = 1;
         }
         m.PolygonLast = 299;
       },
       "第 201 个面"},
      // A line with ticks whose vertex is a damaged coordinate 1e17 m away:
      // ~10^16 ticks, named before the areas.
      {"far line",
       [this] {
         MapModel& m = Map();
         const double at[3][2] = {{3500000, 500000}, {1e17, 500000}, {3500000, 500050}};
         for (int i = 0; i < 3; ++i) m.PointArray[i].north = at[i][0], m.PointArray[i].east = at[i][1];
         m.PointLast = 2;
         for (int i = 0; i < 3; ++i) {
           TLINE& l = m.LineArray[i];
           l.symbol = 3;
           l.vertices = i == 1 ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{0, 2};
           l.count = static_cast<int32_t>(l.vertices.size());
         }
         m.LineLast = 2;
       },
       "第 2 条线"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same window for each case, its inputs put back first.
    fs::remove_all(start);
    fs::create_directory(start);
    WritePieces("A01", "A02", "A03\r\n");
    fs::remove_all(dir.File("f.dxf"));
    if (c.name != std::string("folder")) dir.Write("f.dxf", "old");
    form.Edit1->SetText("1000");
    form.CheckBox11->SetChecked(false);
    for (TStringGrid* g : {form.StringGrid1, form.StringGrid2, form.StringGrid5})
      for (int r = 1; r <= 256; ++r) SetRow(*g, r, {"", "", "", "", "", ""});
    host.messages.clear();
    c.setUp();
    const int32_t handles = form.st().dxf.DxfHandleCounter;
    const double scale = form.st().dxf.DxfOutputScale;
    host.saveAnswers.push_back(dir.File("f.dxf"));
    Click("DXF1");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find(c.named), std::string::npos) << host.messages[0].text;
    if (c.name != std::string("folder")) EXPECT_EQ(dir.Read("f.dxf"), "old");
    EXPECT_FALSE(fs::exists(dir.File("f.dxf.BAK")));
    EXPECT_EQ(form.st().dxf.DxfHandleCounter, handles);
    EXPECT_EQ(form.st().dxf.DxfOutputScale, scale);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.path() != start;
    EXPECT_EQ(files, 1u);  // f.dxf and nothing beside it
  }
}

// A folder of the chosen name, or a link to one, is refused in the words
// every other command uses for it (those of the safe replacement), before
// the export's settings change.
TEST_F(DrawingExportTest, AFolderIsRefusedInTheSafeReplacementsWords) {
  fs::create_directory(dir.File("folder.dxf"));
  fs::create_directory_symlink(dir.File("folder.dxf"), dir.File("link.dxf"));
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"folder.dxf", "这是一个文件夹"}, {"link.dxf", "这是一个符号链接, 不通过它写入"}};
  const std::set<std::string> before = FolderNames(dir.path());
  form.Edit1->SetText("500");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.messages.clear();
    const double scale = form.st().dxf.DxfOutputScale;
    const std::string path = dir.File(c.name);
    host.saveAnswers.push_back(path);
    Click("DXF1");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "无法保存文件: " + path + "\r\n" + c.why + ", 没有写入文件。");
    EXPECT_EQ(host.messages[0].text, WriteFailureMessage(path, ReplaceFile(path, "x", true)));
    EXPECT_EQ(form.st().dxf.DxfOutputScale, scale);
  }
  EXPECT_EQ(FolderNames(dir.path()), before);
}

TEST_F(DrawingExportTest, ASaveAfterAnExportStoresTheSameBytes) {
  ProjectSize size;
  size.knownPoints = size.stakeoutPoints = 30;
  size.roadH = size.roadV = 12;
  size.points = 300;
  size.lines = 100;
  size.areas = 40;
  size.texts = 10;
  size.layers = 6;
  size.names = 10;
  size.codes = 10;
  host.openAnswers.push_back(dir.Write("p.qvr", GenerateProjectFile(size, 7)));
  form.Button1->Click();
  form.CheckBox11->SetChecked(true);
  host.saveAnswers.push_back(dir.File("before.qvr"));
  form.Button2->Click();
  ExportDxf();
  host.saveAnswers.push_back(dir.File("after.qvr"));
  form.Button2->Click();
  ASSERT_TRUE(host.messages.empty());
  ASSERT_TRUE(host.exceptions.empty());
  EXPECT_EQ(dir.Read("after.qvr"), dir.Read("before.qvr"));
}

// A host whose pending messages try to start other commands.
class BusyHost : public ScriptedHost {
 public:
  TForm1* form = nullptr;
  void ProcessMessages() override {
    ScriptedHost::ProcessMessages();
    form->Get<TMenuItem>("DXF1")->Click();
    form->Get<TMenuItem>("ToText")->Click();
  }
};

TEST(DrawingExport, PendingMessagesStartNoOtherCommand) {
  TempDir dir;
  ScopedCurrentDirectory keep(".");
  CopyDataFiles(dir.path());
  BusyHost host;
  TForm1 form(host);
  host.form = &form;
  form.st().StartDirectory = dir.path();
  form.st().map.PointLast = 599;  // three pieces of points
  host.saveAnswers = {dir.File("a.dxf"), dir.File("b.dxf"), dir.File("c.txt")};
  form.Get<TMenuItem>("DXF1")->Click();
  EXPECT_GE(host.processMessagesCalls, 3);  // at least after each piece
  EXPECT_EQ(host.dialogFilters.size(), 1u);
  EXPECT_TRUE(FileExists(dir.File("a.dxf")));
  EXPECT_FALSE(FileExists(dir.File("b.dxf")));
  EXPECT_FALSE(FileExists(dir.File("c.txt")));
}

}  // namespace
}  // namespace qv::test
