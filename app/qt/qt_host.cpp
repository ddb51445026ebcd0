#include "qt/qt_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "qt/qt_text.h"

namespace qv {

namespace {

// Pending messages are let through at most this often during a long command:
// often enough for the window to repaint and stay responsive, rarely enough
// that a command calling it per record is not slowed down.
constexpr qint64 kMessageIntervalMs = 15;

QString Title(QWidget* window) {
  if (window && !window->windowTitle().isEmpty()) return window->windowTitle();
  return QCoreApplication::applicationName();
}

}  // namespace

QStringList FileDialogFilters(const std::string& filter) {
  QStringList parts = ToQt(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pat = p.trimmed();
      patterns << (pat == QLatin1String("*.*") ? QStringLiteral("*") : pat);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    const QString list = patterns.join(QLatin1Char(' '));
    if (desc.isEmpty()) desc = list;
    // The dialog reads the patterns from the text's last parentheses.
    out << desc + QStringLiteral(" (") + list + QLatin1Char(')');
  }
  return out;
}

QtHost::QtHost() { sinceMessages_.start(); }

void QtHost::MessageBox(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, ToQt(caption), ToQt(text), QMessageBox::Ok, window_);
  box.exec();
}

void QtHost::ShowException(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, Title(window_), ToQt(message), QMessageBox::Ok, window_);
  box.exec();
}

void QtHost::ProcessMessages() {
  if (sinceMessages_.elapsed() < kMessageIntervalMs) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  sinceMessages_.restart();
}

bool QtHost::Execute(TFileDialog& d, bool save) {
  QFileDialog dialog(window_);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = FileDialogFilters(d.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = d.FilterIndex >= 1 && d.FilterIndex <= filters.size() ? d.FilterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  if (!d.DefaultExt.empty()) dialog.setDefaultSuffix(ToQt(d.DefaultExt));
  if (!d.FileName.empty()) dialog.selectFile(QFile::decodeName(d.FileName.c_str()));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  d.FileName = QFile::encodeName(files.first()).toStdString();
  const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
  if (chosen >= 0) d.FilterIndex = static_cast<int>(chosen) + 1;
  return true;
}

bool QtHost::ExecuteOpen(TFileDialog& dialog) { return Execute(dialog, false); }
bool QtHost::ExecuteSave(TFileDialog& dialog) { return Execute(dialog, true); }

bool QtHost::ChooseDirectory(std::string& dir) {
  if (DirectoryChooser) return DirectoryChooser(dir);
  const QString chosen =
      QFileDialog::getExistingDirectory(window_, QString(), QFile::decodeName(dir.c_str()));
  if (chosen.isEmpty()) return false;
  dir = QFile::encodeName(chosen).toStdString();
  return true;
}

void QtHost::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramExit& e) {
    exitCode_ = e.code;
    QCoreApplication::exit(e.code);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("");
  }
}

}  // namespace qv
