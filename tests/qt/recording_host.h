// The real host of the Qt front end, except that messages are recorded
// instead of waiting for a click.
#pragma once

#include <string>
#include <vector>

#include "qt/qt_host.h"

namespace qv {

class RecordingHost : public QtHost {
 public:
  std::vector<std::string> messages;
  void MessageBox(const std::string& text, const std::string& caption) override {
    messages.push_back(caption + ": " + text);
  }
  void ShowException(const std::string& message) override { messages.push_back(message); }
};

}  // namespace qv
