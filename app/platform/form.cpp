/*
 * Builds a form's components from a table of definitions and routes event handlers through one
 * guard. Build makes each component, indexes it by name, keeps it in definition order and applies
 * the settings for its kind. A second pass binds popup menus. ProcessMessages marks the form busy
 * while the host dispatches messages. RunEvent drops handlers raised during that time, runs nested
 * handlers directly and shows an outer handler's exception through the host.
 */
#include "platform/form.h"

#include <stdexcept>

#include "platform/text.h"

namespace qv {

namespace {

// Splits on '|' and keeps empty pieces: "a||b" gives {"a", "", "b"}, "" gives one empty piece, and
// null gives none.
std::vector<std::string> SplitBar(const char* s) {
  std::vector<std::string> out;
  if (!s) return out;
  std::string cur;
  for (const char* p = s; *p; ++p) {
    if (*p == '|') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  out.push_back(cur);
  return out;
}

// Several kinds share a class: the label-like kinds become TLabel with their kind kept, and both
// dialog kinds become TFileDialog. A kind outside the switch yields null, which Build rejects.
std::unique_ptr<TComponent> Make(const ComponentDef& d) {
  switch (d.kind) {
    case Kind::StringGrid: return std::make_unique<TStringGrid>(d.name);
    case Kind::Edit: return std::make_unique<TEdit>(d.name);
    case Kind::ComboBox: return std::make_unique<TComboBox>(d.name);
    case Kind::CheckBox: return std::make_unique<TCheckBox>(d.name);
    case Kind::RadioButton: return std::make_unique<TRadioButton>(d.name);
    case Kind::Label:
    case Kind::GroupBox:
    case Kind::Form:
    case Kind::ToolBar:
    case Kind::Splitter: return std::make_unique<TLabel>(d.name, d.kind);
    case Kind::Button:
    case Kind::ToolButton: return std::make_unique<TButton>(d.name, d.kind);
    case Kind::ListBox: return std::make_unique<TListBox>(d.name);
    case Kind::Memo: return std::make_unique<TMemo>(d.name);
    case Kind::StatusBar: return std::make_unique<TStatusBar>(d.name);
    case Kind::Image: return std::make_unique<TImage>(d.name);
    case Kind::Chart: return std::make_unique<TChart>(d.name);
    case Kind::PageControl: return std::make_unique<TPageControl>(d.name);
    case Kind::TabSheet: return std::make_unique<TTabSheet>(d.name);
    case Kind::PopupMenu: return std::make_unique<TPopupMenu>(d.name);
    case Kind::MenuItem: return std::make_unique<TMenuItem>(d.name);
    case Kind::OpenDialog:
    case Kind::SaveDialog: return std::make_unique<TFileDialog>(d.kind, d.name);
  }
  return nullptr;
}

}  // namespace

// Definitions are taken in order, so a parent must come before its children; a parent name not yet
// built gives a null parent. An unknown kind or a duplicate name throws, and components already
// built in this call stay in place.
void Form::Build(const ComponentDef* defs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ComponentDef& d = defs[i];
    auto c = Make(d);
    if (!c || byName_.count(d.name)) throw std::logic_error(std::string("form: ") + d.name);
    c->SetCaption(d.caption ? d.caption : "");
    c->Width = d.width;
    c->Height = d.height;
    if (d.flags & kHidden) c->SetVisible(false);
    if (d.flags & kDisabled) c->SetEnabled(false);
    TComponent* parent = d.parent ? Find(d.parent) : nullptr;
    c->SetParent(parent);
    switch (d.kind) {
      case Kind::StringGrid: {
        auto* g = static_cast<TStringGrid*>(c.get());
        g->SetColCount(d.cols);
        g->SetRowCount(d.rows);
        g->FixedCols = d.fixedCols;
        g->Editable = !(d.flags & kNoEdit);
        break;
      }
      case Kind::Edit: {
        auto* e = static_cast<TEdit*>(c.get());
        if (d.text) e->SetText(d.text);
        e->ReadOnly = d.flags & kReadOnly;
        break;
      }
      case Kind::ComboBox: {
        auto* cb = static_cast<TComboBox*>(c.get());
        cb->Items = SplitBar(d.text);
        // Selects the first piece of the bar-separated list as the initial item.
        cb->SetItemIndex(0);
        break;
      }
      case Kind::CheckBox:
      case Kind::RadioButton:
        static_cast<TCheckBox*>(c.get())->SetChecked(d.flags & kChecked);
        break;
      case Kind::StatusBar: {
        auto* sb = static_cast<TStatusBar*>(c.get());
        // Each piece becomes a panel from its integer: "120|80" gives two panels, 120 and 80, each
        // with empty text.
        for (const auto& w : SplitBar(d.text)) sb->Panels.push_back({std::stoi(w), ""});
        break;
      }
      case Kind::TabSheet: {
        auto* t = static_cast<TTabSheet*>(c.get());
        t->TabVisible = !(d.flags & kTabHidden);
        // A sheet joins the page list only when its parent is a page control; kActive also makes
        // it the active page.
        if (auto* pc = dynamic_cast<TPageControl*>(parent)) {
          pc->Pages.push_back(t);
          if (d.flags & kActive) pc->SetActivePage(t);
        }
        break;
      }
      case Kind::MenuItem:
        // An item is listed under a popup menu or under a parent item, which is how nested menus
        // form.
        if (auto* pm = dynamic_cast<TPopupMenu*>(parent)) pm->Items.push_back(static_cast<TMenuItem*>(c.get()));
        if (auto* mi = dynamic_cast<TMenuItem*>(parent)) mi->Items.push_back(static_cast<TMenuItem*>(c.get()));
        break;
      case Kind::OpenDialog:
      case Kind::SaveDialog:
        if (d.text) static_cast<TFileDialog*>(c.get())->DefaultExt = d.text;
        break;
      default: break;
    }
    // The raw pointer is taken before the unique_ptr moves into the map; the object itself does
    // not move, so order_ stays valid.
    order_.push_back(c.get());
    defs_.push_back(d);
    byName_.emplace(d.name, std::move(c));
  }
  // Popup menus are bound once every menu exists.
  for (const auto& d : defs_) {
    if (d.popup) byName_.at(d.name)->SetPopupMenu(Get<TPopupMenu>(d.popup));
  }
}

TComponent* Form::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

// The previous flag is restored, on an exception too, so a nested call leaves the outer call still
// marked busy.
void Form::ProcessMessages() {
  bool was = processing_;
  processing_ = true;
  try {
    host_.ProcessMessages();
  } catch (...) {
    processing_ = was;
    throw;
  }
  processing_ = was;
}

// Only the outermost handler catches exceptions. ProgramExit passes through after depth_ is
// restored, and a non-standard exception is shown with an empty message.
void Form::RunEvent(const std::function<void()>& handler) {
  if (processing_) return;  // a long command is running: start nothing else
  if (depth_ > 0) {         // raised by the running handler itself
    handler();
    return;
  }
  ++depth_;
  try {
    handler();
  } catch (const ProgramExit&) {
    --depth_;
    throw;
  } catch (const std::exception& e) {
    host_.ShowException(e.what());
  } catch (...) {
    host_.ShowException("");
  }
  --depth_;
}

}  // namespace qv
