#include "qt/qt_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <vector>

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

namespace {

struct FilterPair {
  QString description;
  QStringList patterns;  // "*.*" as "*"
};

std::vector<FilterPair> FilterPairs(const std::string& filter) {
  const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
  std::vector<FilterPair> out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    FilterPair pair{parts[i].trimmed(), {}};
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pat = p.trimmed();
      pair.patterns << (pat == QLatin1String("*.*") ? QStringLiteral("*") : pat);
    }
    if (pair.patterns.isEmpty()) pair.patterns << QStringLiteral("*");
    out.push_back(std::move(pair));
  }
  return out;
}

// The extension of a pattern "*.ext"; empty for any other pattern.
QString PatternExtension(const QString& pattern) {
  if (!pattern.startsWith(QLatin1String("*.")) || pattern.size() < 3) return QString();
  const QString ext = pattern.mid(2);
  for (QChar c : ext) {
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('.') || c == QLatin1Char('[')) return QString();
  }
  return ext.toLower();
}

}  // namespace

QStringList FileDialogFilters(const std::string& filter) {
  QStringList out;
  for (const FilterPair& pair : FilterPairs(filter)) {
    const QString list = pair.patterns.join(QLatin1Char(' '));
    QString shown = pair.description;
    // A description that does not end with its patterns gets them.
    if (shown.isEmpty()) {
      shown = list;
    } else if (!shown.endsWith(QLatin1Char(')'))) {
      shown += QStringLiteral(" (") + list + QLatin1Char(')');
    }
    // The dialog reads the patterns from the text's last parentheses and
    // shows what stands before them.
    out << shown + QStringLiteral(" (") + list + QLatin1Char(')');
  }
  return out;
}

QStringList FilterPatterns(const std::string& filter, int index) {
  const std::vector<FilterPair> pairs = FilterPairs(filter);
  if (index < 1 || index > static_cast<int>(pairs.size())) return {};
  return pairs[static_cast<size_t>(index - 1)].patterns;
}

bool FitsPatterns(const QString& fileName, const QStringList& patterns) {
  for (const QString& p : patterns) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                                QRegularExpression::CaseInsensitiveOption);
    if (re.match(fileName).hasMatch()) return true;
  }
  return false;
}

QString DefaultExtension(const std::string& filter, int index) {
  for (const QString& p : FilterPatterns(filter, index)) {
    if (QString ext = PatternExtension(p); !ext.isEmpty()) return ext;
  }
  for (const FilterPair& pair : FilterPairs(filter)) {
    for (const QString& p : pair.patterns) {
      if (QString ext = PatternExtension(p); !ext.isEmpty()) return ext;
    }
  }
  return QString();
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
  // The dialog of this program, the same on every desktop: its names of the
  // filters read once, and it speaks the program's language.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = FileDialogFilters(d.Filter);
  int index = 1;
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    index = d.FilterIndex >= 1 && d.FilterIndex <= filters.size() ? d.FilterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  // A name typed without an extension gets the one of the filter chosen.
  auto suffixOf = [&](int i) {
    const QString ext = DefaultExtension(d.Filter, i);
    return ext.isEmpty() ? ToQt(d.DefaultExt) : ext;
  };
  dialog.setDefaultSuffix(suffixOf(index));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& f) {
    const qsizetype i = filters.indexOf(f);
    if (i >= 0) dialog.setDefaultSuffix(suffixOf(static_cast<int>(i) + 1));
  });
  // The folder used last in this run; before any, the kept file's own or
  // the current folder.
  const QFileInfo kept(QFile::decodeName(d.FileName.c_str()));
  QString folder = lastFolder_;
  if (folder.isEmpty() && !d.FileName.empty() && kept.isAbsolute()) folder = kept.absolutePath();
  dialog.setDirectory(folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::currentPath() : folder);
  // The kept name is offered only where the filter shows such files, and
  // for opening only when it is there.
  if (!d.FileName.empty() && FitsPatterns(kept.fileName(), FilterPatterns(d.Filter, index))) {
    const QString offered = QDir(dialog.directory()).filePath(kept.fileName());
    if (save || QFileInfo(offered).isFile()) dialog.selectFile(kept.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  d.FileName = QFile::encodeName(files.first()).toStdString();
  lastFolder_ = QFileInfo(files.first()).absolutePath();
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
