// Program entry: the platform, the application, the main window (whose
// creation discovers the editions on the medium), the destination dialog
// hidden, then the event loop until the main window closes. The platform and
// the UI port made here are handed to everything; only the built-in
// extraction library, reached through C entry points, finds the platform as
// the process's own.
#include <QApplication>
#include <memory>

#include "archive/xtrdll/xtrdll.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "ui/qt/form_window.h"
#include "ui/qt/qt_port.h"

int main(int argc, char** argv) {
  std::unique_ptr<morv::Platform> platform = morv::NewPosixPlatform(morv::PosixOptions{});
  morv::SetSys(platform.get());
  morv::RegisterXtrDll();

  QApplication app(argc, argv);
  morv::InstallFrenchTranslations();
  const std::string title = "INSTALLATION LOGICIELS MORVANTEC";
  QApplication::setApplicationName(QString::fromStdString(title));
  QApplication::setQuitOnLastWindowClosed(false);
  morv::QtPort port(title);

  morv::TMF mf(*platform, port);
  port.Bind(mf);
  morv::RunGuarded(port, [&] { mf.FormCreate(); });
  std::unique_ptr<morv::TFSave> fsave;
  if (!port.terminated()) {
    morv::RunGuarded(port, [&] { fsave = std::make_unique<morv::TFSave>(mf); });
    if (fsave) port.Bind(*fsave);
  }
  port.ShowForm(mf);
  int code = 0;
  if (port.terminated()) {
    // After a start-up failure the window is shown once, then the program ends.
    QApplication::processEvents();
  } else {
    code = app.exec();
  }
  if (fsave) port.Unbind(*fsave);
  port.Unbind(mf);
  morv::SetSys(nullptr);
  return code;
}
