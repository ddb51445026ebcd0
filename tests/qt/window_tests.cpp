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
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "core/form1.h"
#include "platform/text.h"
#include "qt/grid_model.h"
#include "qt/main_window.h"
#include "qt/map_image.h"
#include "qt/qt_host.h"
#include "qt/qt_text.h"

namespace qv {
namespace {

QString Utf(const char8_t* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : form(host), win(form, host) { win.show(); }

  template <class W>
  W* Widget(const char* name) {
    auto* w = qobject_cast<W*>(win.WidgetOf(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // The caption a component's widget shows; null when its kind has none.
  QString Shown(const TComponent& c) {
    QWidget* w = win.WidgetOf(c.Name());
    switch (c.GetKind()) {
      case Kind::Form: return win.windowTitle();
      case Kind::Label: return qobject_cast<QLabel*>(w)->text();
      case Kind::Button:
      case Kind::ToolButton:
      case Kind::CheckBox:
      case Kind::RadioButton: return qobject_cast<QAbstractButton*>(w)->text();
      case Kind::GroupBox: return qobject_cast<QGroupBox*>(w)->title();
      case Kind::TabSheet: {
        auto* tabs = Widget<QTabWidget>("PageControl1");
        return tabs->tabText(tabs->indexOf(w));
      }
      case Kind::MenuItem: return win.ActionOf(c.Name())->text();
      default: return QString();
    }
  }

  QtHost host;
  TForm1 form;
  MainWindow win;
};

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
        EXPECT_EQ(win.WidgetOf(d.name)->objectName().toStdString(), d.name);
    }
    const QString shown = Shown(*c);
    if (shown.isNull()) continue;
    EXPECT_EQ(shown.toStdString(), GbkToUtf8(d.caption)) << d.name;
    ++captions;
  }
  EXPECT_GT(captions, 100);
  // Spot checks of texts as a reader sees them.
  EXPECT_EQ(win.windowTitle(), QStringLiteral("QAVIR6 Tools"));
  EXPECT_EQ(win.ActionOf("DXF1")->text(), Utf(u8"转成DXF格式"));
  EXPECT_EQ(Widget<QAbstractButton>("Button1")->text(), Utf(u8"打开文件"));
}

TEST_F(WindowTest, CaptionsFollowTheComponents) {
  for (TComponent* c : form.Components()) c->SetCaption(c->Caption() + "*" + c->Name());
  for (TComponent* c : form.Components()) {
    const QString shown = Shown(*c);
    if (!shown.isNull()) {
      EXPECT_EQ(shown, ToQt(c->Caption())) << c->Name();
    }
  }
  EXPECT_EQ(Widget<QLabel>("Label1")->text(), Utf(u8"平曲线要素：*Label1"));
}

TEST_F(WindowTest, PagesFormTheTabsWithTheHiddenOnesLeftOut) {
  auto* tabs = Widget<QTabWidget>("PageControl1");
  ASSERT_EQ(tabs->count(), static_cast<int>(form.PageControl1->Pages.size()));
  for (int i = 0; i < tabs->count(); ++i) {
    const std::string name = form.PageControl1->Pages[i]->Name();
    EXPECT_EQ(tabs->isTabVisible(i), name != "TabSheet2" && name != "TabSheet4") << name;
  }
  EXPECT_EQ(tabs->currentWidget(), win.WidgetOf("TabSheet7"));  // the settings page

  int changes = 0;
  form.PageControl1->OnChange = [&] { ++changes; };
  form.PageControl1->SetActivePage(form.TabSheet6);  // by the program: no event
  EXPECT_EQ(tabs->currentWidget(), win.WidgetOf("TabSheet6"));
  EXPECT_EQ(changes, 0);
  tabs->setCurrentWidget(win.WidgetOf("TabSheet9"));  // as a click on the tab does
  EXPECT_EQ(form.PageControl1->ActivePage(), form.TabSheet9);
  EXPECT_EQ(changes, 1);
}

TEST_F(WindowTest, GridModelShowsCellsSetAfterConstruction) {
  TStringGrid& g = *form.StringGrid1;
  GridModel* m = win.ModelOf("StringGrid1");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rowCount(), 999);  // the heading row is the header
  EXPECT_EQ(m->columnCount(), 5);

  QSignalSpy cells(m, &QAbstractItemModel::dataChanged);
  QSignalSpy headings(m, &QAbstractItemModel::headerDataChanged);
  g.SetCell(0, 0, "点名");
  g.SetCell(2, 1, "3456789.100");
  EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), Utf(u8"点名"));
  EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("3456789.100"));
  EXPECT_EQ(cells.count(), 1);
  EXPECT_EQ(headings.count(), 1);

  // Many rows, filled in one go: one notification at the end.
  g.SetRowCount(20001);
  EXPECT_EQ(m->rowCount(), 20000);
  g.BeginUpdate();
  for (int r = 1; r <= 20000; ++r) g.SetCell(0, r, "P" + std::to_string(r));
  g.EndUpdate();
  EXPECT_EQ(cells.count(), 2);
  EXPECT_EQ(m->data(m->index(19999, 0), Qt::DisplayRole).toString(), QStringLiteral("P20000"));
  g.SetRowCount(3);
  EXPECT_EQ(m->rowCount(), 2);

  // A cell beyond the column count is stored but not shown.
  g.SetColCount(3);
  EXPECT_EQ(m->columnCount(), 3);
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
  EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsSelectable);  // the fixed column
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(form.StringGrid1->Editable);

  form.PageControl1->SetActivePage(form.TabSheet11);
  QApplication::processEvents();
  std::vector<std::pair<int, int>> asked;
  g.OnSelectCell = [&](int col, int row, bool& can) {
    asked.emplace_back(col, row);
    can = col != 3;
  };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(1, 2)).center());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_pair(2, 2));
  EXPECT_EQ(g.Col, 2);
  EXPECT_EQ(g.Row, 2);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(4, 3)).center());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], std::make_pair(3, 5));
  EXPECT_EQ(g.Col, 2);  // refused: the selection stays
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
  QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0], MouseButton::Right);
  EXPECT_EQ(buttons[1], MouseButton::Left);
  EXPECT_EQ(y, 5 + view->viewport()->y());  // grid coordinates include the heading row
}

TEST_F(WindowTest, ComboChoiceRaisesTheChangeEventAndProgramChoiceDoesNot) {
  auto* combo = Widget<QComboBox>("ComboBoxAngle");
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("Gon"));
  int changes = 0;
  form.ComboBoxAngle->OnChange = [&] { ++changes; };
  form.ComboBoxAngle->SetItemIndex(2);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(changes, 0);
  combo->setFocus();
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
    QWidget* w = win.WidgetOf(c.component);
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    QWidget* target = area ? area->viewport() : w;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), target->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(target, &event);
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr) << c.component;
    EXPECT_EQ(shown, win.MenuOf(c.menu));
    std::vector<QString> texts;
    for (QAction* a : shown->actions()) texts.push_back(a->text());
    EXPECT_EQ(texts, c.items) << c.component;
    shown->close();
  }
  // Sub-menus list their items, and an item runs its click.
  QMenu* imports = win.MenuOf("N9");
  ASSERT_NE(imports, nullptr);
  ASSERT_EQ(imports->actions().size(), 4);
  EXPECT_EQ(imports->actions()[3]->text(), Utf(u8"TOPCON格式"));
  int clicks = 0;
  form.Get<TMenuItem>("TOPCON5")->OnClick = [&] { ++clicks; };
  imports->actions()[3]->trigger();
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, MapImageIsTheCanvasAndReportsTheMouse) {
  MapImage* image = win.ImageOf("Image1");
  ASSERT_NE(image, nullptr);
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
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), image->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(image, &move);
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(events, (std::vector<std::string>{"down L 10,20", "move 30,40", "up L 30,40"}));

  // What the program draws on the canvas is what the control shows.
  form.Image1->Canvas->SetPenColor(clRed);
  form.Image1->Canvas->MoveTo(100, 100);
  form.Image1->Canvas->LineTo(200, 100);
  const QImage shown = image->grab().toImage();
  EXPECT_EQ(shown.pixel(150, 100), 0xFFFF0000u);
  EXPECT_EQ(shown.pixel(150, 101), 0xFFFFFFFFu);
}

TEST_F(WindowTest, WidgetsFollowTheProgramAndTheUser) {
  // Edit box: both ways; the user's typing raises the change event.
  auto* edit = Widget<QLineEdit>("Edit21");
  int changes = 0;
  form.Edit21->OnChange = [&] { ++changes; };
  form.Edit21->SetText("12.5");
  EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
  EXPECT_EQ(changes, 1);
  form.PageControl1->SetActivePage(form.TabSheet11);
  QApplication::processEvents();
  QTest::keyClicks(edit, "0");
  EXPECT_EQ(form.Edit21->Text(), "12.50");
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(Widget<QLineEdit>("Edit8")->isReadOnly());
  EXPECT_FALSE(Widget<QLineEdit>("Edit8")->isEnabled());

  // Check boxes and the radio group.
  auto* check = Widget<QAbstractButton>("CheckBox11");
  form.CheckBox11->SetChecked(true);
  EXPECT_TRUE(check->isChecked());
  check->click();
  EXPECT_FALSE(form.CheckBox11->Checked());
  form.RadioButton4->SetChecked(true);
  EXPECT_FALSE(form.RadioButton5->Checked());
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
  EXPECT_EQ(clicked, (std::vector<int>{1, 1}));
  form.ListBox1->ClearItems();
  EXPECT_EQ(list->count(), 0);

  // Memo lines, both ways.
  auto* memo = Widget<QPlainTextEdit>("Memo2");
  form.Memo2->Add("0.000   100.000   左");
  form.Memo2->Add("5.000   99.500");
  EXPECT_EQ(memo->toPlainText(), Utf(u8"0.000   100.000   左\n5.000   99.500"));
  memo->setPlainText(QStringLiteral("a\nb\nc"));
  EXPECT_EQ(form.Memo2->Lines(), (std::vector<std::string>{"a", "b", "c"}));

  // Status bar panels.
  form.StatusBar1->SetPanelText(2, "x = 1.000, y = 2.000");
  const auto panels = Widget<QStatusBar>("StatusBar1")->findChildren<QLabel*>();
  ASSERT_GE(panels.size(), 4);
  EXPECT_EQ(panels[2]->text(), QStringLiteral("x = 1.000, y = 2.000"));
  EXPECT_EQ(panels[2]->width(), 250);

  // The chart mirrors its series.
  form.Chart1->Series1.Title = "K0+100";
  form.Chart1->Series1.AddXY(-10, 100);
  form.Chart1->Series1.AddXY(0, 101.5);
  form.Chart1->Series1.AddXY(12, 99);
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
    ys.emplace_back(Widget<QToolButton>(name)->y(), name);
  }
  std::sort(ys.begin(), ys.end());
  for (const auto& y : ys) order.push_back(y.second);
  EXPECT_EQ(order, (std::vector<std::string>{"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton5",
                                             "ToolButton4", "ToolButton6"}));
}

TEST_F(WindowTest, ProgramExitFromAnEventEndsTheEventLoopWithItsCode) {
  form.Button3->OnClick = [this] { host.Exit(3); };
  Widget<QAbstractButton>("Button3")->click();
  ASSERT_TRUE(host.ExitCode().has_value());
  EXPECT_EQ(*host.ExitCode(), 3);
}

TEST(FileDialogFilters, PairsBecomeDialogFilters) {
  struct Case {
    std::string filter;
    QStringList expected;
  } cases[] = {
      {"QVR文件|*.qvr", {Utf(u8"QVR文件 (*.qvr)")}},
      {"Text|*.txt|All|*.*", {QStringLiteral("Text (*.txt)"), QStringLiteral("All (*)")}},
      {"Points|*.dat;*.txt", {QStringLiteral("Points (*.dat *.txt)")}},
      {"|*.dxf", {QStringLiteral("*.dxf (*.dxf)")}},
      {"", {}},
      {"odd", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileDialogFilters(c.filter), c.expected) << c.filter;
}

}  // namespace
}  // namespace qv
