// Helpers of the POSIX platform that tests reach directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace morv::posix {

// The Windows code for an errno value; inPath makes ENOENT mean that a
// folder on the way is missing (3) rather than the name itself (2).
Status FromErrno(int error, bool inPath = false);
Status WriteAll(int fd, const void* data, size_t n);
// Copies total bytes (up to the end when total is 0) from in to out: a reflink when
// the file system shares blocks, else the kernel's copy, else a plain
// read/write with a buffer of bufferSize; onSlice runs after every slice.
// clone: try FICLONE first; set false when the file system cannot clone.
Status CopyData(int in, int out, uint64_t total, uint64_t slice, size_t bufferSize,
                const std::function<void(uint64_t, uint64_t)>& onSlice, bool* clone);
// XDG_DESKTOP_DIR from a user-dirs.dirs file, "$HOME" expanded; empty when
// the file or the line is missing.
std::string XdgDesktopDir(const std::string& userDirsFile, const std::string& home);

}  // namespace morv::posix
