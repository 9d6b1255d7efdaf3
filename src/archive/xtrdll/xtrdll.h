// The extraction library "XTRDLL.DLL", built into the program. The installer
// reaches it only through the module-loading service, as it would the
// outside library.
#pragma once

#include <cstdint>

#include "archive/unzip_request.h"

extern "C" {
int32_t XtrDllExec(UnzipRequest* request);
int32_t GetXtrDllVersion();
}

namespace morv {

constexpr int32_t kXtrDllVersion = 171;

// Makes "XTRDLL.DLL" and its two exports known to LoadModule.
void RegisterXtrDll();

}  // namespace morv
