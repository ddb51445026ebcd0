#include "qt/directory_chooser_qt.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "exchange/directory_chooser.h"
#include "platform/text.h"

namespace qv {

namespace {

QString FromGbk(const std::string& gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }

// Watches a component while the dialog runs and gives its former observer
// back afterwards.
class Watch {
 public:
  Watch(TComponent& c, std::function<void(TComponent&)> observer)
      : c_(c), old_(std::move(c.Observer)) {
    c_.Observer = std::move(observer);
  }
  ~Watch() { c_.Observer = std::move(old_); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  TComponent& c_;
  std::function<void(TComponent&)> old_;
};

}  // namespace

int ShowDirectoryChooser(TForm2& form, QWidget* parent) {
  // Only the system menu among the border icons: a title with a close box.
  QDialog dlg(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dlg.setObjectName(QString::fromStdString(form.Self->Name()));
  dlg.setWindowTitle(FromGbk(form.Self->Caption()));

  auto* drives = new QComboBox(&dlg);
  drives->setObjectName(QString::fromStdString(form.DriveComboBox1->Name()));
  auto* dirs = new QListWidget(&dlg);
  dirs->setObjectName(QString::fromStdString(form.DirectoryListBox1->Name()));
  auto* ok = new QPushButton(FromGbk(form.Button1->Caption()), &dlg);
  ok->setObjectName(QString::fromStdString(form.Button1->Name()));
  ok->setAutoDefault(false);  // Enter in the list opens a directory

  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(drives);
  layout->addWidget(dirs, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  layout->addLayout(buttons);

  const QIcon openIcon = dlg.style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closedIcon = dlg.style()->standardIcon(QStyle::SP_DirClosedIcon);
  auto showDrives = [&] {
    QSignalBlocker block(drives);
    drives->clear();
    for (const auto& item : form.DriveComboBox1->Items) drives->addItem(FromGbk(item));
    drives->setCurrentIndex(form.DriveComboBox1->ItemIndex());
  };
  auto showDirectories = [&] {
    QSignalBlocker block(dirs);
    dirs->clear();
    const auto& items = form.DirectoryListBox1->Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      QString indent(2 * form.ItemLevel(i), QLatin1Char(' '));
      dirs->addItem(new QListWidgetItem(form.ItemOpen(i) ? openIcon : closedIcon,
                                        indent + FromGbk(items[i])));
    }
    dirs->setCurrentRow(form.DirectoryListBox1->ItemIndex());
    if (dirs->currentItem()) dirs->scrollToItem(dirs->currentItem());
  };

  Watch watchDrives(*form.DriveComboBox1, [&](TComponent&) { showDrives(); });
  Watch watchDirectories(*form.DirectoryListBox1, [&](TComponent&) { showDirectories(); });
  // "确定" hides the form with a modal result: that ends the dialog.
  Watch watchForm(*form.Self, [&](TComponent& c) {
    if (!c.Visible() && form.ModalResult != mrNone) dlg.done(form.ModalResult);
  });

  // A choice of drive, and a double click (or Enter) on a directory, change
  // the lists once the widget has finished with the event.
  QObject::connect(drives, &QComboBox::activated, &dlg, [&](int index) {
    QTimer::singleShot(0, &dlg, [&form, index] { form.DriveComboBox1->UserSelect(index); });
  });
  QObject::connect(dirs, &QListWidget::itemActivated, &dlg, [&](QListWidgetItem* item) {
    int row = dirs->row(item);
    QTimer::singleShot(0, &dlg, [&form, row] { form.OpenDirectoryItem(row); });
  });
  // A modal result set by the click ends the run, whether or not the form
  // was hidden.
  QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
    form.Button1->Click();
    if (form.ModalResult != mrNone) dlg.done(form.ModalResult);
  });

  form.BeginModal();
  showDrives();
  showDirectories();
  dlg.resize(form.Self->Width, form.Self->Height);
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) dlg.move(screen->availableGeometry().center() - dlg.rect().center());
  // Closed with the close box or Escape: cancelled, whatever was clicked.
  if (dlg.exec() != mrOk) form.ModalResult = mrCancel;
  form.Self->SetVisible(false);
  return form.ModalResult;
}

bool ChooseDirectoryWith(TForm2& form, QWidget* parent, std::string& dir) {
  if (ShowDirectoryChooser(form, parent) != mrOk) return false;
  dir = form.Directory();
  return true;
}

}  // namespace qv
