/*
 * Builds Qt widgets for every component of a Form and keeps the two in step. The constructor first
 * creates a widget (or menu) per component in table order, then fills the menus, then binds pop-up
 * menus, installs an observer on each component and syncs it once, and finally lays out group
 * boxes, then tab sheets, then the form. User actions reach the components only through host_.Run,
 * while component changes come back through the observers to Sync. The syncing_ counter marks
 * widget changes made by Sync so that the signals they raise are not taken for user input, and
 * pushing_ keeps a memo's own edit from being written back into its widget.
 */
#include "qt/form_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "qt/grid_model.h"
#include "qt/map_image.h"
#include "qt/qt_text.h"

namespace qv {

namespace {

// In ArrangeRows these kinds follow a label in the same row instead of taking a row of their own.
bool IsField(Kind k) { return k == Kind::Edit || k == Kind::ComboBox; }

// Kinds shown by a widget of their own inside a container.
bool HasWidget(Kind k) {
  // False for the form itself, menus, menu items, file dialogs and splitters; ChildrenOf still
  // keeps splitters, because ArrangeSplitters needs to see where they stand.
  switch (k) {
    case Kind::Form:
    case Kind::PopupMenu:
    case Kind::MenuItem:
    case Kind::OpenDialog:
    case Kind::SaveDialog:
    case Kind::Splitter:
      return false;
    default:
      return true;
  }
}

// Each GBK line is converted with ToQt and the lines are joined with '\n'; an empty vector gives
// an empty string.
QString JoinLines(const std::vector<std::string>& lines) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(lines.size()));
  for (const auto& l : lines) out << ToQt(l);
  return out.join(QLatin1Char('\n'));
}

// A vertical header of one row height for grids, as the class library's
// grids have (24 pixels).
constexpr int kGridRowHeight = 22, kGridColumnWidth = 80;

// What a coordinate column and an edit box beside a grid show whole at the
// start: a 7-digit north or a zone-prefixed 8-digit east with three
// decimals, and a station name of 14 characters (or 7 Chinese ones).
const QLatin1String kWidestCoordinate("39512345.678");
const QLatin1String kWidestName("00000000000000");
const char16_t kWidestChineseName[] = u"测测测测测测测";

// The width a cell needs to show text whole: the text, the item's margins
// on both sides, the grid line and a pixel of air.
int CellWidthFor(const QWidget* view, const QString& text) {
  // The focus frame margin plus one pixel is counted on each side, and two more pixels are added
  // for the grid line and the air.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  return view->fontMetrics().horizontalAdvance(text) + 2 * margin + 2;
}

// The width of an edit box that shows text whole: the text, the box's
// frame and its text margins.
int EditWidthFor(const QLineEdit* edit, const QString& text) {
  // The style option is filled from the edit itself so that sizeFromContents adds the frame of
  // this box's style; the content is the text advance plus the text margins plus four pixels.
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  const QMargins m = edit->textMargins();
  const QSize content(edit->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 4,
                      edit->fontMetrics().height());
  return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, edit).width();
}

}  // namespace

FormWindow::FormWindow(Form& form, QtHost& host, QWidget* parent)
    : QWidget(parent), form_(form), host_(host) {
  // A component's widget is placed in its parent's widget only if the parent was created earlier,
  // so the table must list parents before their children; otherwise ContainerOf puts the widget on
  // the window.
  for (TComponent* c : form_.Components()) Create(*c);
  for (auto& it : items_) {
    // Menus are filled only after every item exists, because BuildMenu looks up each menu item
    // with byComponent_.at, which throws for one not yet created.
    if (auto* pm = dynamic_cast<TPopupMenu*>(it->c)) BuildMenu(it->menu, pm->Items);
  }
  for (auto& it : items_) {
    // BindPopup takes the QMenu of the pop-up menu's item, so it must run after the menus are
    // built.
    BindPopup(*it);
    Observe(*it);
    Sync(*it);
  }
  // Inner containers first, so that the outer ones see their sizes.
  for (Kind k : {Kind::GroupBox, Kind::TabSheet, Kind::Form}) {
    for (auto& it : items_) {
      if (it->c->GetKind() == k) Arrange(*it);
    }
  }
  // A grid's focus flag follows the focus; a handler that sets it moves the
  // focus there.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
  host_.SetWindow(this);
}

FormWindow::~FormWindow() {
  // No more focus changes reach this window while it is being torn down.
  disconnect(qApp, nullptr, this, nullptr);
  // The observers capture this window and its items, so they are cleared before those go; a
  // component changed later no longer calls Sync.
  for (auto& it : items_) {
    it->c->Observer = nullptr;
    if (auto* g = dynamic_cast<TStringGrid*>(it->c)) g->CellObserver = nullptr;
  }
  // The widgets go while this window is whole, and silently: what they
  // signal on their way out (a page or row no longer current) is no choice
  // of the user.
  for (QObject* o : findChildren<QObject*>()) o->blockSignals(true);
  while (!children().isEmpty()) delete children().first();
}

// Null for an unknown name; the typed accessors below pass that on as null.
const FormWindow::Item* FormWindow::Lookup(const std::string& name) const {
  auto i = byName_.find(name);
  return i == byName_.end() ? nullptr : i->second;
}
QWidget* FormWindow::WidgetOf(const std::string& name) const {
  const Item* it = Lookup(name);
  return it ? it->widget : nullptr;
}
QMenu* FormWindow::MenuOf(const std::string& name) const {
  const Item* it = Lookup(name);
  return it ? it->menu : nullptr;
}
QAction* FormWindow::ActionOf(const std::string& name) const {
  const Item* it = Lookup(name);
  return it ? it->action : nullptr;
}
GridModel* FormWindow::ModelOf(const std::string& name) const {
  const Item* it = Lookup(name);
  return it ? it->model : nullptr;
}
MapImage* FormWindow::ImageOf(const std::string& name) const {
  return dynamic_cast<MapImage*>(WidgetOf(name));
}

// Components without a parent, and those whose parent has no widget (a splitter or a menu, for
// instance), go onto the window itself.
QWidget* FormWindow::ContainerOf(const TComponent* c) const {
  const TComponent* p = c->Parent();
  if (!p) return const_cast<FormWindow*>(this);
  auto i = byComponent_.find(p);
  if (i == byComponent_.end() || !i->second->widget) return const_cast<FormWindow*>(this);
  return i->second->widget;
}

// The item is stored in a unique_ptr, so its address stays fixed for the lambdas that capture it
// by reference; a second component with the same name replaces the first in byName_.
FormWindow::Item& FormWindow::Create(TComponent& c) {
  auto owned = std::make_unique<Item>();
  Item& it = *owned;
  it.c = &c;
  items_.push_back(std::move(owned));
  byComponent_[&c] = &it;
  byName_[c.Name()] = &it;
  QWidget* parent = ContainerOf(&c);

  switch (c.GetKind()) {
    case Kind::Form:
      it.widget = this;
      // The window keeps its default size unless both width and height are positive.
      if (c.Width > 0 && c.Height > 0) resize(c.Width, c.Height);
      break;
    case Kind::Button: {
      auto* b = new QPushButton(parent);
      auto* comp = static_cast<TButton*>(&c);
      // Every user action goes through host_.Run, so a handler runs with the form's command guard
      // and exception display.
      connect(b, &QPushButton::clicked, this, [this, comp] { host_.Run([comp] { comp->Click(); }); });
      it.widget = b;
      break;
    }
    case Kind::ToolButton: {
      auto* b = new QToolButton(parent);
      b->setAutoRaise(true);
      b->setIconSize(QSize(20, 20));
      auto* comp = static_cast<TButton*>(&c);
      connect(b, &QToolButton::clicked, this, [this, comp] { host_.Run([comp] { comp->Click(); }); });
      it.widget = b;
      break;
    }
    case Kind::Label: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      it.widget = l;
      break;
    }
    case Kind::GroupBox:
      it.widget = new QGroupBox(parent);
      break;
    case Kind::CheckBox:
    case Kind::RadioButton: {
      QAbstractButton* b = c.GetKind() == Kind::CheckBox ? static_cast<QAbstractButton*>(new QCheckBox(parent))
                                                        : new QRadioButton(parent);
      auto* comp = static_cast<TCheckBox*>(&c);
      // Also the radio buttons that a choice turns off, by the user or when
      // the program checks one of their group.
      connect(b, &QAbstractButton::toggled, this, [this, comp](bool on) {
        if (comp->Checked() != on) host_.Run([comp, on] { comp->SetChecked(on); });
      });
      it.widget = b;
      break;
    }
    case Kind::Edit: {
      auto* e = new QLineEdit(parent);
      auto* comp = static_cast<TEdit*>(&c);
      // textEdited is raised only by typing, not by setText, so Sync's own changes do not come
      // back here.
      connect(e, &QLineEdit::textEdited, this, [this, comp](const QString& s) {
        host_.Run([comp, text = FromQt(s)] { comp->SetText(text); });
      });
      it.widget = e;
      break;
    }
    case Kind::ComboBox: {
      auto* cb = new QComboBox(parent);
      auto* comp = static_cast<TComboBox*>(&c);
      // activated is raised only by a user choice, not by setCurrentIndex in Sync.
      connect(cb, &QComboBox::activated, this, [this, comp](int i) {
        host_.Run([comp, i] { comp->UserSelect(i); });
      });
      it.widget = cb;
      break;
    }
    case Kind::ListBox: {
      auto* lb = new QListWidget(parent);
      auto* comp = static_cast<TListBox*>(&c);
      // A click raises the click event, also on the item already chosen;
      // choosing another item with the keys does too.
      connect(lb, &QListWidget::currentRowChanged, this, [this, comp, &it](int row) {
        if (syncing_ || row < 0) return;
        it.clickPending = true;
        host_.Run([comp, row] { comp->UserClick(row); });
      });
      // A click on the row already current changes no row and so arrives only here; this is the
      // one path that raises its click.
      connect(lb, &QListWidget::itemClicked, this, [this, comp, lb, &it](QListWidgetItem* item) {
        const int row = lb->row(item);
        if (!it.clickPending && row >= 0) host_.Run([comp, row] { comp->UserClick(row); });
        it.clickPending = false;
      });
      it.widget = lb;
      break;
    }
    case Kind::Memo: {
      auto* m = new QPlainTextEdit(parent);
      m->setLineWrapMode(QPlainTextEdit::NoWrap);
      // textChanged also fires when Sync sets the text, so those changes are filtered out by
      // syncing_.
      connect(m, &QPlainTextEdit::textChanged, this, [this, &it] {
        if (!syncing_) UserEditedMemo(it);
      });
      it.widget = m;
      break;
    }
    case Kind::StatusBar: {
      auto* sb = new QStatusBar(parent);
      sb->setSizeGripEnabled(false);
      // One fixed-width sunken label per panel, in panel order; Sync fills them by position, and
      // the plain QWidget stretch after them is not found by its QLabel search.
      for (const auto& panel : static_cast<TStatusBar&>(c).Panels) {
        auto* l = new QLabel(sb);
        l->setTextFormat(Qt::PlainText);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setFixedWidth(panel.width);
        sb->addWidget(l);
      }
      sb->addWidget(new QWidget(sb), 1);
      it.widget = sb;
      break;
    }
    case Kind::PageControl: {
      auto* tabs = new QTabWidget(parent);
      auto* comp = static_cast<TPageControl*>(&c);
      // Changes raised while tabs are added or synced are ignored, as are indexes outside Pages.
      connect(tabs, &QTabWidget::currentChanged, this, [this, comp](int i) {
        if (syncing_ || i < 0 || i >= static_cast<int>(comp->Pages.size())) return;
        host_.Run([comp, i] { comp->UserSelect(comp->Pages[i]); });
      });
      it.widget = tabs;
      break;
    }
    case Kind::TabSheet: {
      // The page is created without a parent; addTab reparents it into the tab widget, and
      // syncing_ hides the currentChanged that adding the first tab raises.
      auto* page = new QWidget;
      page->setObjectName(QString::fromStdString(c.Name()));
      if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
        ++syncing_;
        tabs->addTab(page, ToQt(c.Caption()));
        --syncing_;
      } else {
        page->setParent(parent);
      }
      it.widget = page;
      break;
    }
    case Kind::StringGrid:
      CreateGrid(it, parent);
      break;
    case Kind::Image:
      it.widget = new MapImage(static_cast<TImage&>(c), host_, parent);
      break;
    case Kind::Chart:
      CreateChart(it, parent);
      break;
    case Kind::ToolBar: {
      auto* tb = new QToolBar(parent);
      tb->setOrientation(Qt::Vertical);
      tb->setMovable(false);
      tb->setIconSize(QSize(20, 20));
      it.widget = tb;
      break;
    }
    case Kind::PopupMenu:
      it.menu = new QMenu(this);
      it.menu->setObjectName(QString::fromStdString(c.Name()));
      break;
    case Kind::MenuItem:  // built with their menu
    case Kind::Splitter:  // the container's layout splits it
    case Kind::OpenDialog:
    case Kind::SaveDialog:
      break;
  }
  // The window's own object name is left alone; every other widget takes its component's name, for
  // lookups by name.
  if (it.widget && it.widget != this) it.widget->setObjectName(QString::fromStdString(c.Name()));
  // A tool bar shows its buttons through actions.
  if (auto* tb = qobject_cast<QToolBar*>(parent); tb && it.widget) it.action = tb->addWidget(it.widget);
  return it;
}

void FormWindow::CreateGrid(Item& it, QWidget* parent) {
  auto& grid = static_cast<TStringGrid&>(*it.c);
  auto* view = new QTableView(parent);
  it.model = new GridModel(grid, view);
  view->setModel(it.model);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  view->horizontalHeader()->setDefaultSectionSize(kGridColumnWidth);
  // Coordinates show whole at the start.
  unsigned coordinateCols = 0;
  // The grid's coordinate columns come from the last definition with its name; with none, no
  // column is widened.
  for (const ComponentDef& d : form_.Definitions()) {
    if (grid.Name() == d.name) coordinateCols = d.coordinateCols;
  }
  // A coordinate column is never narrower than the default column width.
  const int coordinateWidth = std::max(kGridColumnWidth, CellWidthFor(view, kWidestCoordinate));
  // One bit per column, limited to the 32 columns of the mask: coordinateCols 6 (binary 110)
  // widens columns 1 and 2.
  for (int col = 0; col < it.model->columnCount() && col < 32; ++col) {
    if (coordinateCols >> col & 1u) view->setColumnWidth(col, coordinateWidth);
  }
  view->horizontalHeader()->setHighlightSections(false);
  // The heading row is hidden for a grid without fixed rows.
  if (grid.FixedRows == 0) view->horizontalHeader()->hide();
  view->setWordWrap(false);
  view->setEditTriggers(grid.Editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
  // Only current-cell changes not made by Sync are passed to the grid.
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, &it](const QModelIndex& cur, const QModelIndex& prev) {
            if (!syncing_) UserSelectedCell(it, cur, prev);
          });
  // Mouse buttons on the cells and on the heading row.
  view->viewport()->installEventFilter(this);
  view->horizontalHeader()->viewport()->installEventFilter(this);
  gridViewports_[view->viewport()] = &it;
  gridViewports_[view->horizontalHeader()->viewport()] = &it;
  it.view = view;
  it.widget = view;
}

// One line series on two value axes; SyncChart sets the points and the ranges.
void FormWindow::CreateChart(Item& it, QWidget* parent) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  it.series = new QLineSeries;
  chart->addSeries(it.series);
  auto* x = new QValueAxis;
  auto* y = new QValueAxis;
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  it.series->attachAxis(x);
  it.series->attachAxis(y);
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  it.widget = view;
}

// An item with sub-items becomes a sub-menu whose action is the menu's own action, filled
// recursively; a leaf becomes an action whose trigger runs the item's click.
void FormWindow::BuildMenu(QMenu* menu, const std::vector<TMenuItem*>& items) {
  for (TMenuItem* mi : items) {
    Item& it = *byComponent_.at(mi);
    if (!mi->Items.empty()) {
      it.menu = menu->addMenu(ToQt(mi->Caption()));
      it.menu->setObjectName(QString::fromStdString(mi->Name()));
      it.action = it.menu->menuAction();
      BuildMenu(it.menu, mi->Items);
    } else {
      it.action = menu->addAction(ToQt(mi->Caption()));
      connect(it.action, &QAction::triggered, this, [this, mi] { host_.Run([mi] { mi->Click(); }); });
    }
    it.action->setObjectName(QString::fromStdString(mi->Name()));
  }
}

void FormWindow::BindPopup(Item& it) {
  TPopupMenu* pm = it.c->PopupMenu();
  if (!pm || !it.widget) return;
  // A scroll area gets its mouse events in its viewport.
  auto* area = qobject_cast<QAbstractScrollArea*>(it.widget);
  QWidget* target = area ? area->viewport() : it.widget;
  popupTargets_[target] = byComponent_.at(pm)->menu;
  target->installEventFilter(this);
  // A grid's heading row opens the same menu as its cells.
  if (it.view) popupTargets_[it.view->horizontalHeader()->viewport()] = popupTargets_[target];
}

void FormWindow::Observe(Item& it) {
  it.c->Observer = [this, &it](TComponent&) { Sync(it); };
  if (auto* g = dynamic_cast<TStringGrid*>(it.c)) {
    // Single-cell changes go straight to the model instead of a full Sync.
    g->CellObserver = [&it](int col, int row) { it.model->CellChanged(col, row); };
  }
}

void FormWindow::SyncLines(Item& it, const std::vector<std::string>& lines) {
  // it.shown holds the lines last put into the widget; when they are unchanged the widget is left
  // as it is.
  if (lines == it.shown) return;
  // Lines that only add to the end of the shown ones are appended: shown {a, b} and new {a, b, c}
  // add just c to a list or a memo.
  const bool appended = lines.size() > it.shown.size() && std::equal(it.shown.begin(), it.shown.end(), lines.begin());
  if (auto* lb = qobject_cast<QListWidget*>(it.widget)) {
    if (!appended) lb->clear();
    for (size_t i = appended ? it.shown.size() : 0; i < lines.size(); ++i) lb->addItem(ToQt(lines[i]));
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(it.widget)) {
    if (appended && !it.shown.empty()) {
      memo->appendPlainText(JoinLines({lines.begin() + static_cast<long>(it.shown.size()), lines.end()}));
    } else {
      memo->setPlainText(JoinLines(lines));
    }
  } else if (auto* cb = qobject_cast<QComboBox*>(it.widget)) {
    // A combo box is always rebuilt in full.
    cb->clear();
    for (const auto& l : lines) cb->addItem(ToQt(l));
  }
  it.shown = lines;
}

void FormWindow::Sync(Item& it) {
  TComponent& c = *it.c;
  // Skips the memo that UserEditedMemo is writing, whose widget already shows the text.
  if (&c == pushing_) return;
  // A counter, not a flag, because Sync can be entered again from signals that its own setters
  // raise.
  ++syncing_;
  QWidget* w = it.widget;
  const QString caption = ToQt(c.Caption());
  switch (c.GetKind()) {
    case Kind::Form:
      setWindowTitle(caption);
      break;
    case Kind::Button:
    case Kind::ToolButton:
      static_cast<QAbstractButton*>(w)->setText(caption);
      break;
    case Kind::Label:
      static_cast<QLabel*>(w)->setText(caption);
      break;
    case Kind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(caption);
      break;
    case Kind::CheckBox:
    case Kind::RadioButton: {
      auto* b = static_cast<QAbstractButton*>(w);
      b->setText(caption);
      b->setChecked(static_cast<TCheckBox&>(c).Checked());
      break;
    }
    case Kind::Edit: {
      auto& e = static_cast<TEdit&>(c);
      auto* le = static_cast<QLineEdit*>(w);
      const QString text = ToQt(e.Text());
      // setText would move the cursor, so the text is only set when it differs.
      if (le->text() != text) le->setText(text);
      le->setReadOnly(e.ReadOnly);
      break;
    }
    case Kind::ComboBox: {
      auto& cb = static_cast<TComboBox&>(c);
      SyncLines(it, cb.Items);
      // Set after the items, so that the index refers to the new list; -1 leaves nothing current.
      static_cast<QComboBox*>(w)->setCurrentIndex(cb.ItemIndex());
      break;
    }
    case Kind::ListBox: {
      auto& lb = static_cast<TListBox&>(c);
      SyncLines(it, lb.Items());
      static_cast<QListWidget*>(w)->setCurrentRow(lb.ItemIndex());
      break;
    }
    case Kind::Memo:
      SyncLines(it, static_cast<TMemo&>(c).Lines());
      break;
    case Kind::StatusBar: {
      const auto& panels = static_cast<TStatusBar&>(c).Panels;
      const auto labels = w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
      for (size_t i = 0; i < panels.size() && i < static_cast<size_t>(labels.size()); ++i) {
        labels[static_cast<qsizetype>(i)]->setText(ToQt(panels[i].text));
      }
      break;
    }
    case Kind::PageControl: {
      auto& pc = static_cast<TPageControl&>(c);
      // An active page that is not among Pages leaves the tab widget's page unchanged.
      auto found = std::find(pc.Pages.begin(), pc.Pages.end(), pc.ActivePage());
      if (found != pc.Pages.end()) static_cast<QTabWidget*>(w)->setCurrentIndex(static_cast<int>(found - pc.Pages.begin()));
      break;
    }
    case Kind::TabSheet: {
      auto& sheet = static_cast<TTabSheet&>(c);
      if (auto* tabs = qobject_cast<QTabWidget*>(ContainerOf(&c))) {
        const int i = tabs->indexOf(w);
        tabs->setTabText(i, caption);
        // A sheet's tab shows only when both TabVisible and Visible hold; sheets skip the general
        // visibility step below.
        tabs->setTabVisible(i, sheet.TabVisible && sheet.Visible());
        tabs->setTabEnabled(i, sheet.Enabled());
      }
      break;
    }
    case Kind::StringGrid:
      it.model->SyncCounts();
      SyncGridSelection(it);
      break;
    case Kind::Image:
      w->update();
      break;
    case Kind::Chart:
      SyncChart(it);
      break;
    case Kind::MenuItem:
      if (it.action) {
        it.action->setText(caption);
        it.action->setVisible(c.Visible());
        it.action->setEnabled(c.Enabled());
      }
      break;
    default:
      break;
  }
  // A widget in a tool bar is shown or hidden through its action; enabling always goes to the
  // widget.
  if (w && w != this && c.GetKind() != Kind::TabSheet) {
    if (it.action) {
      it.action->setVisible(c.Visible());
    } else {
      w->setVisible(c.Visible());
    }
    w->setEnabled(c.Enabled());
  }
  --syncing_;
}

void FormWindow::SyncGridSelection(Item& it) {
  auto& grid = static_cast<TStringGrid&>(*it.c);
  const QModelIndex want = it.model->index(it.model->ModelRow(grid.Row), grid.Col);
  // The current cell moves only to a valid, selectable index that differs from the current one, so
  // no needless currentChanged is raised.
  if (want.isValid() && (it.model->flags(want) & Qt::ItemIsSelectable)) {
    if (it.view->currentIndex() != want) it.view->setCurrentIndex(want);
  }
}

void FormWindow::SyncChart(Item& it) {
  const TLineSeries& s = static_cast<TChart&>(*it.c).Series1;
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(s.Points.size()));
  // With no points the ranges stay 0 to 1; one point (3, 5) gives x from 3 to 4 and y from 5 to 6,
  // which the padding below widens to 4.95 to 6.05.
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  for (size_t i = 0; i < s.Points.size(); ++i) {
    const auto [x, y] = s.Points[i];
    points << QPointF(x, y);
    if (i == 0) {
      x0 = x1 = x;
      y0 = y1 = y;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  // An empty span is widened to one unit, so that an axis range is never empty.
  if (x1 - x0 <= 0) x1 = x0 + 1;
  if (y1 - y0 <= 0) y1 = y0 + 1;
  it.series->replace(points);
  it.series->setName(ToQt(s.Title));
  // The legend is shown only for a series with a title.
  it.series->chart()->legend()->setVisible(!s.Title.empty());
  const auto axes = it.series->attachedAxes();
  for (QAbstractAxis* a : axes) {
    if (a->orientation() == Qt::Horizontal) {
      a->setRange(x0, x1);
    } else {
      // Five percent of the y span is added above and below the points.
      const double pad = (y1 - y0) * 0.05;
      a->setRange(y0 - pad, y1 + pad);
    }
  }
}

void FormWindow::UserSelectedCell(Item& it, const QModelIndex& cur, const QModelIndex& prev) {
  auto& grid = static_cast<TStringGrid&>(*it.c);
  if (!cur.isValid()) return;
  // The model row is turned into a grid row with GridRow before it is handed to the grid.
  const int col = cur.column(), row = it.model->GridRow(cur.row());
  host_.Run([&] { grid.SelectCell(col, row); });
  // A refused selection keeps the cell selected before.
  if (grid.Col != col || grid.Row != row) {
    ++syncing_;
    if (prev.isValid()) {
      it.view->setCurrentIndex(prev);
    } else {
      SyncGridSelection(it);
    }
    --syncing_;
  }
}

void FormWindow::UserEditedMemo(Item& it) {
  auto& memo = static_cast<TMemo&>(*it.c);
  // Lines are split on '\n': "a\nb" gives {a, b}, and an empty memo gives one empty line, which is
  // then turned into no lines.
  const QStringList lines = static_cast<QPlainTextEdit*>(it.widget)->toPlainText().split(QLatin1Char('\n'));
  std::vector<std::string> text;
  text.reserve(static_cast<size_t>(lines.size()));
  for (const QString& l : lines) text.push_back(FromQt(l));
  if (text.size() == 1 && text[0].empty()) text.clear();
  // While the memo is cleared and refilled, its observer's Sync is skipped, so the widget and its
  // cursor are not reset under the user's typing.
  pushing_ = &memo;
  host_.Run([&] {
    memo.Clear();
    for (const auto& l : text) memo.Add(l);
  });
  pushing_ = nullptr;
  // Records what the widget now shows, so that the next Sync finds nothing to change.
  it.shown = memo.Lines();
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  auto* me = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                 ? static_cast<QMouseEvent*>(event)
                 : nullptr;
  const bool right = me && me->button() == Qt::RightButton;
  auto grid = gridViewports_.find(watched);
  if (grid != gridViewports_.end() && type == QEvent::MouseButtonPress) {
    Item& it = *grid->second;
    // Grid coordinates: the heading row is part of the grid's area.
    const QPoint pos = me->position().toPoint() + static_cast<QWidget*>(watched)->mapTo(it.view, QPoint(0, 0));
    auto& g = static_cast<TStringGrid&>(*it.c);
    const MouseButton b = ToMouseButton(me->button());
    host_.Run([&] {
      if (g.OnMouseDown) g.OnMouseDown(b, pos.x(), pos.y());
    });
    // The handler may have set a grid's focused flag; the focus is moved there after the press.
    MoveFocusAsAsked();
  }
  auto popup = popupTargets_.find(watched);
  if (popup != popupTargets_.end()) {
    QMenu* menu = popup->second;
    if (type == QEvent::ContextMenu) {
      // The mouse's menu comes with the button's release, after the mouse
      // events; the keyboard's at once.
      auto* ce = static_cast<QContextMenuEvent*>(event);
      // A context menu from the keyboard opens at once; one from the mouse is swallowed here and
      // opened on the right button's release.
      if (ce->reason() != QContextMenuEvent::Mouse) menu->popup(ce->globalPos());
      return true;
    }
    if (right && type == QEvent::MouseButtonRelease) {
      const QPoint at = me->globalPosition().toPoint();
      // Queued, so the menu opens after the release has been handled.
      QMetaObject::invokeMethod(this, [menu, at] { menu->popup(at); }, Qt::QueuedConnection);
    }
  }
  // The right button neither selects nor focuses a grid's cell.
  if (grid != gridViewports_.end() && right) return true;
  return QWidget::eventFilter(watched, event);
}

void FormWindow::FocusChanged(QWidget* now) {
  for (auto& it : items_) {
    if (!it->view) continue;
    // True when the focus widget is the grid's view or lies inside it, such as a cell editor.
    static_cast<TStringGrid*>(it->c)->focused = now && (now == it->view || it->view->isAncestorOf(now));
  }
}

void FormWindow::MoveFocusAsAsked() {
  for (auto& it : items_) {
    // Only grids flagged focused that do not hold the focus are handled.
    if (!it->view || !static_cast<TStringGrid*>(it->c)->focused || it->view->hasFocus()) continue;
    // After the mouse press has given the focus to the grid pressed on.
    QPointer<QTableView> view = it->view;
    // Queued so that it runs after the mouse press has given the focus to the grid pressed on;
    // QPointer skips a view deleted in between.
    QMetaObject::invokeMethod(
        this, [view] { if (view) view->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  }
}

// ---- Layout ----

std::vector<FormWindow::Item*> FormWindow::ChildrenOf(const TComponent* c) {
  // Children in table order, splitters included, although they have no widget.
  std::vector<Item*> out;
  for (auto& it : items_) {
    if (it->c->Parent() != c) continue;
    const Kind k = it->c->GetKind();
    if (HasWidget(k) || k == Kind::Splitter) out.push_back(it.get());
  }
  return out;
}

// The form and group boxes have fixed arrangements; other containers, such as tab sheets, are laid
// out by what they hold, checked in this order: splitters, group boxes, a grid with edit boxes, an
// image, otherwise a column in which grids take the spare height.
void FormWindow::Arrange(Item& container) {
  const std::vector<Item*> children = ChildrenOf(container.c);
  auto has = [&](Kind k) {
    return std::any_of(children.begin(), children.end(), [k](Item* i) { return i->c->GetKind() == k; });
  };
  QWidget* w = container.widget;
  switch (container.c->GetKind()) {
    case Kind::Form:
      ArrangeForm(children);
      return;
    case Kind::GroupBox: {
      auto* grid = new QGridLayout(w);
      ArrangeRows(grid, children, 0);
      // Column 0 holds labels at their natural width; the two field columns share the rest.
      grid->setColumnStretch(1, 1);
      grid->setColumnStretch(2, 1);
      return;
    }
    default:
      break;
  }
  // Pages: by what they hold.
  if (has(Kind::Splitter)) {
    ArrangeSplitters(w, children);
  } else if (has(Kind::GroupBox)) {
    ArrangeGroups(w, children);
  } else if (has(Kind::StringGrid) && has(Kind::Edit)) {
    ArrangeGridBesideFields(w, children);
  } else if (has(Kind::Image)) {
    // The picture keeps its size; its tool bar stands on its right.
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (Item* i : children) row->addWidget(i->widget, 0, Qt::AlignTop);
    row->addStretch(1);
  } else {
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(2, 2, 2, 2);
    for (Item* i : children) col->addWidget(i->widget, i->c->GetKind() == Kind::StringGrid ? 1 : 0);
  }
}

// Page controls, grids and memos take full, stretching rows, and the other children gather into
// rows between them: button, label, page control, button gives a row [button, label], the page
// control, then a row [button]. The status bar goes to the bottom wherever it stands in the table.
void FormWindow::ArrangeForm(const std::vector<Item*>& children) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(2, 2, 2, 0);
  col->setSpacing(3);
  QHBoxLayout* row = nullptr;
  QWidget* statusBar = nullptr;
  for (Item* i : children) {
    const Kind k = i->c->GetKind();
    if (k == Kind::StatusBar) {
      statusBar = i->widget;  // along the bottom edge
    } else if (k == Kind::PageControl || k == Kind::StringGrid || k == Kind::Memo) {
      col->addWidget(i->widget, 1);
      row = nullptr;
    } else {
      if (!row) {
        row = new QHBoxLayout;
        col->addLayout(row);
      }
      // A label stretches within its row, pushing the buttons after it to the right.
      row->addWidget(i->widget, k == Kind::Label ? 1 : 0);
    }
  }
  if (statusBar) col->addWidget(statusBar);
}

// Rows of a grid layout: a label starts a row and the edit boxes after it
// follow it in the same row; a run of labels before such a row heads its
// columns; anything else takes a row of its own.
void FormWindow::ArrangeRows(QGridLayout* grid, const std::vector<Item*>& children, int firstRow) {
  const int n = static_cast<int>(children.size());
  auto kind = [&](int i) { return children[i]->c->GetKind(); };
  // Starts one row above firstRow, because each new row increments it first.
  int row = firstRow - 1, col = 0;
  for (int i = 0; i < n; ++i) {
    QWidget* w = children[i]->widget;
    const Kind k = kind(i);
    if (k == Kind::Label) {
      int j = i;
      while (j + 1 < n && kind(j + 1) == Kind::Label) ++j;
      const int last = (j + 1 < n && IsField(kind(j + 1))) ? j - 1 : j;
      ++row;
      if (last > i) {
        for (int h = i; h <= last; ++h) grid->addWidget(children[h]->widget, row, 1 + h - i);
        i = last;
        col = 0;
      } else {
        grid->addWidget(w, row, 0);
        col = 1;
      }
    } else if (IsField(k)) {
      if (col == 0) {
        ++row;
        col = 1;
      }
      grid->addWidget(w, row, col++);
    } else {
      ++row;
      // A column span of -1 stretches the widget to the last column.
      grid->addWidget(w, row, 0, 1, -1);
      col = 0;
    }
  }
}

// Splitters between the children: the ones before the last splitter side by
// side, a memo after it underneath them.
void FormWindow::ArrangeSplitters(QWidget* page, const std::vector<Item*>& children) {
  std::vector<QWidget*> parts;
  for (Item* i : children) {
    if (i->c->GetKind() != Kind::Splitter) parts.push_back(i->widget);
  }
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* across = new QSplitter(Qt::Horizontal);
  QWidget* below = nullptr;
  // A memo last among the children is split off below, but only when there is more than one part.
  if (!children.empty() && children.back()->c->GetKind() == Kind::Memo && parts.size() > 1) {
    below = parts.back();
    parts.pop_back();
  }
  for (QWidget* p : parts) across->addWidget(p);
  if (parts.size() > 1) {
    // The first part keeps its width while the later parts share any extra; the initial sizes 160
    // and 600 apply to the first two parts.
    across->setStretchFactor(0, 0);
    for (int i = 1; i < static_cast<int>(parts.size()); ++i) across->setStretchFactor(i, 1);
    across->setSizes({160, 600});
  }
  if (below) {
    auto* down = new QSplitter(Qt::Vertical);
    down->addWidget(across);
    down->addWidget(below);
    // The upper parts get three times the spare height of the memo below them.
    down->setStretchFactor(0, 3);
    down->setStretchFactor(1, 1);
    layout->addWidget(down);
  } else {
    layout->addWidget(across);
  }
}

// Group boxes in three columns, each box going to the shortest column so far;
// the rest under the boxes of the shortest column, taking the room left.
void FormWindow::ArrangeGroups(QWidget* page, const std::vector<Item*>& children) {
  constexpr int kColumns = 3;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(4, 4, 4, 4);
  QVBoxLayout* columns[kColumns];
  int heights[kColumns] = {};
  for (auto& c : columns) {
    c = new QVBoxLayout;
    row->addLayout(c, 1);
  }
  // Ties go to the leftmost column, so heights {100, 0, 0} send the next box to column 1.
  auto shortest = [&] { return int(std::min_element(heights, heights + kColumns) - heights); };
  std::vector<Item*> rest;
  for (Item* i : children) {
    if (i->c->GetKind() != Kind::GroupBox) {
      rest.push_back(i);
      continue;
    }
    const int c = shortest();
    columns[c]->addWidget(i->widget);
    // The height estimate is the box's size hint plus the column's spacing.
    heights[c] += i->widget->sizeHint().height() + columns[c]->spacing();
  }
  // The children that are not group boxes go under the shortest column after all boxes have been
  // placed; the other columns get a stretch, which keeps their boxes at the top.
  const int last = shortest();
  for (int c = 0; c < kColumns; ++c) {
    if (c == last && !rest.empty()) {
      auto* below = new QGridLayout;
      ArrangeRows(below, rest, 0);
      columns[c]->addLayout(below, 1);
    } else {
      columns[c]->addStretch(1);
    }
  }
}

// The children up to the first grid on the left, the grid taking the room;
// the labelled edit boxes and the rest in rows on the right.
void FormWindow::ArrangeGridBesideFields(QWidget* page, const std::vector<Item*>& children) {
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(2, 2, 2, 2);
  auto* left = new QVBoxLayout;
  size_t i = 0;
  // Children up to and including the first grid go on the left; with no grid, every child goes on
  // the left.
  for (; i < children.size(); ++i) {
    const bool grid = children[i]->c->GetKind() == Kind::StringGrid;
    left->addWidget(children[i]->widget, grid ? 1 : 0);
    if (grid) {
      ++i;
      break;
    }
  }
  // The boxes show a coordinate or a name whole.
  for (size_t k = i; k < children.size(); ++k) {
    auto* edit = qobject_cast<QLineEdit*>(children[k]->widget);
    if (!edit) continue;
    int width = 0;
    // Each edit box on the right is made wide enough for the widest of the three sample texts in
    // its own font.
    for (const QString& text : {QString(kWidestCoordinate), QString(kWidestName), QString::fromUtf16(kWidestChineseName)})
      width = std::max(width, EditWidthFor(edit, text));
    edit->setMinimumWidth(width);
  }
  auto* fields = new QGridLayout;
  ArrangeRows(fields, {children.begin() + static_cast<long>(i), children.end()}, 0);
  // An empty stretching row after the last one keeps the fields at the top.
  fields->setRowStretch(fields->rowCount(), 1);
  // The left side takes the spare width; the fields keep their natural width.
  row->addLayout(left, 1);
  row->addLayout(fields, 0);
}

}  // namespace qv
