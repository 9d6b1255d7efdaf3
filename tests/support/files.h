// Files of the host, read and written by their native paths.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/platform.h"

namespace morv {

// The whole file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& path);
// Writes bytes, creating the folders on the way; a failure fails the test.
void WriteHostFile(const std::filesystem::path& path, const std::string& bytes);
// Relative path ("/" separators) -> content, for every file below root.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root);
// The file's bytes through the platform, read in small pieces so that every
// read path runs; "<missing>" when it cannot be opened.
std::string ReadInPieces(Platform& platform, const std::string& path);

}  // namespace morv
