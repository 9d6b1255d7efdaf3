// The library's entry points as the DLL "XTRDLL.DLL", beside the program.
#include <memory>

#include "archive/xtrdll/xtrdll.h"
#include "platform/win32/win32_platform.h"

extern "C" int32_t GetXtrDllVersion() { return morv::kXtrDllVersion; }

extern "C" int32_t XtrDllExec(UnzipRequest* request) {
  // The installer loads and unloads the library for every entry. Pinned, it
  // survives that: unloading does not give back all that its run-time took
  // (the process aborts after about 1,080 loads), and the archive's
  // directory stays read instead of costing the square of the entries.
  static const bool pinned = morv::PinModuleOf(reinterpret_cast<const void*>(&XtrDllExec));
  (void)pinned;
  // The program cannot hand over its platform, and moves the current folder
  // between requests: one made afresh sees where it stands now.
  std::unique_ptr<morv::Platform> sys;
  try {
    sys = morv::NewWin32Platform();
  } catch (...) {
    return 0;
  }
  return morv::xtr::Exec(request, *sys);
}
