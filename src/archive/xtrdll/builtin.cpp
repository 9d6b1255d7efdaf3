// The library's entry points where it is built into the program.
#include "archive/xtrdll/xtrdll.h"
#include "platform/platform.h"

namespace morv {

void RegisterXtrDll() {
  RegisterBuiltinModule({"XTRDLL.DLL",
                         {{"XtrDllExec", reinterpret_cast<EntryPoint>(&XtrDllExec)},
                          {"GetXtrDllVersion", reinterpret_cast<EntryPoint>(&GetXtrDllVersion)}}});
}

}  // namespace morv

extern "C" int32_t GetXtrDllVersion() { return morv::kXtrDllVersion; }

extern "C" int32_t XtrDllExec(UnzipRequest* request) {
  // A C caller cannot hand the library a platform: the process's, taken once.
  morv::Platform* sys = nullptr;
  try {
    sys = &morv::Sys();
  } catch (...) {
    return 0;
  }
  return morv::xtr::Exec(request, *sys);
}
