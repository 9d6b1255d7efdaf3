// Files held open by the Win32 platform; each takes ownership of its
// handle.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace morv::win32 {

std::unique_ptr<ReadableFile> NewReadableFile(void* handle);
std::unique_ptr<WritableFile> NewWritableFile(void* handle);
// file, open as written, is renamed over target when closed (no rename
// when target is empty) and deleted when not.
std::unique_ptr<WritableFile> NewReplacementFile(std::unique_ptr<WritableFile> file,
                                                 std::wstring written, std::wstring target);

}  // namespace morv::win32
