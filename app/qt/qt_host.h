// The host services with real dialogs: message boxes, the exception display,
// pending messages, the file dialogs and the directory chooser.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/host.h"

namespace qv {

// The dialog filters of a class-library filter text: "desc|*.ext|desc2|*.*"
// pairs (several patterns of one pair separated by ';').  "*.*" matches
// every file, as it does there.
QStringList FileDialogFilters(const std::string& filter);

class QtHost : public Host {
 public:
  QtHost();

  // The window the dialogs belong to.
  void SetWindow(QWidget* window) { window_ = window; }

  void MessageBox(const std::string& text, const std::string& caption) override;
  void ShowException(const std::string& message) override;
  void ProcessMessages() override;
  bool ExecuteOpen(TFileDialog& dialog) override;
  bool ExecuteSave(TFileDialog& dialog) override;
  bool ChooseDirectory(std::string& dir) override;

  // The directory chooser dialog; without one, the platform's directory
  // dialog is used.  dir is in and out, in file-name bytes.
  std::function<bool(std::string& dir)> DirectoryChooser;

  // Runs something a window event asked for: the end of the program (Exit)
  // ends the event loop with its code, any other exception is shown.
  void Run(const std::function<void()>& action);
  // The exit code the program asked for, if any.
  std::optional<int> ExitCode() const { return exitCode_; }

 private:
  bool Execute(TFileDialog& dialog, bool save);
  QPointer<QWidget> window_;
  QElapsedTimer sinceMessages_;
  std::optional<int> exitCode_;
};

}  // namespace qv
