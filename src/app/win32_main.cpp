// Program entry on Windows: COM for the pictures and the shell, the
// platform, the main window (whose creation discovers the editions on the
// medium, the current folder), the destination dialog hidden, then the
// event loop until the main window closes.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <objbase.h>
#include <windows.h>

#include <memory>

#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/win32/win32_platform.h"
#include "ui/win32/win32_port.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::unique_ptr<morv::Platform> platform = morv::NewWin32Platform();
  int code = 0;
  {
    morv::Win32Port port("INSTALLATION LOGICIELS MORVANTEC");
    morv::TMF mf(*platform, port);
    port.Bind(mf);
    morv::RunGuarded(port, [&] { mf.FormCreate(); });
    std::unique_ptr<morv::TFSave> fsave;
    if (!port.terminated()) {
      morv::RunGuarded(port, [&] { fsave = std::make_unique<morv::TFSave>(mf); });
      if (fsave) port.Bind(*fsave);
    }
    port.ShowForm(mf);
    if (port.terminated()) {
      // After a start-up failure the window is shown once, then the program ends.
      port.ProcessMessages();
    } else {
      code = port.Run();
    }
    if (fsave) port.Unbind(*fsave);
    port.Unbind(mf);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
