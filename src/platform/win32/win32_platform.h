// The platform on Windows: the Win32 API itself, wide-character calls at the
// boundary and UTF-8 inside. Errors are the system's own codes.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace morv {

std::unique_ptr<Platform> NewWin32Platform();

// Turns the system's own error boxes off for the whole process: a drive
// without its medium (an empty reader, the CD taken out) answers with an
// error the program words itself, never "no disc in the drive" over it.
void QuietSystemErrorBoxes();

// Keeps the module that holds address mapped until the process ends, however
// often it is unloaded; false when the system refuses.
bool PinModuleOf(const void* address);

}  // namespace morv
