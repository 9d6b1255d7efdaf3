#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace morv {

namespace fs = std::filesystem;

fs::path HostPath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path Fixture(const std::string& relative) {
  fs::path folder = MORV_FIXTURES;
#ifdef _WIN32
  // Under Wine the build folder is a Unix path; Wine names it for Windows.
  using Fn = WCHAR*(CDECL*)(const char*);
  auto toDos = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (WCHAR* dos = toDos != nullptr ? toDos(MORV_FIXTURES) : nullptr) {
    folder = dos;
    HeapFree(GetProcessHeap(), 0, dos);
  }
#endif
  return folder / HostPath(relative);
}

void CopyFixture(const std::string& relative, const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy(Fixture(relative), folder, fs::copy_options::recursive);
}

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
      files[Utf8(std::filesystem::relative(e.path(), root).generic_u8string())] =
          ReadHostFile(e.path());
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
