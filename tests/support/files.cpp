#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace morv {

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.flush().good()) << "cannot write " << path.string();
}

std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), root).generic_string()] = ReadHostFile(e.path());
  return files;
}

std::string ReadInPieces(Platform& platform, const std::string& path) {
  std::unique_ptr<ReadableFile> f;
  if (!platform.OpenForRead(path, &f).ok()) return "<missing>";
  std::string out;
  char buf[7];
  size_t got = 0;
  while (f->Read(buf, sizeof buf, &got).ok() && got > 0) out.append(buf, got);
  return out;
}

}  // namespace morv
