// A form described as data, like a form resource: a table of components
// (name, kind, parent, caption, defaults).  The headless form and the Qt
// widgets are both built from it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/host.h"

namespace qv {

enum ComponentFlags : unsigned {
  kHidden = 1,      // not visible
  kDisabled = 2,    // not enabled
  kChecked = 4,     // check box or radio button checked
  kReadOnly = 8,    // edit box read-only
  kTabHidden = 16,  // tab sheet without its tab
  kNoEdit = 32,     // grid cells not editable by the user
  kActive = 64,     // the page shown at start
};

struct ComponentDef {
  const char* name;
  Kind kind;
  const char* parent = nullptr;  // nullptr: the form itself
  const char* caption = "";      // GBK
  const char* text = nullptr;    // edit text, or combo/status items separated by '|'
  int cols = 0, rows = 0, fixedCols = 0;
  const char* popup = nullptr;
  unsigned flags = 0;
  int width = 0, height = 0;
  unsigned coordinateCols = 0;  // grid: the columns that hold coordinates (bit per column)
};

class Form {
 public:
  explicit Form(Host& host) : host_(host) {}
  virtual ~Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Host& host() const { return host_; }

  // Builds the components of the table, in order.
  void Build(const ComponentDef* defs, size_t count);

  TComponent* Find(const std::string& name) const;
  template <class T>
  T* Get(const std::string& name) const {
    return dynamic_cast<T*>(Find(name));
  }
  // All components in table order.
  const std::vector<TComponent*>& Components() const { return order_; }
  const std::vector<ComponentDef>& Definitions() const { return defs_; }

  // Runs an event handler the way the message loop does: an exception that
  // escapes is shown by the exception display and the program goes on; while
  // a long command processes pending messages, no other command starts.
  // An event raised by the program itself inside a handler (an edit box's
  // change event when a handler sets its text) runs at once, and its
  // exceptions reach the handler that raised it.
  void RunEvent(const std::function<void()>& handler);
  bool CommandRunning() const { return depth_ > 0; }
  // Lets pending window messages run from inside a long command: repaints
  // happen, user commands are ignored until the command ends.
  void ProcessMessages();
  // Wraps a handler for binding to a component event.
  std::function<void()> Event(std::function<void()> handler) {
    return [this, h = std::move(handler)] { RunEvent(h); };
  }

 private:
  Host& host_;
  std::map<std::string, std::unique_ptr<TComponent>> byName_;
  std::vector<TComponent*> order_;
  std::vector<ComponentDef> defs_;
  int depth_ = 0;
  bool processing_ = false;
};

}  // namespace qv
