// Program entry on Windows: COM for the pictures and the shell, the
// platform (the current folder is the medium's root), then the installer's
// life (app/run_installer.h) over the Win32 port.
#include <objbase.h>
#include <windows.h>

#include <memory>

#include "app/run_installer.h"
#include "platform/win32/win32_platform.h"
#include "ui/win32/win32_port.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  morv::QuietSystemErrorBoxes();
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::unique_ptr<morv::Platform> platform = morv::NewWin32Platform();
  int code = 0;
  {
    morv::Win32Port port(morv::kApplicationTitle);
    code = morv::RunInstaller(*platform, port, [&] { return port.Run(); });
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
