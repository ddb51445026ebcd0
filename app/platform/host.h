// Services of the host environment behind one interface: message boxes, the
// exception display, pending messages, file dialogs, the directory chooser
// and the end of the program.  The Qt front end implements them with real
// widgets; tests use ScriptedHost.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/components.h"

namespace qv {

// Thrown by Host::Exit so that the caller's stack unwinds; the program entry
// turns it into the process's exit code.
struct ProgramExit {
  int code;
};

class Host {
 public:
  virtual ~Host() = default;
  // A message box with an OK button (texts are GBK).
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
  // The application object's display of an exception's message.
  virtual void ShowException(const std::string& message) = 0;
  // Lets pending window messages run (repaints; see Form's command guard).
  virtual void ProcessMessages() = 0;
  // The file dialogs: true and dialog.FileName set when the user chose a file.
  virtual bool ExecuteOpen(TFileDialog& dialog) = 0;
  virtual bool ExecuteSave(TFileDialog& dialog) = 0;
  // The directory chooser: true and dir set when the user confirmed.
  virtual bool ChooseDirectory(std::string& dir) = 0;
  // Ends the program with an exit code; never returns.
  [[noreturn]] virtual void Exit(int code) { throw ProgramExit{code}; }
};

// A host for tests: answers come from queues, and every message is recorded.
class ScriptedHost : public Host {
 public:
  struct Message {
    std::string text, caption;
  };
  std::vector<Message> messages;
  std::vector<std::string> exceptions;
  int processMessagesCalls = 0;
  // Each dialog takes the next answer; an empty answer (or none left) cancels.
  std::deque<std::string> openAnswers, saveAnswers, directoryAnswers;
  // The filters the dialogs were shown with, in order.
  std::vector<std::string> dialogFilters;

  void MessageBox(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
  }
  void ShowException(const std::string& message) override { exceptions.push_back(message); }
  void ProcessMessages() override { ++processMessagesCalls; }
  bool ExecuteOpen(TFileDialog& d) override { return Take(openAnswers, d); }
  bool ExecuteSave(TFileDialog& d) override { return Take(saveAnswers, d); }
  bool ChooseDirectory(std::string& dir) override {
    if (directoryAnswers.empty()) return false;
    std::string a = directoryAnswers.front();
    directoryAnswers.pop_front();
    if (a.empty()) return false;
    dir = a;
    return true;
  }

 private:
  bool Take(std::deque<std::string>& q, TFileDialog& d) {
    dialogFilters.push_back(d.Filter);
    if (q.empty()) return false;
    std::string a = q.front();
    q.pop_front();
    if (a.empty()) return false;
    d.FileName = a;
    return true;
  }
};

}  // namespace qv
