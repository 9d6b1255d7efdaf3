#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/testing/temp_drives.h"
#include "platform/win32/internal.h"
#include "platform/win32/win32_platform.h"

namespace morv {

namespace fs = std::filesystem;
using win32::Narrow;
using win32::Widen;

namespace {

// Wine's drive letters are links in its dosdevices folder, which only its
// mount manager writes (as winecfg does): Wine ignores DefineDosDeviceW when
// it opens files.
struct UnixDrive {
  ULONG size;
  ULONG type;
  ULONG fsType;
  DWORD serial;
  ULONGLONG unixDev;
  WCHAR letter;
  USHORT mountPointOffset;
  USHORT deviceOffset;
  USHORT labelOffset;
};
constexpr DWORD kDefineUnixDrive =
    CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Maps letter to the Unix folder, or unmaps it when unixFolder is empty.
void DefineWineDrive(char letter, const std::string& unixFolder) {
  HANDLE manager =
      CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) throw std::runtime_error("no mount manager");
  std::string request(sizeof(UnixDrive) + unixFolder.size() + 1, '\0');
  UnixDrive drive{};
  drive.size = static_cast<ULONG>(request.size());
  drive.type = unixFolder.empty() ? DRIVE_NO_ROOT_DIR : DRIVE_FIXED;
  drive.letter = static_cast<WCHAR>(std::tolower(static_cast<unsigned char>(letter)));
  if (!unixFolder.empty()) drive.mountPointOffset = sizeof(UnixDrive);
  std::memcpy(request.data(), &drive, sizeof drive);
  std::memcpy(request.data() + sizeof drive, unixFolder.c_str(), unixFolder.size());
  DWORD got = 0;
  const BOOL ok = DeviceIoControl(manager, kDefineUnixDrive, request.data(),
                                  static_cast<DWORD>(request.size()), nullptr, 0, &got, nullptr);
  CloseHandle(manager);
  if (!ok) throw std::runtime_error(std::string("cannot map ") + letter + ":");
}

std::string UnixPath(const std::string& winPath) {
  using Fn = char*(CDECL*)(const WCHAR*);
  auto toUnix = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = toUnix ? toUnix(Widen(winPath).c_str()) : nullptr;
  if (unix == nullptr) throw std::runtime_error("no Unix path for " + winPath);
  std::string path = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return path;
}

// The repository's folder as Windows sees it.
fs::path SourceFolder() {
  using Fn = WCHAR*(CDECL*)(const char*);
  auto toDos = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos == nullptr) return fs::path(Widen(MORV_SOURCE_DIR));
  WCHAR* dos = toDos(MORV_SOURCE_DIR);
  if (dos == nullptr) throw std::runtime_error("no Windows path for the sources");
  fs::path path(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Widen("\\\\?\\" + folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// By the system's own calls on the "\\?\" form: a test may leave paths
// longer than MAX_PATH, and read-only files.
void RemoveTree(const std::string& path) {
  const std::wstring native = Widen("\\\\?\\" + path);
  const DWORD a = GetFileAttributesW(native.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0 || (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (!DeleteFileW(native.c_str())) RemoveDirectoryW(native.c_str());
    return;
  }
  for (const auto& name : Names(path)) RemoveTree(path + "\\" + name);
  RemoveDirectoryW(native.c_str());
}

// Removes what appeared in folder since before was taken.
void RemoveAdded(const std::string& folder, const std::vector<std::string>& before) {
  if (folder.empty()) return;
  for (const auto& name : Names(folder))
    if (!std::binary_search(before.begin(), before.end(), name))
      RemoveTree(folder + (folder.back() == '\\' ? "" : "\\") + name);
}

}  // namespace

TempDrives::TempDrives() {
  platform_ = NewWin32Platform();
  const std::string temp = platform_->TempFolder();
  for (int tries = 0; root_.empty(); ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "morv-drives-%08X", std::random_device()());
    if (CreateDirectoryW(Widen(temp + name).c_str(), nullptr)) root_ = temp + name;
    if (tries > 100) throw std::runtime_error("cannot make a folder in " + temp);
  }
  savedCwd_ = platform_->CurrentFolder();
  rootBefore_ = Names("C:\\");
  if (platform_->DesktopFolder(&desktop_).ok()) desktopBefore_ = Names(desktop_);
  // Tests start from the root of C:, as on Linux.
  if (!platform_->SetCurrentFolder("C:\\").ok()) throw std::runtime_error("no drive C");
}

TempDrives::~TempDrives() {
  SetCurrentDirectoryW(Widen(savedCwd_).c_str());
  for (const auto& [letter, folder] : mapped_) {
    if (UnderWine()) {
      try {
        DefineWineDrive(letter, "");
      } catch (const std::runtime_error&) {
        // Left mapped: the next test that needs the letter maps it again.
      }
    } else {
      const wchar_t device[] = {static_cast<wchar_t>(letter), L':', 0};
      DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device,
                       Widen(folder).c_str());
    }
  }
  RemoveAdded("C:\\", rootBefore_);
  RemoveAdded(desktop_, desktopBefore_);
  RemoveTree(root_);
}

std::string TempDrives::MapDrive(char letter, const std::string& hostFolder) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::string folder = hostFolder;
  if (folder.empty()) {
    folder = root_ + "\\drive_" + static_cast<char>(std::tolower(letter));
    CreateDirectoryW(Widen(folder).c_str(), nullptr);
  }
  if (UnderWine()) {
    DefineWineDrive(letter, UnixPath(folder));
  } else {
    // As subst does; a second mapping of the letter hides the first.
    const wchar_t device[] = {static_cast<wchar_t>(letter), L':', 0};
    if (!DefineDosDeviceW(0, device, Widen(folder).c_str()))
      throw std::runtime_error(std::string("cannot map ") + letter + ":");
  }
  mapped_.emplace_back(letter, folder);
  return folder;
}

std::string TempDrives::MapSampleMedium(char letter, bool* marksKept) {
  const std::string host = MapDrive(letter);
  fs::copy(SourceFolder() / "examples" / "medium", fs::path(Widen(host)),
           fs::copy_options::recursive);
  // Marked as scripts/prepare-medium.sh marks them on Linux.
  const std::string m = std::string(1, letter) + ":\\MORVANTEC\\";
  const uint32_t hiddenSystem = kAttrHidden | kAttrSystem;
  for (const auto& [path, attributes] : std::vector<std::pair<std::string, uint32_t>>{
           {"T_VOLARE\\Thumbs.db", hiddenSystem},
           {"ORNA communs\\desktop.ini", hiddenSystem},
           {"MIRALD\\b\\_privé", kAttrHidden},
           {"PRIMSKET\\PRIMSKET.exe", kAttrReadOnly},
           {"PRIMSKET\\primsket.ini", kAttrReadOnly},
           {"ORNA\\ORNA.exe", kAttrReadOnly},
           {"MIRALD\\data\\ezx1.zip", kAttrReadOnly},
           {"ORNA Exercices\\Exercice 1\\énoncé.txt", kAttrReadOnly}})
    if (!platform_->SetAttributes(m + path, attributes).ok())
      throw std::runtime_error("cannot mark " + m + path);
  if (marksKept != nullptr) *marksKept = true;
  return host;
}

std::string TempDrives::Host(const std::string& winPath) {
  std::string full;
  if (!platform_->FullPath(winPath, &full).ok()) throw std::runtime_error("no path " + winPath);
  return full;
}

void TempDrives::WriteFile(const std::string& winPath, std::string_view bytes) {
  const fs::path path(Widen(Host(winPath)));
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  const BOOL ok = h != INVALID_HANDLE_VALUE &&
                  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                  done == bytes.size();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot write " + winPath);
}

std::string TempDrives::ReadFile(const std::string& winPath) {
  HANDLE h = CreateFileW(Widen(Host(winPath)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + winPath);
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

}  // namespace morv
