// The host services with real dialogs: message boxes, the exception display,
// pending messages, the file dialogs and the directory chooser.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/host.h"

namespace qv {

// The dialog filters of a class-library filter text: "desc|*.ext|desc2|*.*"
// pairs (several patterns of one pair separated by ';').  "*.*" matches
// every file, as it does there.  Each filter is the name the dialog shows
// (the description, which names its patterns once) followed by the patterns
// the dialog reads; the dialog shows the name alone.
QStringList FileDialogFilters(const std::string& filter);
// The patterns of filter number index (from 1) of a filter text, "*.*" as
// "*"; empty when there is no such filter.
QStringList FilterPatterns(const std::string& filter, int index);
// Whether a file's name (without its folder) matches one of the patterns,
// letter case aside.
bool FitsPatterns(const QString& fileName, const QStringList& patterns);
// The extension a typed name without one gets: that of the filter chosen
// (index from 1), else the first extension that the filter text names.
QString DefaultExtension(const std::string& filter, int index);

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
  QString lastFolder_;  // of the file chosen last in a file dialog
  QElapsedTimer sinceMessages_;
  std::optional<int> exitCode_;
};

}  // namespace qv
