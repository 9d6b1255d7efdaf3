// Files of the host, read and written by their native paths.
#pragma once

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace morv {

// The whole file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& path);
// Writes bytes, creating the folders on the way; a failure fails the test.
void WriteHostFile(const std::filesystem::path& path, const std::string& bytes);
// The file's bytes through the platform, read in small pieces so that every
// read path runs; "<missing>" when it cannot be opened.
std::string ReadInPieces(Platform& platform, const std::string& path);

}  // namespace morv
