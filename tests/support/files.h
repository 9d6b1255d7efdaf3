// Files of the host, read and written by their native paths.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/platform.h"

namespace morv {

// A path from UTF-8 text, and back: narrow paths are in the ANSI code page
// on Windows.
std::filesystem::path HostPath(const std::string& utf8);
std::string Utf8(const std::filesystem::path& path);
#ifdef _WIN32
// A Unix path as Windows names it under Wine (the build's folders are Unix
// paths there); the path itself elsewhere. Throws when Wine has no name for it.
std::filesystem::path DosPath(const std::string& unixPath);
#endif
// A file or folder of the archives made at build time
// (tests/fixtures/make-archives.sh), left as made.
std::filesystem::path Fixture(const std::string& relative);
// Copies what the fixture folder holds into folder (made if needed).
void CopyFixture(const std::string& relative, const std::filesystem::path& folder);
// The whole file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& path);
// Writes bytes, creating the folders on the way; throws when it cannot (which
// fails a test).
void WriteHostFile(const std::filesystem::path& path, const std::string& bytes);
// Relative path (UTF-8, "/" separators) -> content, for every file below root.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root);
// The file's bytes through the platform, read in small pieces so that every
// read path runs; "<missing>" when it cannot be opened.
std::string ReadInPieces(Platform& platform, const std::string& path);

}  // namespace morv
