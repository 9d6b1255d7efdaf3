#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>

#include "platform/testing/temp_drives.h"
#include "platform/win32/utf16.h"
#include "platform/win32/win32_platform.h"
#include "support/files.h"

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
fs::path SourceFolder() { return DosPath(MORV_SOURCE_DIR); }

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

}  // namespace

// The platform handed to tests. C: and the desktop are the system's, shared
// with everything else on the machine: it notes each name at their top that
// one of its own calls brought into being, so that only those go at the end.
class TempDrives::Recorder : public PlatformWrapper {
 public:
  explicit Recorder(std::unique_ptr<Platform> real)
      : PlatformWrapper(real.get()), real_(std::move(real)) {
    if (real_->DesktopFolder(&desktop_).ok() && desktop_.back() != '\\') desktop_ += '\\';
  }
  // What the calls made, by full path, in the order they made it.
  const std::vector<std::string>& made() const { return made_; }

  Status MakeFolder(const std::string& p) override {
    Note(p);
    return PlatformWrapper::MakeFolder(p);
  }
  Status RenameFile(const std::string& f, const std::string& t, bool r) override {
    Note(t);
    return PlatformWrapper::RenameFile(f, t, r);
  }
  Status CopyFileTo(const std::string& s, const std::string& t, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& cb, FileInfo* info) override {
    Note(t);
    return PlatformWrapper::CopyFileTo(s, t, failIfExists, cb, info);
  }
  Status CreateFreshFile(const std::string& f, const std::string& p, std::string* n,
                         std::unique_ptr<WritableFile>* w) override {
    Note(f);
    Status s = PlatformWrapper::CreateFreshFile(f, p, n, w);
    if (s.ok()) Note(*n, true);
    return s;
  }
  Status OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    Note(p);
    return PlatformWrapper::OpenForWrite(p, f);
  }
  Status OpenReplacement(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    Note(p);
    return PlatformWrapper::OpenReplacement(p, f);
  }
  Status SaveShellLink(const std::string& l, const std::string& t, const std::string& w,
                       const std::string& d, uint32_t s) override {
    Note(l);
    return PlatformWrapper::SaveShellLink(l, t, w, d, s);
  }

  // Notes path's first name below C:\ or the desktop when nothing bears it
  // yet, or when the caller just made it.
  void Note(const std::string& path, bool made = false) {
    std::string full;
    if (!real_->FullPath(path, &full).ok()) return;
    for (const std::string& top : {std::string("C:\\"), desktop_}) {
      if (top.empty() || full.size() <= top.size() ||
          real_->CompareNames(full.substr(0, top.size()), top) != 0)
        continue;
      const std::string name = full.substr(0, full.find('\\', top.size()));
      uint32_t attributes = 0;
      if (seen_.insert(real_->FoldCase(name)).second &&
          (made || !real_->GetAttributes(name, &attributes).ok()))
        made_.push_back(name);
    }
  }

 private:
  std::unique_ptr<Platform> real_;
  std::string desktop_;
  std::set<std::string> seen_;
  std::vector<std::string> made_;
};

TempDrives::TempDrives() {
  platform_ = std::make_unique<Recorder>(NewWin32Platform());
  recorder_ = static_cast<Recorder*>(platform_.get());
  const std::string temp = platform_->TempFolder();
  for (int tries = 0; root_.empty(); ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "morv-drives-%08X", std::random_device()());
    if (CreateDirectoryW(Widen(temp + name).c_str(), nullptr)) root_ = temp + name;
    if (tries > 100) throw std::runtime_error("cannot make a folder in " + temp);
  }
  savedCwd_ = platform_->CurrentFolder();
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
  for (const std::string& name : recorder_->made()) RemoveTree(name);
  for (auto it = shares_.rbegin(); it != shares_.rend(); ++it) RemoveTree(*it);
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

std::string TempDrives::MapShare(const std::string& server, const std::string& share) {
  wchar_t prefix[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
  if (!UnderWine() || n == 0 || n >= MAX_PATH)
    throw std::runtime_error("no Wine prefix for shares");
  std::string folder = Utf8(DosPath(Narrow(prefix) + "/dosdevices/unc"));
  for (const std::string& name : {std::string(), server, share}) {
    if (!name.empty()) folder += "\\" + name;
    if (CreateDirectoryW(Widen(folder).c_str(), nullptr)) shares_.push_back(folder);
  }
  return folder;
}

std::string TempDrives::MapSampleMedium(char letter, bool* marksKept,
                                        const std::string& hostFolder) {
  const std::string host = MapDrive(letter, hostFolder);
  // Entry by entry: MinGW's copy refuses a folder there already when Wine
  // reaches it through the prefix (a share's).
  for (const auto& e : fs::directory_iterator(SourceFolder() / "examples" / "medium"))
    fs::copy(e.path(), fs::path(Widen(host)) / e.path().filename(), fs::copy_options::recursive);
  // Marked as scripts/lib/prepare-medium.sh marks them on Linux.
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
  // Tests write through the host path too.
  recorder_->Note(winPath);
  std::string full;
  if (!platform_->FullPath(winPath, &full).ok()) throw std::runtime_error("no path " + winPath);
  return full;
}

void TempDrives::WriteFile(const std::string& winPath, std::string_view bytes) {
  WriteHostFile(HostPath(Host(winPath)), std::string(bytes));
}

std::string TempDrives::ReadFile(const std::string& winPath) {
  const fs::path host = HostPath(Host(winPath));
  if (!fs::is_regular_file(host)) throw std::runtime_error("cannot read " + winPath);
  return ReadHostFile(host);
}

}  // namespace morv
