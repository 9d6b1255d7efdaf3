#include "ui/qt/qt_port.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "ui/qt/form_window.h"
#include "ui/qt/message_dialog.h"

// The pictures live in this static library; nothing else references them.
static void LoadPictures() { Q_INIT_RESOURCE(morvantec); }

namespace morv {

QtPort::QtPort(std::string title)
    : WindowedPort(
          std::move(title),
          [this](Form& form, FormWindow* owner) {
            return std::make_unique<FormWindow>(form, *this, owner);
          },
          // Qt makes an owned window a child of its owner.
          [](const FormWindow& owner, const FormWindow& window) {
            return window.parentWidget() == &owner;
          }) {
  LoadPictures();
  // Fonts of the Windows layouts that Linux lacks: metric-alike families
  // first, then whatever the toolkit picks.
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "Nimbus Sans"});
  QFont::insertSubstitutions("MS Serif", {"Liberation Serif", "Tinos", "Nimbus Roman"});
  QApplication::setApplicationDisplayName(QString());
  highContrast_ = qEnvironmentVariable("GTK_THEME").contains("HighContrast", Qt::CaseInsensitive);
}

void QtPort::SetHighContrast(bool on) {
  highContrast_ = on;
  for (auto& [form, window] : windows_) window->Restyle();
}

QtPort::~QtPort() {
  windows_.UnbindAll();
  if (cursor_ == Cursor::HourGlass) QApplication::restoreOverrideCursor();
}

QWidget* QtPort::Owner() const { return windows_.Owner(); }

void QtPort::Call(const std::function<void()>& handler) {
  RunGuarded(*this, handler);
  SyncAll();
  // A handler may end a modal loop by setting closeRequested alone.
  for (auto& [form, window] : windows_)
    if (InModalLoop(*form) && form->closeRequested && window->isVisible())
      window->CloseFromProgram();
}

void QtPort::SyncAll() {
  for (auto& [form, window] : windows_) window->Sync();
}

namespace {

// A box whose owner is not on the screen yet (the start-up failure) is a
// window of its own, with a taskbar button, that no other program hides.
QWidget* ShownOrNone(QWidget* owner) {
  return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

}  // namespace

int QtPort::RunBox(const BoxRequest& request) {
  SyncAll();
  MessageDialog box(request, ShownOrNone(Owner()));
  return box.Run();
}

void QtPort::RunModal(Form& form) {
  // A form built in code on the spot (the archive's password prompt) has a
  // window for the time of its modal loop only; it never owns the others.
  const bool temporary = windows_.BindForLoop(form);
  FormWindow* w = WindowOf(form);
  SyncAll();
  w->setWindowModality(Qt::ApplicationModal);
  w->exec();
  if (temporary) Unbind(form);
}

void QtPort::CloseWindow(Form& form) {
  FormWindow* w = WindowOf(form);
  if (w == nullptr) return;
  w->CloseFromProgram();
  // The main window going away ends the program, nested loops included.
  if (windows_.IsMain(form))
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void QtPort::OpenWindow(Form& form) {
  if (FormWindow* w = WindowOf(form)) {
    w->Sync();
    w->show();
  }
}

void QtPort::SetCursor(Cursor cursor) {
  if (cursor == cursor_) return;
  if (cursor == Cursor::HourGlass) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  cursor_ = cursor;
}

void QtPort::RepaintNow(Form& form) {
  if (FormWindow* w = WindowOf(form)) {
    w->Sync();
    if (w->isVisible()) w->repaint();
  }
}

void QtPort::ProcessMessages() {
  SyncAll();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtPort::ProcessNonInput() {
  SyncAll();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPort::RunErrorBox(const std::string& text) {
  SyncAll();
  MessageDialog box({text, title_, BoxIcon::Error, BoxButtons::Ok}, ShownOrNone(Owner()));
  box.Run();
}

void QtPort::Terminate() {
  terminated_ = true;
  // Queued, so that it also works before the event loop has started.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

std::uintptr_t QtPort::ApplicationWindow() { return reinterpret_cast<std::uintptr_t>(Owner()); }

void InstallFrenchTranslations() {
  static QTranslator qtbase;
  if (qtbase.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtbase);
}

}  // namespace morv
