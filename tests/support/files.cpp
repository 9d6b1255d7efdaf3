/*
 * Test helpers for host files: UTF-8 text to and from std::filesystem paths, locating build-time
 * fixtures (through Wine's name mapping on Windows builds), whole-file reads and writes, a
 * snapshot of a folder tree, and a chunked read through the Platform.
 */
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace morv {

namespace fs = std::filesystem;

fs::path HostPath(const std::string& utf8) {
  // Going through u8string keeps the bytes as UTF-8 instead of letting a narrow string be taken in
  // the ANSI code page.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#ifdef _WIN32
fs::path DosPath(const std::string& unixPath) {
  using Fn = WCHAR*(CDECL*)(const char*);
  // Looked up at run time: the export exists only under Wine, so on Windows itself the pointer is
  // null and the path is used as given.
  auto toDos = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos == nullptr) return HostPath(unixPath);
  WCHAR* dos = toDos(unixPath.c_str());
  if (dos == nullptr) throw std::runtime_error("no Windows path for " + unixPath);
  fs::path path = dos;
  // The returned name is process heap memory; it is freed once copied into the path.
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}
#endif

fs::path Fixture(const std::string& relative) {
#ifdef _WIN32
  return DosPath(MORV_FIXTURES) / HostPath(relative);
#else
  return fs::path(MORV_FIXTURES) / HostPath(relative);
#endif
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
  // A failed open or write leaves the stream failed, so the flush check catches either and throws.
  if (!out.flush()) throw std::runtime_error("cannot write " + Utf8(path));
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
  // Seven bytes per read makes most files span several Read calls; a failing Read ends the loop
  // with what was read so far.
  char buf[7];
  size_t got = 0;
  while (f->Read(buf, sizeof buf, &got).ok() && got > 0) out.append(buf, got);
  return out;
}

}  // namespace morv
