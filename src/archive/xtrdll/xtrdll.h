// The extraction library "XTRDLL.DLL". On Linux, and in tests that link it,
// it is built into the program; on Windows it is also a DLL of its own. The
// installer reaches it only through the module-loading service, either way.
#pragma once

#include <cstdint>

#include "archive/unzip_request.h"

namespace morv {
class Platform;
}

extern "C" {
int32_t XtrDllExec(UnzipRequest* request);
int32_t GetXtrDllVersion();
}

namespace morv {

constexpr int32_t kXtrDllVersion = 171;

// Makes "XTRDLL.DLL" and its two exports known to LoadModule as a module
// built into the program.
void RegisterXtrDll();

namespace xtr {
// One request carried out on sys: what either form of XtrDllExec runs.
int32_t Exec(UnzipRequest* request, Platform& sys);
}  // namespace xtr

}  // namespace morv
