// A window of real widgets built from a form's component table.  Every
// component gets its widget (popup menus and their items become menus and
// actions); the component's observers keep the widget in step with what the
// program sets, and the user's actions reach the components (clicks, choices,
// typed text, cell selection, mouse buttons), each run through the host so
// that an escaping exception is shown and the end of the program ends the
// event loop.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/form.h"
#include "qt/qt_host.h"

class QAction;
class QGridLayout;
class QLineSeries;
class QMenu;
class QTableView;

namespace qv {

class GridModel;
class MapImage;

class FormWindow : public QWidget {
 public:
  FormWindow(Form& form, QtHost& host, QWidget* parent = nullptr);
  ~FormWindow() override;

  Form& form() const { return form_; }
  QtHost& host() const { return host_; }

  // The widget that shows a component; null for menus, items and dialogs.
  QWidget* WidgetOf(const std::string& name) const;
  // The menu of a popup menu or of a menu item with sub-items.
  QMenu* MenuOf(const std::string& name) const;
  // The action of a menu item.
  QAction* ActionOf(const std::string& name) const;
  // The model of a grid's view.
  GridModel* ModelOf(const std::string& name) const;
  MapImage* ImageOf(const std::string& name) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    TComponent* c = nullptr;
    QWidget* widget = nullptr;     // shows the component
    QAction* action = nullptr;     // a menu item
    QMenu* menu = nullptr;         // a popup menu, or an item with sub-items
    GridModel* model = nullptr;    // a grid
    QTableView* view = nullptr;    // a grid
    QLineSeries* series = nullptr;  // a chart
    std::vector<std::string> shown;  // list items, memo lines or combo items as shown
    bool clickPending = false;       // list box: the press already raised the click
  };

  const Item* Lookup(const std::string& name) const;
  Item& Create(TComponent& c);
  QWidget* ContainerOf(const TComponent* c) const;
  void CreateGrid(Item& it, QWidget* parent);
  void CreateChart(Item& it, QWidget* parent);
  void BuildMenu(QMenu* menu, const std::vector<TMenuItem*>& items);
  void BindPopup(Item& it);
  void Observe(Item& it);
  void Sync(Item& it);
  void SyncLines(Item& it, const std::vector<std::string>& lines);
  void SyncGridSelection(Item& it);
  void SyncChart(Item& it);
  void UserSelectedCell(Item& it, const QModelIndex& current, const QModelIndex& previous);
  void UserEditedMemo(Item& it);
  void FocusChanged(QWidget* now);
  void MoveFocusAsAsked();

  // Layout of a container's children (the table gives parents and order;
  // positions are the window's own).
  void Arrange(Item& container);
  void ArrangeForm(const std::vector<Item*>& children);
  void ArrangeRows(QGridLayout* grid, const std::vector<Item*>& children, int firstRow);
  void ArrangeSplitters(QWidget* page, const std::vector<Item*>& children);
  void ArrangeGroups(QWidget* page, const std::vector<Item*>& children);
  void ArrangeGridBesideFields(QWidget* page, const std::vector<Item*>& children);
  std::vector<Item*> ChildrenOf(const TComponent* c);

  Form& form_;
  QtHost& host_;
  std::vector<std::unique_ptr<Item>> items_;  // in table order
  std::unordered_map<const TComponent*, Item*> byComponent_;
  std::map<std::string, Item*> byName_;
  std::unordered_map<const QObject*, Item*> gridViewports_;
  std::unordered_map<const QObject*, QMenu*> popupTargets_;
  int syncing_ = 0;              // widgets are being set from the components
  const TComponent* pushing_ = nullptr;  // a component being set from its widget
};

}  // namespace qv
