// Program entry: the platform, the application, then the installer's life
// (app/run_installer.h) over the Qt port. The platform and the UI port made
// here are handed to everything; only the built-in extraction library,
// reached through C entry points, finds the platform as the process's own.
#include <QApplication>
#include <memory>

#include "app/run_installer.h"
#include "archive/xtrdll/xtrdll.h"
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
  QApplication::setApplicationName(morv::kApplicationTitle);
  QApplication::setQuitOnLastWindowClosed(false);
  morv::QtPort port(morv::kApplicationTitle);

  const int code = morv::RunInstaller(*platform, port, [] { return QApplication::exec(); });
  morv::SetSys(nullptr);
  return code;
}
