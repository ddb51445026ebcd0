/*
 * Tests of the Qt main window built over the form, driven from both sides: values set on the
 * form's components must show in their widgets, and clicks, keys and typing sent to the widgets
 * through QTest must reach the components' state and event handlers. The WindowTest fixture builds
 * a recording host, the form and the window without running the form's start-up, and fails any
 * test during which the host recorded a message. The StartedWindow tests instead copy the data
 * files into a temporary current directory and call form.Create() first, so the start-up files
 * take effect. Widgets, actions, menus, grid models and the map image are all found by component
 * name through the window's lookups.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "core/form1.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"
#include "qt/grid_model.h"
#include "qt/main_window.h"
#include "qt/map_image.h"
#include "qt/qt_host.h"
#include "qt/qt_text.h"
#include "recording_host.h"

namespace qv {
namespace {

// Expected texts are written as UTF-8 literals; the cast is needed because QString::fromUtf8 takes
// plain char pointers, not char8_t.
QString Utf(const char8_t* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

using TestHost = RecordingHost;

class WindowTest : public ::testing::Test {
 protected:
  // Members are built in declaration order (host, form, win), so form and window get a host that
  // already exists; form.Create() is not called here, unlike the StartedWindow tests.
  WindowTest() : form(host), win(form, host) { win.show(); }
  // Any message box or shown exception during a test fails it; the first message is only streamed
  // when the check fails, so front() is never read on an empty list.
  ~WindowTest() override { EXPECT_TRUE(host.messages.empty()) << host.messages.front(); }

  // Looks up the named component's widget and casts it to W; a missing widget or one of another
  // type gives null and records a failure without stopping the test.
  template <class W>
  W* Widget(const char* name) {
    auto* w = qobject_cast<W*>(win.WidgetOf(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // The caption a component's widget shows; null when its kind has none.
  QString Shown(const TComponent& c) {
    // w is null for kinds without a widget, such as the form and menu items; those cases do not
    // use it.
    QWidget* w = win.WidgetOf(c.Name());
    switch (c.GetKind()) {
      case Kind::Form: return win.windowTitle();
      case Kind::Label: return qobject_cast<QLabel*>(w)->text();
      case Kind::Button:
      case Kind::ToolButton:
      case Kind::CheckBox:
      case Kind::RadioButton: return qobject_cast<QAbstractButton*>(w)->text();
      case Kind::GroupBox: return qobject_cast<QGroupBox*>(w)->title();
      // A tab sheet's caption is the tab's text in PageControl1, found by the page widget's index
      // there.
      case Kind::TabSheet: {
        auto* tabs = Widget<QTabWidget>("PageControl1");
        return tabs->tabText(tabs->indexOf(w));
      }
      case Kind::MenuItem: return win.ActionOf(c.Name())->text();
      // A null QString, not an empty one, so callers can tell kinds without a caption apart from
      // an empty caption and skip them.
      default: return QString();
    }
  }

  TestHost host;
  TForm1 form;
  MainWindow win;
};

// Kinds with no widget of their own (form, splitter, open and save dialogs) skip the widget check;
// popup menus and menu items are checked through the window's menu and action lookups instead.
TEST_F(WindowTest, EveryComponentHasItsWidgetWithTheFormsCaption) {
  int captions = 0;
  for (const ComponentDef& d : form.Definitions()) {
    const TComponent* c = form.Find(d.name);
    ASSERT_NE(c, nullptr);
    switch (d.kind) {
      case Kind::PopupMenu: EXPECT_NE(win.MenuOf(d.name), nullptr) << d.name; break;
      case Kind::MenuItem: EXPECT_NE(win.ActionOf(d.name), nullptr) << d.name; break;
      case Kind::Form:
      case Kind::Splitter:
      case Kind::OpenDialog:
      case Kind::SaveDialog: break;
      default:
        ASSERT_NE(win.WidgetOf(d.name), nullptr) << d.name;
        // Each widget's object name is its component's name, which is what the lookups by name
        // rely on.
        EXPECT_EQ(win.WidgetOf(d.name)->objectName().toStdString(), d.name);
    }
    const QString shown = Shown(*c);
    if (shown.isNull()) continue;
    // Definitions hold their captions in GBK, so they are converted before being compared with the
    // widget's UTF-8 text.
    EXPECT_EQ(shown.toStdString(), GbkToUtf8(d.caption)) << d.name;
    ++captions;
  }
  // Guards against Shown returning null for nearly every component, which would let the loop pass
  // without comparing anything.
  EXPECT_GT(captions, 100);
  // Spot checks of texts as a reader sees them.
  EXPECT_EQ(win.windowTitle(), QStringLiteral("QAVIR6 Tools"));
  EXPECT_EQ(win.ActionOf("DXF1")->text(), Utf(u8"转成DXF格式"));
  EXPECT_EQ(Widget<QAbstractButton>("Button1")->text(), Utf(u8"打开文件"));
}

// The captions of "Edit_Language.txt" by word number (grid headings as
// "grid:column").
struct WordTarget {
  // The 1-based index of the word in the file's sequence of words.
  int word;
  // Component names separated by spaces, each optionally followed by ":column" to name a heading
  // of a grid; one word can caption several components, such as the same import item in different
  // menus.
  const char* targets;
};
// Word 116 is the highest used, hence the test's check of at least 116 words.
const WordTarget kWordTargets[] = {
    {1, "Form1"}, {2, "Button1"}, {3, "Button2"}, {4, "TabSheet1"},
    {5, "StringGrid1:0"}, {6, "StringGrid1:1"}, {7, "StringGrid1:2"}, {8, "StringGrid1:3"}, {9, "StringGrid1:4"},
    {10, "TabSheet2"},
    {11, "StringGrid2:0"}, {12, "StringGrid2:1"}, {13, "StringGrid2:2"}, {14, "StringGrid2:3"}, {15, "StringGrid2:4"},
    {16, "TabSheet3"},
    {17, "StringGrid3:0"}, {18, "StringGrid3:1"}, {19, "StringGrid3:2"}, {20, "StringGrid3:3"}, {21, "StringGrid3:4"},
    {22, "TabSheet8"},
    {23, "StringGrid7:0"}, {24, "StringGrid7:1"}, {25, "StringGrid7:2"}, {26, "StringGrid7:3"}, {27, "StringGrid7:4"},
    {28, "StringGrid7:5"}, {29, "StringGrid7:6"}, {30, "StringGrid7:7"}, {31, "StringGrid7:8"}, {32, "StringGrid7:9"},
    {33, "TabSheet10"}, {34, "StringGrid8:0"}, {35, "StringGrid8:1"}, {36, "TabSheet5"}, {37, "Label1"},
    {38, "StringGrid5:0"}, {39, "StringGrid5:1"}, {40, "StringGrid5:2"}, {41, "StringGrid5:3"}, {42, "StringGrid5:4"},
    {43, "StringGrid5:5"}, {44, "Label2"},
    {45, "StringGrid6:0"}, {46, "StringGrid6:1"}, {47, "StringGrid6:2"}, {48, "StringGrid6:3"},
    {49, "TabSheet6"}, {50, "TabSheet9"}, {51, "TabSheet7"}, {52, "GroupBox1"}, {53, "Label5"}, {54, "CheckBox6"},
    {55, "CheckBox7"}, {56, "CheckBox8"}, {57, "GroupBox2"}, {58, "CheckBox1"}, {59, "CheckBox2"},
    {60, "CheckBox4"}, {61, "CheckBox5"}, {62, "Label4"}, {63, "Label6"}, {64, "Label7"}, {65, "Label3"},
    {66, "Label33"}, {67, "RadioButton4"}, {68, "RadioButton5"}, {69, "GroupBox3"}, {70, "CheckBox3"},
    {71, "CheckBox9"}, {72, "CheckBox10"}, {73, "CheckBox11"}, {74, "GroupBox4"}, {75, "Label8"}, {76, "Label9"},
    {77, "GroupBoxUnits"}, {78, "LabelAngle"}, {79, "LabelLength"}, {80, "GroupBoxCoordinate"},
    {81, "LabelCoordinate"}, {82, "DXF1"}, {83, "N6 N8 N1 N2 N14 ToText"}, {84, "N5 N7 EXEXL1 N13"},
    {85, "N9 StakeOutDataImport"}, {86, "DXF2"}, {87, "N4"}, {88, "N3 N10 N11 N12"},
    {89, "CASS5 CASS2 StakeOutDataImportCASS CASS3 CASS1 CASS4"},
    {90, "SV3005 SV3002 StakeOutDataImportSV300 SV3003 SV3001 SV3004"},
    {91, "CT21005 CT21002 StakeOutDataImportCT2100 CT21003 CT21001 CT21004"},
    {92, "TOPCON5 TOPCON2 StakeOutDataImportTOPCON TOPCON3 TOPCON1 TOPCON4"},
    {93, "pmClear5 pmClear6 pmClear1 pmClear3 pmClear7"}, {94, "TabSheet11"}, {95, "Label11"},
    {96, "StringGrid9:2"}, {97, "StringGrid9:3"}, {98, "StringGrid9:4"}, {99, "StringGrid9:5"},
    {100, "StringGrid9:6"}, {101, "StringGrid9:7"}, {102, "StringGrid9:8"}, {103, "StringGrid9:9"},
    {104, "StringGrid9:1"}, {105, "Label21"}, {106, "Label22"}, {107, "Label20"}, {108, "Label12"},
    {109, "Label14"}, {110, "Label15"}, {111, "Label16"}, {112, "Label13"}, {113, "Label17"}, {114, "Label18"},
    {115, "Label19"}, {116, "Button3"},
};

// Started from a directory with the shipped start-directory files, the
// window shows the captions of the user-interface text.
TEST(StartedWindow, ShowsTheCaptionsOfTheUserInterfaceText) {
  // The data files are copied into a fresh directory that becomes the current one, so the start-up
  // reads them by relative name.
  test::TempDir dir;
  test::CopyDataFiles(dir.path());
  test::ScopedCurrentDirectory cd(dir.path());
  std::string text;
  ASSERT_TRUE(ReadWholeFile(dir.File("Edit_Language.txt"), text));
  std::vector<std::string> words;
  // ForEachWord splits the text into words; each is kept as a separate string in file order.
  ForEachWord(text, [&](std::string_view w) { words.emplace_back(w); });
  ASSERT_GE(words.size(), 116u);

  TestHost host;
  TForm1 form(host);
  MainWindow win(form, host);
  // Runs the form's start-up, which reads the copied files, before the window is shown.
  form.Create();
  win.show();
  EXPECT_TRUE(host.messages.empty());

  auto* tabs = qobject_cast<QTabWidget*>(win.WidgetOf("PageControl1"));
  int checked = 0;
  for (const WordTarget& t : kWordTargets) {
    // word is 1-based, so word 1 is words[0].
    QString expected = ToQt(words[t.word - 1]);
    // The coordinate order (NEZ by default) names the plan columns.
    if (t.word == 7 || t.word == 13 || t.word == 30 || t.word == 39) expected = QStringLiteral("N");
    if (t.word == 8 || t.word == 14 || t.word == 31 || t.word == 40) expected = QStringLiteral("E");
    for (const QString& target : QString::fromLatin1(t.targets).split(QLatin1Char(' '))) {
      // The part before ':' is the component name; for a plain name, section returns the whole
      // target.
      const std::string name = target.section(QLatin1Char(':'), 0, 0).toStdString();
      QString shown;
      if (target.contains(QLatin1Char(':'))) {
        // Model headings correspond to grid row 0, asked for horizontally with the display role.
        shown = win.ModelOf(name)->headerData(target.section(QLatin1Char(':'), 1).toInt(), Qt::Horizontal,
                                              Qt::DisplayRole).toString();
      } else if (name == "Form1") {
        shown = win.windowTitle();
      } else if (QAction* a = win.ActionOf(name); a && !win.WidgetOf(name)) {
        shown = a->text();
      } else if (name.rfind("TabSheet", 0) == 0) {
        shown = tabs->tabText(tabs->indexOf(win.WidgetOf(name)));
      } else if (auto* b = qobject_cast<QAbstractButton*>(win.WidgetOf(name))) {
        shown = b->text();
      } else if (auto* l = qobject_cast<QLabel*>(win.WidgetOf(name))) {
        shown = l->text();
      } else if (auto* g = qobject_cast<QGroupBox*>(win.WidgetOf(name))) {
        shown = g->title();
      }
      // A target that matches none of the branches leaves shown as a null QString.
      EXPECT_EQ(shown, expected) << "word " << t.word << " on " << name;
      ++checked;
    }
  }
  // Counts targets, not words, so a target list that split wrongly or a word left out changes the
  // total.
  EXPECT_EQ(checked, 152);
  EXPECT_EQ(win.windowTitle(), QStringLiteral("QVTOOLS"));
  // The start-up leaves the settings page current, as the fixture without start-up does too.
  EXPECT_EQ(tabs->currentWidget(), win.WidgetOf("TabSheet7"));
}

// The drawing page end to end: the known points drawn after zoom to extents,
// the cursor's coordinates in the status bar and the pan tool's rubber band,
// which the inverting pen draws and removes again.
TEST(StartedWindow, MapPageDrawsAndRubberBandLeavesNoTrace) {
  test::TempDir dir;
  test::CopyDataFiles(dir.path());
  test::ScopedCurrentDirectory cd(dir.path());
  TestHost host;
  TForm1 form(host);
  MainWindow win(form, host);
  form.Create();
  win.show();
  // Each row is name, an empty second column, then the three coordinates; grid row 0 is the
  // heading, hence r + 1.
  const char* points[][5] = {{"A", "", "1000", "2000", "10"}, {"B", "", "1100", "2200", "11"}, {"C", "", "1050", "2100", "12"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) form.StringGrid1->SetCell(c, r + 1, points[r][c]);

  auto* tabs = qobject_cast<QTabWidget*>(win.WidgetOf("PageControl1"));
  // setCurrentWidget emits the tab widget's change signal as a user's click does, which raises the
  // page control's change event.
  tabs->setCurrentWidget(win.WidgetOf("TabSheet6"));  // as a click on the tab
  // Lets the page show and lay out before the tool button is clicked.
  QApplication::processEvents();
  // ToolButton1 is the zoom to extents tool, the top button in the order checked further down.
  QTest::mouseClick(qobject_cast<QToolButton*>(win.WidgetOf("ToolButton1")), Qt::LeftButton);
  MapImage* image = win.ImageOf("Image1");
  // A copy taken before the pan band is drawn, to compare against after it is removed.
  const QImage drawn = image->dc().Image().copy();
  int ink = 0;
  // Pixels within 2 of the image's edge are left out of the count.
  for (int y = 2; y < drawn.height() - 2; ++y)
    for (int x = 2; x < drawn.width() - 2; ++x) ink += drawn.pixel(x, y) != 0xFFFFFFFFu;
  // At least 8 non-white pixels for each of the three points' circles.
  EXPECT_GT(ink, 3 * 8);  // three circles of the known points

  // ToolButton5 is the pan tool, fourth from the top in the button order checked further down.
  QTest::mouseClick(qobject_cast<QToolButton*>(win.WidgetOf("ToolButton5")), Qt::LeftButton);
  auto move = [&](int x, int y) {
    // The move carries the left button as held, so the image treats it as a drag from the press
    // point.
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), image->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &e);
  };
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
  move(300, 200);
  EXPECT_NE(image->dc().Image(), drawn);
  // (200, 150) is halfway from the press at (100, 100) to the cursor at (300, 200), where the band
  // passes.
  EXPECT_NE(image->dc().Image().pixel(200, 150), drawn.pixel(200, 150));
  // The inverting pen draws the old band again, which restores its pixels exactly, so nothing of
  // it is left.
  move(100, 100);  // back to the start: the band is gone
  EXPECT_EQ(image->dc().Image(), drawn);
  const auto panels = qobject_cast<QStatusBar*>(win.WidgetOf("StatusBar1"))->findChildren<QLabel*>();
  // Panel 2 of the status bar shows the cursor's map coordinates while the mouse moves over the
  // image.
  EXPECT_TRUE(panels[2]->text().startsWith(QStringLiteral("x = "))) << panels[2]->text().toStdString();
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(WindowTest, CaptionsFollowTheComponents) {
  // Appending "*" and the component's own name gives every component a distinct new caption.
  for (TComponent* c : form.Components()) c->SetCaption(c->Caption() + "*" + c->Name());
  for (TComponent* c : form.Components()) {
    const QString shown = Shown(*c);
    if (!shown.isNull()) {
      // Components whose kind has no caption are skipped because Shown gives null for them.
      EXPECT_EQ(shown, ToQt(c->Caption())) << c->Name();
    }
  }
  // One literal check that the new caption goes through the text conversion to the widget
  // unchanged.
  EXPECT_EQ(Widget<QLabel>("Label1")->text(), Utf(u8"平曲线要素：*Label1"));
}

TEST_F(WindowTest, PagesFormTheTabsWithTheHiddenOnesLeftOut) {
  auto* tabs = Widget<QTabWidget>("PageControl1");
  // Hidden pages stay in the tab widget as hidden tabs, so tab i is page i of the page control and
  // the counts match.
  ASSERT_EQ(tabs->count(), static_cast<int>(form.PageControl1->Pages.size()));
  for (int i = 0; i < tabs->count(); ++i) {
    const std::string name = form.PageControl1->Pages[i]->Name();
    // Only TabSheet2 and TabSheet4 are hidden.
    EXPECT_EQ(tabs->isTabVisible(i), name != "TabSheet2" && name != "TabSheet4") << name;
  }
  EXPECT_EQ(tabs->currentWidget(), win.WidgetOf("TabSheet7"));  // the settings page

  int changes = 0;
  form.PageControl1->OnChange = [&] { ++changes; };
  // A page set by the program moves the tab widget but raises no change event.
  form.PageControl1->SetActivePage(form.TabSheet6);  // by the program: no event
  EXPECT_EQ(tabs->currentWidget(), win.WidgetOf("TabSheet6"));
  EXPECT_EQ(changes, 0);
  // The user's change of tab goes back to the page control's active page and raises its event
  // once.
  tabs->setCurrentWidget(win.WidgetOf("TabSheet9"));  // as a click on the tab does
  EXPECT_EQ(form.PageControl1->ActivePage(), form.TabSheet9);
  EXPECT_EQ(changes, 1);
}

TEST_F(WindowTest, GridModelShowsCellsSetAfterConstruction) {
  TStringGrid& g = *form.StringGrid1;
  GridModel* m = win.ModelOf("StringGrid1");
  ASSERT_NE(m, nullptr);
  // Model row r shows grid row r + 1; a grid of 1000 rows gives 999 model rows.
  EXPECT_EQ(m->rowCount(), 999);  // the heading row is the header
  EXPECT_EQ(m->columnCount(), 5);

  QSignalSpy cells(m, &QAbstractItemModel::dataChanged);
  QSignalSpy headings(m, &QAbstractItemModel::headerDataChanged);
  g.SetCell(0, 0, "点名");
  // SetCell takes (column, row): column 2 of grid row 1 shows at model index (0, 2).
  g.SetCell(2, 1, "3456789.100");
  EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), Utf(u8"点名"));
  EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("3456789.100"));
  // Setting the heading raised only the heading signal, and the body cell exactly one data change.
  EXPECT_EQ(cells.count(), 1);
  EXPECT_EQ(headings.count(), 1);

  // Many rows, filled in one go: one notification at the end.
  g.SetRowCount(20001);
  EXPECT_EQ(m->rowCount(), 20000);
  // Between BeginUpdate and EndUpdate the 20000 SetCell calls raise no signal of their own;
  // EndUpdate raises the one counted here as the second.
  g.BeginUpdate();
  for (int r = 1; r <= 20000; ++r) g.SetCell(0, r, "P" + std::to_string(r));
  g.EndUpdate();
  EXPECT_EQ(cells.count(), 2);
  EXPECT_EQ(m->data(m->index(19999, 0), Qt::DisplayRole).toString(), QStringLiteral("P20000"));
  // Three grid rows: the heading and two body rows.
  g.SetRowCount(3);
  EXPECT_EQ(m->rowCount(), 2);

  // A cell beyond the column count is stored but not shown.
  g.SetColCount(3);
  EXPECT_EQ(m->columnCount(), 3);
  // Column 4 lies beyond the three columns, yet the grid keeps its text.
  g.SetCell(4, 1, "beyond");
  EXPECT_EQ(g.Cell(4, 1), "beyond");

  // The user's typing reaches the cell as GBK text.
  EXPECT_TRUE(m->setData(m->index(1, 1), Utf(u8"北京"), Qt::EditRole));
  EXPECT_EQ(g.Cell(1, 2), "北京");
}

TEST_F(WindowTest, StationGridSelectionRaisesSelectCellAndMayBeRefused) {
  TStringGrid& g = *form.StringGrid9;
  GridModel* m = win.ModelOf("StringGrid9");
  auto* view = Widget<QTableView>("StringGrid9");
  // Column 0 is fixed and cannot be selected; the station grid's cells are not editable, unlike
  // StringGrid1.
  EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsSelectable);  // the fixed column
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(form.StringGrid1->Editable);

  // The page is made current so the grid is laid out and its cells have rectangles to click on.
  form.PageControl1->SetActivePage(form.TabSheet11);
  QApplication::processEvents();
  std::vector<std::pair<int, int>> asked;
  g.OnSelectCell = [&](int col, int row, bool& can) {
    asked.emplace_back(col, row);
    // The handler refuses every cell in grid column 3.
    can = col != 3;
  };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(1, 2)).center());
  ASSERT_EQ(asked.size(), 1u);
  // Model index (1, 2) is grid column 2, row 2, as the handler receives it.
  EXPECT_EQ(asked[0], std::make_pair(2, 2));
  EXPECT_EQ(g.Col, 2);
  EXPECT_EQ(g.Row, 2);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(4, 3)).center());
  ASSERT_EQ(asked.size(), 2u);
  // Model index (4, 3) is grid column 3, row 5, which the handler refuses.
  EXPECT_EQ(asked[1], std::make_pair(3, 5));
  EXPECT_EQ(g.Col, 2);  // refused: the selection stays
  // The view's current cell stays on the cell the first click chose.
  EXPECT_EQ(view->currentIndex(), m->index(1, 2));
}

TEST_F(WindowTest, MouseDownOnAGridRaisesItsEventWithTheButton) {
  form.PageControl1->SetActivePage(form.TabSheet5);
  QApplication::processEvents();
  auto* view = Widget<QTableView>("StringGrid6");
  std::vector<MouseButton> buttons;
  int y = -1;
  form.StringGrid6->OnMouseDown = [&](MouseButton b, int, int py) {
    buttons.push_back(b);
    y = py;
  };
  // The right and the left button both raise OnMouseDown, in the order pressed.
  QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0], MouseButton::Right);
  EXPECT_EQ(buttons[1], MouseButton::Left);
  // The press at y = 5 in the viewport is passed on as 5 plus the viewport's offset inside the
  // view, which includes the heading row.
  EXPECT_EQ(y, 5 + view->viewport()->y());  // grid coordinates include the heading row

  // The focus flag follows the focus, and a handler that sets it moves the
  // focus there once the press is done.
  win.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
  auto* other = Widget<QTableView>("StringGrid5");
  // On a right press the handler sets the other grid's focus flag, which should move the real
  // focus once the press is done.
  form.StringGrid6->OnMouseDown = [&](MouseButton b, int, int) {
    if (b == MouseButton::Right) form.StringGrid5->focused = true;
  };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QApplication::processEvents();
  // A left click gives the view the focus and sets its component's flag.
  EXPECT_TRUE(view->hasFocus());
  EXPECT_TRUE(form.StringGrid6->focused);
  QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_TRUE(other->hasFocus());
  EXPECT_TRUE(form.StringGrid5->focused);
  // The focus moves to StringGrid5 and StringGrid6's flag is cleared.
  EXPECT_FALSE(form.StringGrid6->focused);
}

TEST_F(WindowTest, ComboChoiceRaisesTheChangeEventAndProgramChoiceDoesNot) {
  auto* combo = Widget<QComboBox>("ComboBoxAngle");
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("Gon"));
  int changes = 0;
  form.ComboBoxAngle->OnChange = [&] { ++changes; };
  // Setting the index from the program moves the combo box without raising the change event.
  form.ComboBoxAngle->SetItemIndex(2);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(changes, 0);
  combo->setFocus();
  // The up key moves from item 2 to item 1, the user's choice, which raises the event once.
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(form.ComboBoxAngle->ItemIndex(), 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(WindowTest, RightClickShowsTheComponentsPopupMenu) {
  struct Case {
    const char* component;
    const char* menu;
    std::vector<QString> items;
  } cases[] = {
      {"StringGrid1", "PopupMenu5",
       {Utf(u8"文本转入"), Utf(u8"数据导入"), Utf(u8"转成文本"), Utf(u8"数据导出"), Utf(u8"清除")}},
      {"StringGrid3", "PopupMenu1", {Utf(u8"文本转入"), Utf(u8"转成文本"), Utf(u8"清除")}},
      {"Image1", "PopupMenu2", {Utf(u8"转成DXF格式"), Utf(u8"转成文本"), Utf(u8"数据导出")}},
      {"Chart1", "PopupMenu4", {Utf(u8"导出文本"), Utf(u8"导出DXF")}},
  };
  for (const auto& c : cases) {
    // Each component's parent tab sheet is made current so its widget is shown and can take the
    // clicks.
    form.PageControl1->SetActivePage(static_cast<TTabSheet*>(form.Find(c.component)->Parent()));
    QApplication::processEvents();
    QWidget* w = win.WidgetOf(c.component);
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    // Scroll areas (the grids and the chart view) take their mouse events on the viewport, not on
    // the frame.
    QWidget* target = area ? area->viewport() : w;
    // The menu comes with the release of the right button.
    QTest::mousePress(target, Qt::RightButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    // No menu after the press alone.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseRelease(target, Qt::RightButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr) << c.component;
    // The menu shown is the window's own menu for that popup menu's name.
    EXPECT_EQ(shown, win.MenuOf(c.menu));
    std::vector<QString> texts;
    for (QAction* a : shown->actions()) texts.push_back(a->text());
    EXPECT_EQ(texts, c.items) << c.component;
    // Closed before the next case, which checks the active popup again.
    shown->close();
  }
  // The keyboard's menu key shows it at once.
  QWidget* chart = win.WidgetOf("Chart1");
  // A context menu event with the keyboard as its reason comes with no press or release.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), chart->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(qobject_cast<QAbstractScrollArea*>(chart)->viewport(), &key);
  EXPECT_EQ(QApplication::activePopupWidget(), win.MenuOf("PopupMenu4"));
  QApplication::activePopupWidget()->close();

  // A right click on a grid neither selects a cell nor runs its selection.
  form.PageControl1->SetActivePage(form.TabSheet1);
  QApplication::processEvents();
  auto* view = Widget<QTableView>("StringGrid1");
  // A right click must leave the current cell where it was.
  const QModelIndex before = view->currentIndex();
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(view->model()->index(3, 2)).center());
  QApplication::processEvents();
  EXPECT_EQ(view->currentIndex(), before);
  if (QWidget* menu = QApplication::activePopupWidget()) menu->close();

  // Sub-menus list their items, and an item runs its click.
  QMenu* imports = win.MenuOf("N9");
  ASSERT_NE(imports, nullptr);
  // N9 is a submenu with four items; the last is the TOPCON import.
  ASSERT_EQ(imports->actions().size(), 4);
  EXPECT_EQ(imports->actions()[3]->text(), Utf(u8"TOPCON格式"));
  int clicks = 0;
  form.Get<TMenuItem>("TOPCON5")->OnClick = [&] { ++clicks; };
  // Triggering the action runs the OnClick of TOPCON5, the menu item behind it.
  imports->actions()[3]->trigger();
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, MapImageIsTheCanvasAndReportsTheMouse) {
  MapImage* image = win.ImageOf("Image1");
  ASSERT_NE(image, nullptr);
  // The form's canvas is the image's own drawing context, so the program's drawing goes straight
  // into what the control shows.
  EXPECT_EQ(form.Image1->Canvas, &image->dc());
  EXPECT_EQ(image->size(), QSize(746, 445));
  EXPECT_EQ(form.Image1->Canvas->Width(), 746);
  EXPECT_EQ(form.Image1->Canvas->Height(), 445);

  form.PageControl1->SetActivePage(form.TabSheet6);
  QApplication::processEvents();
  std::vector<std::string> events;
  auto name = [](MouseButton b) { return b == MouseButton::Right ? "R" : b == MouseButton::Left ? "L" : "M"; };
  form.Image1->OnMouseDown = [&](MouseButton b, int x, int y) {
    events.push_back(std::string("down ") + name(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  form.Image1->OnMouseMove = [&](int x, int y) {
    events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  };
  form.Image1->OnMouseUp = [&](MouseButton b, int x, int y) {
    events.push_back(std::string("up ") + name(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 20));
  // Built by hand so that the move carries the left button as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), image->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(image, &move);
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(30, 40));
  // Each event gets the image's coordinates of the press, move or release.
  EXPECT_EQ(events, (std::vector<std::string>{"down L 10,20", "move 30,40", "up L 30,40"}));
  // The right button: both mouse events, then the popup menu.
  events.clear();
  QTest::mousePress(image, Qt::RightButton, {}, QPoint(50, 60));
  QTest::mouseRelease(image, Qt::RightButton, {}, QPoint(50, 60));
  // The right button raises down and up like the left before its popup menu appears.
  EXPECT_EQ(events, (std::vector<std::string>{"down R 50,60", "up R 50,60"}));
  QApplication::processEvents();
  // The popup menu appears only after pending events are processed.
  EXPECT_EQ(QApplication::activePopupWidget(), win.MenuOf("PopupMenu2"));
  if (QWidget* menu = QApplication::activePopupWidget()) menu->close();

  // What the program draws on the canvas is what the control shows.
  form.Image1->Canvas->SetPenColor(clRed);
  form.Image1->Canvas->MoveTo(100, 100);
  form.Image1->Canvas->LineTo(200, 100);
  const QImage shown = image->grab().toImage();
  // The red line at y = 100 is one pixel wide: the row below it stays white.
  EXPECT_EQ(shown.pixel(150, 100), 0xFFFF0000u);
  EXPECT_EQ(shown.pixel(150, 101), 0xFFFFFFFFu);
}

TEST_F(WindowTest, WidgetsFollowTheProgramAndTheUser) {
  // Edit box: both ways; the user's typing raises the change event.
  auto* edit = Widget<QLineEdit>("Edit21");
  int changes = 0;
  form.Edit21->OnChange = [&] { ++changes; };
  // Text set by the program raises the change event too, unlike the combo box and the page
  // control.
  form.Edit21->SetText("12.5");
  EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
  EXPECT_EQ(changes, 1);
  form.PageControl1->SetActivePage(form.TabSheet11);
  QApplication::processEvents();
  // Typing happens at the cursor, which is after the text set above, so "0" is appended.
  QTest::keyClicks(edit, "0");
  EXPECT_EQ(form.Edit21->Text(), "12.50");
  EXPECT_EQ(changes, 2);
  // Edit8 is read-only and disabled.
  EXPECT_TRUE(Widget<QLineEdit>("Edit8")->isReadOnly());
  EXPECT_FALSE(Widget<QLineEdit>("Edit8")->isEnabled());

  // Check boxes and the radio group.
  auto* check = Widget<QAbstractButton>("CheckBox11");
  form.CheckBox11->SetChecked(true);
  EXPECT_TRUE(check->isChecked());
  // The user's click unchecks the box and the component follows.
  check->click();
  EXPECT_FALSE(form.CheckBox11->Checked());
  form.RadioButton4->SetChecked(true);
  // Checking one radio button unchecks the other in its group.
  EXPECT_FALSE(form.RadioButton5->Checked());
  // RadioButton4 exists but is not shown.
  EXPECT_FALSE(Widget<QAbstractButton>("RadioButton4")->isVisible());

  // List box: items as the program adds them; a click raises the event.
  auto* list = Widget<QListWidget>("ListBox1");
  form.ListBox1->AddItem("K0+100");
  form.ListBox1->AddItem("断面2");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), Utf(u8"断面2"));
  std::vector<int> clicked;
  form.ListBox1->OnClick = [&] { clicked.push_back(form.ListBox1->ItemIndex()); };
  form.PageControl1->SetActivePage(form.TabSheet9);
  QApplication::processEvents();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  // Each click raises the event, also the second one on the item already selected.
  EXPECT_EQ(clicked, (std::vector<int>{1, 1}));
  form.ListBox1->ClearItems();
  EXPECT_EQ(list->count(), 0);

  // Memo lines, both ways.
  auto* memo = Widget<QPlainTextEdit>("Memo2");
  form.Memo2->Add("0.000   100.000   左");
  form.Memo2->Add("5.000   99.500");
  // Lines added one by one appear joined by newlines.
  EXPECT_EQ(memo->toPlainText(), Utf(u8"0.000   100.000   左\n5.000   99.500"));
  memo->setPlainText(QStringLiteral("a\nb\nc"));
  // Text the user's side sets is split back into the memo's lines.
  EXPECT_EQ(form.Memo2->Lines(), (std::vector<std::string>{"a", "b", "c"}));

  // Status bar panels.
  form.StatusBar1->SetPanelText(2, "x = 1.000, y = 2.000");
  const auto panels = Widget<QStatusBar>("StatusBar1")->findChildren<QLabel*>();
  ASSERT_GE(panels.size(), 4);
  EXPECT_EQ(panels[2]->text(), QStringLiteral("x = 1.000, y = 2.000"));
  // Panel 2 has a width of 250 pixels.
  EXPECT_EQ(panels[2]->width(), 250);

  // The chart mirrors its series.
  form.Chart1->Series1.Title = "K0+100";
  form.Chart1->Series1.AddXY(-10, 100);
  form.Chart1->Series1.AddXY(0, 101.5);
  form.Chart1->Series1.AddXY(12, 99);
  // Refresh copies the series' points and title into the chart view's line series.
  form.Chart1->Refresh();
  const auto series = Widget<QChartView>("Chart1")->chart()->series();
  ASSERT_EQ(series.size(), 1);
  auto* line = qobject_cast<QLineSeries*>(series[0]);
  ASSERT_EQ(line->count(), 3);
  EXPECT_EQ(line->at(2), QPointF(12, 99));
  EXPECT_EQ(line->name(), QStringLiteral("K0+100"));
}

TEST_F(WindowTest, ToolButtonsHaveTheirPicturesAndRunTheirClicks) {
  for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton5", "ToolButton6"}) {
    auto* b = Widget<QToolButton>(name);
    // Every one of the six tool buttons has a picture.
    EXPECT_FALSE(b->icon().isNull()) << name;
  }
  int clicks = 0;
  form.ToolButton5->OnClick = [&] { ++clicks; };
  form.PageControl1->SetActivePage(form.TabSheet6);
  QApplication::processEvents();
  QTest::mouseClick(Widget<QToolButton>("ToolButton5"), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // Top to bottom: extents, in, out, pan, window, previous.
  std::vector<std::string> order;
  std::vector<std::pair<int, std::string>> ys;
  for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton5", "ToolButton6"}) {
    // Pairs sort by their y first, so the names come out in order from top to bottom.
    ys.emplace_back(Widget<QToolButton>(name)->y(), name);
  }
  std::sort(ys.begin(), ys.end());
  for (const auto& y : ys) order.push_back(y.second);
  EXPECT_EQ(order, (std::vector<std::string>{"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton5",
                                             "ToolButton4", "ToolButton6"}));
}

TEST_F(WindowTest, ProgramExitFromAnEventEndsTheEventLoopWithItsCode) {
  // host.Exit records the exit code that the check below reads.
  form.Button3->OnClick = [this] { host.Exit(3); };
  Widget<QAbstractButton>("Button3")->click();
  ASSERT_TRUE(host.ExitCode().has_value());
  EXPECT_EQ(*host.ExitCode(), 3);
  // The application's end, asked for outside its event loop, would end
  // every later dialog at once: one turn of the loop takes it back.
  QTimer::singleShot(0, &QCoreApplication::quit);
  QCoreApplication::exec();
}

// The window has the form's outer size and keeps it: no maximise button and
// no resizing that would leave the map image behind.
TEST_F(WindowTest, WindowHasTheFormsFixedSize) {
  // Shows the window centred and at the form's size; the events after it let the frame be placed.
  win.ShowCentred();
  QApplication::processEvents();
  EXPECT_EQ(win.frameGeometry().size(), QSize(796, 581));
  // Equal minimum and maximum sizes fix the size.
  EXPECT_EQ(win.minimumSize(), win.maximumSize());
  const Qt::WindowFlags flags = win.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  // The resize is asked for but the size stays fixed.
  win.resize(1200, 900);
  QApplication::processEvents();
  EXPECT_EQ(win.frameGeometry().size(), QSize(796, 581));
}

// Coordinates (a 7-digit north, a zone-prefixed 8-digit east, with three
// decimals) show whole in the grids at the start, and the station page's
// boxes show a coordinate and a station name of 14 characters whole.
TEST_F(WindowTest, CoordinatesAndNamesShowWhole) {
  // The north has 11 characters and the zone-prefixed east 12.
  const QString north = QStringLiteral("3400123.456"), east = QStringLiteral("39512345.678");
  auto* tabs = Widget<QTabWidget>("PageControl1");
  int columns = 0;
  for (const ComponentDef& d : form.Definitions()) {
    // coordinateCols is a bit mask: bit col set means column col holds coordinates, so a mask of
    // 0b1100 marks columns 2 and 3.
    if (d.kind != Kind::StringGrid || !d.coordinateCols) continue;
    auto* grid = form.Get<TStringGrid>(d.name);
    auto* view = Widget<QTableView>(d.name);
    // The grid's page is made current so its view is laid out with its real column widths.
    tabs->setCurrentWidget(win.WidgetOf(grid->Parent()->Name()));
    QApplication::processEvents();
    for (int col = 0; col < grid->ColCount(); ++col) {
      if (!(d.coordinateCols >> col & 1u)) continue;
      grid->SetCell(col, 1, FromQt(north));
      grid->SetCell(col, 2, FromQt(east));
      // The cast calls sizeHintForColumn through QAbstractItemView, where it is public, rather
      // than QTableView, where it is protected; the hint covers both rows just set.
      EXPECT_LE(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(col), view->columnWidth(col)) << d.name << " column " << col;
      ++columns;
    }
  }
  // Counts every coordinate column checked across all grids.
  EXPECT_EQ(columns, 14);  // N/E of the point, resection, raw record, road and station grids

  tabs->setCurrentWidget(win.WidgetOf("TabSheet11"));
  QApplication::processEvents();
  for (const char* name : {"Edit9", "Edit15", "Edit20", "Edit24", "Edit16", "Edit25"}) {
    auto* edit = Widget<QLineEdit>(name);
    // The contents rectangle is worked out through the style from a frame option, as a line edit
    // lays out its text.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // The room for text is that width minus the text margins and a further 2 pixels on each side.
    const int room = contents.width() - edit->textMargins().left() - edit->textMargins().right() - 2 * 2;
    // Each edit box must fit both coordinates, a 14-character station name in ASCII and one of
    // seven CJK characters.
    for (const QString& text : {north, east, QStringLiteral("BS-K12+345.678"), Utf(u8"后视点名称七字")}) {
      EXPECT_LE(edit->fontMetrics().horizontalAdvance(text), room) << name << " " << text.toStdString();
    }
  }
}

}  // namespace
}  // namespace qv
