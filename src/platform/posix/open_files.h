// Files held open by the POSIX platform; each takes ownership of its
// descriptor.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace morv::posix {

// Reads at a position kept here; st is the file's stat taken at open.
std::unique_ptr<ReadableFile> NewReadableFile(int fd, const struct stat& st);
std::unique_ptr<WritableFile> NewWritableFile(int fd);
// A new version of a file, written at path and, when target is not empty
// (a fresh name beside the file it replaces), renamed over target once
// closed; placed then learns the name the file has. Destroyed unclosed,
// what was written goes.
std::unique_ptr<WritableFile> NewReplacementFile(int fd, std::string path, std::string target,
                                                 std::function<void(const std::string&)> placed);

}  // namespace morv::posix
