#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After <windows.h>, which they need.
#include <knownfolders.h>
#include <shlobj.h>
#include <winnetwk.h>

#include <cctype>
#include <exception>
#include <map>
#include <random>

#include "platform/win32/internal.h"
#include "platform/win32/win32_platform.h"
#include "platform/win_path.h"

namespace morv {

namespace {

using win32::Narrow;
using win32::Widen;

constexpr DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE;
// Longer paths need the "\\?\" form; CreateDirectoryW's limit is the lowest.
constexpr size_t kShortPathLimit = MAX_PATH - 12;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Status LastError() { return Status::Error(GetLastError()); }

// The bits callers know; the system's others (indexing, compression …) go.
uint32_t Attributes(DWORD native) {
  const uint32_t a = native & (kMarks | FILE_ATTRIBUTE_DIRECTORY);
  return a == 0 ? kAttrNormal : a;
}

uint64_t Ticks(const FILETIME& ft) {
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FileInfo InfoOf(const WIN32_FILE_ATTRIBUTE_DATA& d) {
  FileInfo info;
  info.attributes = Attributes(d.dwFileAttributes);
  if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    info.size = (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  info.modified = win32::EpochFromTicks(Ticks(d.ftLastWriteTime));
  return info;
}

// A drive with no medium answers with an error, never with the system's
// critical-error box.
class QuietErrors {
 public:
  QuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_); }
  ~QuietErrors() { SetThreadErrorMode(old_, nullptr); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  DWORD old_ = 0;
};

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

// The wide form the system takes, "\\?\" first when it is long.
std::wstring Native(const WinPath& w) {
  std::wstring n = Widen(w.Canonical());
  if (n.size() >= kShortPathLimit) n.insert(0, L"\\\\?\\");
  return n;
}

struct LoadedModule {
  BuiltinModule module;  // a copy: the registry may grow and move
  std::string path;      // empty for one loaded by bare name: beside the program
};

// What CopyFileExW's progress routine needs.
struct CopyProgress {
  const std::function<void(uint64_t, uint64_t)>* onSlice;
  uint64_t done = 0;
  bool targetOpened = false;
  std::exception_ptr error;
};

DWORD CALLBACK OnCopyProgress(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER,
                              LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data) {
  auto* p = static_cast<CopyProgress*>(data);
  // The first call comes once the target is open: from then on a failure
  // leaves a half-written file behind.
  p->targetOpened = true;
  const uint64_t done = static_cast<uint64_t>(transferred.QuadPart);
  if (reason != CALLBACK_CHUNK_FINISHED || done <= p->done || !*p->onSlice)
    return PROGRESS_CONTINUE;
  p->done = done;
  // An exception must not cross the system's frames: it is thrown again
  // once the copy has stopped.
  try {
    (*p->onSlice)(done, static_cast<uint64_t>(total.QuadPart));
  } catch (...) {
    p->error = std::current_exception();
    return PROGRESS_CANCEL;
  }
  return PROGRESS_CONTINUE;
}

class Win32Platform : public Platform {
 public:
  Win32Platform();

  std::string CurrentFolder() override { return folders_.current(); }
  Status SetCurrentFolder(const std::string& path) override;
  std::string DriveCurrentFolder(char letter) override;
  Status FullPath(const std::string& path, std::string* full) override;

  Status GetAttributes(const std::string& path, uint32_t* attributes) override;
  Status GetFileInfo(const std::string& path, FileInfo* info) override;
  bool IsFolder(const std::string& path) override;
  bool IsFile(const std::string& path) override;
  Status SetAttributes(const std::string& path, uint32_t attributes) override;
  Status ListDirectory(const std::string& folder, const std::string& mask,
                       std::vector<DirEntry>* entries) override;
  Status MakeFolder(const std::string& path) override;
  Status RemoveFolder(const std::string& path) override;
  Status RemoveFile(const std::string& path) override;
  Status RenameFile(const std::string& from, const std::string& to, bool replace) override;
  Status CopyFileTo(const std::string& source, const std::string& target, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& onSlice,
                    FileInfo* sourceInfo) override;
  Status CreateFreshFile(const std::string& folder, const std::string& prefix, std::string* name,
                         std::unique_ptr<WritableFile>* file) override;
  std::string TempFolder() override;
  Status SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch) override;
  Status SetPermissions(const std::string& path, uint32_t mode) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  Status OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file) override;
  Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  Status OpenReplacement(const std::string& path, std::unique_ptr<WritableFile>* file) override;

  uint32_t LogicalDrives() override { return GetLogicalDrives(); }
  DriveType DriveTypeOf(const std::string& root) override;
  Status GetVolumeInfo(const std::string& root, VolumeInfo* info) override;
  Status GetDiskSpace(const std::string& root, uint64_t* freeBytes, uint64_t* totalBytes) override;
  Status GetNetworkConnection(const std::string& drive, std::string* name) override;

  Status DesktopFolder(std::string* path) override;
  Status AddDesktopLauncher(const std::string&, const std::string&, const std::string&,
                            const std::string&) override {
    return Status::Ok();  // a shell link starts its program by itself
  }
  Status ToHostPath(const std::string& path, std::string* host) override {
    *host = path;
    return Status::Ok();
  }
  Status FromHostPath(const std::string& host, std::string* path) override {
    *path = host;
    return Status::Ok();
  }
  std::string ProgramFolder() override;
  uint64_t TickCount() override { return GetTickCount64(); }
  int64_t LocalTimeToEpoch(const CivilTime& local) override;

  Status LoadModule(const std::string& name, ModuleHandle* module) override;
  EntryPoint FindEntryPoint(ModuleHandle module, const std::string& name) override;
  void UnloadModule(ModuleHandle module) override;
  std::string ModulePath(ModuleHandle module) override;

  int CompareNames(const std::string& a, const std::string& b) override {
    return text_.Compare(a, b);
  }
  std::string NameSortKey(const std::string& name) override { return text_.SortKey(name); }
  std::string FoldCase(const std::string& text) override { return text_.Fold(text); }
  std::string DecodeCodePage(unsigned codePage, std::string_view bytes) override {
    return text_.Decode(codePage, bytes);
  }

 private:
  // Unmapped letters fail with 15 everywhere, as on Linux; device names
  // with 123.
  Status Parse(const std::string& path, WinPath* out);
  // The code of a failed call on w: 21 when the drive has no medium, 3 for
  // a missing folder on the way (Wine says 2 for a name under a file).
  Status Failure(DWORD error, const WinPath& w);
  // Attributes of an existing w, else the failure; a trailing separator
  // after a file's name is refused with 123.
  Status Look(const WinPath& w, WIN32_FILE_ATTRIBUTE_DATA* data);
  // "X:\" for root; with medium, 21 when the drive's root cannot be
  // reached (Wine answers volume queries for a letter whose folder is gone).
  Status DriveOfRoot(const std::string& root, std::wstring* native, bool medium = true);
  // Copies in slices by reading and writing, for Wine, whose CopyFileExW
  // never calls its progress routine.
  Status CopyBySlices(const std::wstring& from, const std::wstring& to, bool failIfExists,
                      DWORD attributes, const std::function<void(uint64_t, uint64_t)>& onSlice);

  win32::TextServices text_;
  const bool wine_;
  CurrentFolders folders_;
  std::map<ModuleHandle, std::unique_ptr<LoadedModule>> builtins_;
  std::map<ModuleHandle, int> libraries_;  // loads not yet undone
};

Win32Platform::Win32Platform()
    : wine_(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
  std::wstring cwd(MAX_PATH, L'\0');
  DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data());
  if (n > cwd.size()) {
    cwd.resize(n);
    n = GetCurrentDirectoryW(n, cwd.data());
  }
  cwd.resize(n);
  WinPath w;
  if (Parse(Narrow(cwd), &w).ok()) folders_.Enter(w.Canonical());
}

Status Win32Platform::Parse(const std::string& path, WinPath* out) {
  return ParseWinPath(path, folders_, GetLogicalDrives(), true, out);
}

Status Win32Platform::Failure(DWORD error, const WinPath& w) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    // A mapped letter whose root cannot be reached has no medium, as on
    // Linux a drive whose link dangles.
    const wchar_t root[] = {static_cast<wchar_t>(w.drive), L':', L'\\', 0};
    if (GetFileAttributesW(root) == INVALID_FILE_ATTRIBUTES) return Status::Error(kErrorNotReady);
  }
  if (error == ERROR_FILE_NOT_FOUND && w.parts.size() > 1) {
    WinPath parent = w;
    parent.parts.pop_back();
    const DWORD a = GetFileAttributesW(Native(parent).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return Status::Error(kErrorPathNotFound);
  }
  return Status::Error(error);
}

Status Win32Platform::Look(const WinPath& w, WIN32_FILE_ATTRIBUTE_DATA* data) {
  const QuietErrors quiet;
  if (!GetFileAttributesExW(Native(w).c_str(), GetFileExInfoStandard, data))
    return Failure(GetLastError(), w);
  if (w.trailingSeparator && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return Status::Error(kErrorInvalidName);
  return Status::Ok();
}

std::string Win32Platform::DriveCurrentFolder(char letter) { return folders_.OnDrive(letter); }

Status Win32Platform::FullPath(const std::string& path, std::string* full) {
  WinPath w;
  Status s = Parse(path, &w);
  if (s.ok()) *full = w.Canonical();
  return s;
}

Status Win32Platform::SetCurrentFolder(const std::string& path) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(path, &w);
  if (s.ok()) s = Look(w, &d);
  if (!s.ok()) return s;
  if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status::Error(kErrorDirectory);
  if (!SetCurrentDirectoryW(Native(w).c_str())) return LastError();
  folders_.Enter(w.Canonical());
  return Status::Ok();
}

Status Win32Platform::GetAttributes(const std::string& path, uint32_t* attributes) {
  FileInfo info;
  Status s = GetFileInfo(path, &info);
  if (s.ok()) *attributes = info.attributes;
  return s;
}

Status Win32Platform::GetFileInfo(const std::string& path, FileInfo* info) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(path, &w);
  if (s.ok()) s = Look(w, &d);
  if (s.ok()) *info = InfoOf(d);
  return s;
}

bool Win32Platform::IsFolder(const std::string& path) {
  WinPath w;
  if (!Parse(path, &w).ok()) return false;
  const QuietErrors quiet;
  const DWORD a = GetFileAttributesW(Native(w).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Platform::IsFile(const std::string& path) {
  WinPath w;
  if (!Parse(path, &w).ok() || w.trailingSeparator) return false;
  const QuietErrors quiet;
  const DWORD a = GetFileAttributesW(Native(w).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Status Win32Platform::SetAttributes(const std::string& path, uint32_t attributes) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(path, &w);
  if (s.ok()) s = Look(w, &d);
  if (!s.ok()) return s;
  DWORD bits = attributes & kMarks;
  // Read-only means nothing for a folder, as on Linux.
  if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) bits &= ~DWORD(FILE_ATTRIBUTE_READONLY);
  if (!SetFileAttributesW(Native(w).c_str(), bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits))
    return LastError();
  return Status::Ok();
}

Status Win32Platform::ListDirectory(const std::string& folder, const std::string& mask,
                                    std::vector<DirEntry>* entries) {
  entries->clear();
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(folder, &w);
  if (!s.ok()) return s;
  s = Look(w, &d);
  if (s.code() == kErrorFileNotFound) return Status::Error(kErrorPathNotFound);
  if (!s.ok()) return s;
  if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status::Error(kErrorDirectory);
  std::wstring pattern = Native(w);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += mask.empty() ? L"*" : Widen(mask);
  const QuietErrors quiet;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // A mask that matches nothing is an empty listing.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? Status::Ok() : Status::Error(e);
  }
  do {
    DirEntry e;
    e.name = Narrow(found.cFileName);
    // A drive root has no "." or "..".
    if (w.parts.empty() && (e.name == "." || e.name == "..")) continue;
    e.attributes = Attributes(found.dwFileAttributes);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      e.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    e.modified = win32::EpochFromTicks(Ticks(found.ftLastWriteTime));
    entries->push_back(std::move(e));
  } while (FindNextFileW(find, &found));
  const DWORD e = GetLastError();
  FindClose(find);
  return e == ERROR_NO_MORE_FILES ? Status::Ok() : Status::Error(e);
}

Status Win32Platform::MakeFolder(const std::string& path) {
  WinPath w;
  Status s = Parse(path, &w);
  if (!s.ok()) return s;
  if (!CreateDirectoryW(Native(w).c_str(), nullptr)) return Failure(GetLastError(), w);
  return Status::Ok();
}

Status Win32Platform::RemoveFolder(const std::string& path) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(path, &w);
  if (s.ok()) s = Look(w, &d);
  if (!s.ok()) return s;
  if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status::Error(kErrorDirectory);
  // Windows refuses to remove the current folder; Wine would not.
  if (text_.Fold(w.Canonical()) == text_.Fold(folders_.current()))
    return Status::Error(kErrorSharingViolation);
  if (!RemoveDirectoryW(Native(w).c_str())) return LastError();
  return Status::Ok();
}

Status Win32Platform::RemoveFile(const std::string& path) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(path, &w);
  if (s.ok()) s = Look(w, &d);
  if (!s.ok()) return s;
  if (d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
    return Status::Error(kErrorAccessDenied);
  if (!DeleteFileW(Native(w).c_str())) return LastError();
  return Status::Ok();
}

Status Win32Platform::RenameFile(const std::string& from, const std::string& to, bool replace) {
  WinPath a, b;
  Status s = Parse(from, &a);
  if (s.ok()) s = Parse(to, &b);
  if (!s.ok()) return s;
  const std::wstring target = Native(b);
  const DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(Native(a).c_str(), target.c_str(), flags)) {
    const DWORD e = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(Native(a).c_str(), GetFileExInfoStandard, &d))
      return Failure(GetLastError(), a);
    return e == ERROR_FILE_EXISTS ? Status::Error(kErrorAlreadyExists) : Failure(e, b);
  }
  // Wine keeps the old spelling when only the case changes: the new one
  // goes on through a passing name.
  const std::string before = a.Canonical(), after = b.Canonical();
  if (before == after || b.parts.empty() || text_.Fold(before) != text_.Fold(after))
    return Status::Ok();
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(target.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return Status::Ok();
  FindClose(find);
  if (Widen(b.parts.back()) == found.cFileName) return Status::Ok();
  const std::wstring passing = target + L".~ren";
  if (!MoveFileExW(target.c_str(), passing.c_str(), 0) ||
      !MoveFileExW(passing.c_str(), target.c_str(), 0))
    return LastError();
  return Status::Ok();
}

Status Win32Platform::CopyFileTo(const std::string& source, const std::string& target,
                                 bool failIfExists,
                                 const std::function<void(uint64_t, uint64_t)>& onSlice,
                                 FileInfo* sourceInfo) {
  WinPath a, b;
  WIN32_FILE_ATTRIBUTE_DATA from, to;
  Status s = Parse(source, &a);
  if (s.ok()) s = Parse(target, &b);
  if (s.ok()) s = Look(a, &from);
  if (!s.ok()) return s;
  if (from.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Status::Error(kErrorAccessDenied);
  const std::wstring native = Native(b);
  const QuietErrors quiet;
  if (GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &to)) {
    if (failIfExists) return Status::Error(kErrorFileExists);
    if (to.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
      return Status::Error(kErrorAccessDenied);
    // Copying a file over itself would truncate it first.
    if (SameFile(source, target)) return Status::Error(kErrorSharingViolation);
    // Windows refuses to write over a hidden or system file; Linux does not.
    if (to.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
  } else if (const DWORD e = GetLastError(); e != ERROR_FILE_NOT_FOUND) {
    return Failure(e, b);
  }
  if (wine_) {
    s = CopyBySlices(Native(a), native, failIfExists, from.dwFileAttributes, onSlice);
    if (!s.ok()) return Failure(s.code(), b);
    if (sourceInfo != nullptr) *sourceInfo = InfoOf(from);
    return s;
  }
  CopyProgress progress{&onSlice, 0, false, nullptr};
  if (!CopyFileExW(Native(a).c_str(), native.c_str(), OnCopyProgress, &progress, nullptr,
                   failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0)) {
    const DWORD e = GetLastError();
    // A half-written copy is worse than none; the copy may have made it
    // read-only already.
    if (progress.targetOpened) {
      SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(native.c_str());
    }
    if (progress.error) std::rethrow_exception(progress.error);
    return Failure(e == ERROR_HANDLE_DISK_FULL ? DWORD(kErrorDiskFull) : e, b);
  }
  if (sourceInfo != nullptr) *sourceInfo = InfoOf(from);
  return Status::Ok();
}

Status Win32Platform::CopyBySlices(const std::wstring& from, const std::wstring& to,
                                   bool failIfExists, DWORD attributes,
                                   const std::function<void(uint64_t, uint64_t)>& onSlice) {
  constexpr DWORD kBuffer = 1u << 20;
  constexpr uint64_t kSlice = 4u << 20;
  Handle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.ok()) return LastError();
  LARGE_INTEGER size;
  FILETIME written;
  if (!GetFileSizeEx(in.get(), &size) || !GetFileTime(in.get(), nullptr, nullptr, &written))
    return LastError();
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  Status s;
  {
    Handle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr,
                           failIfExists ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
    if (!out.ok()) return LastError();
    std::vector<char> buffer(kBuffer);
    uint64_t done = 0, reported = 0;
    std::exception_ptr error;
    while (s.ok() && done < total) {
      DWORD got = 0, put = 0;
      if (!ReadFile(in.get(), buffer.data(), kBuffer, &got, nullptr)) {
        s = LastError();
      } else if (got == 0) {
        break;  // the source shrank meanwhile
      } else if (!WriteFile(out.get(), buffer.data(), got, &put, nullptr)) {
        const DWORD e = GetLastError();
        s = Status::Error(e == ERROR_HANDLE_DISK_FULL ? DWORD(kErrorDiskFull) : e);
      } else if (put != got) {
        s = Status::Error(kErrorDiskFull);
      } else if ((done += got) - reported >= kSlice || done == total) {
        reported = done;
        try {
          if (onSlice) onSlice(done, total);
        } catch (...) {
          error = std::current_exception();
          s = Status::Error(ERROR_REQUEST_ABORTED);
        }
      }
    }
    if (s.ok() && !SetFileTime(out.get(), nullptr, nullptr, &written)) s = LastError();
    if (!s.ok() || error) {
      // A half-written copy is worse than none.
      CloseHandle(out.release());
      DeleteFileW(to.c_str());
      if (error) std::rethrow_exception(error);
      return s;
    }
  }
  if (!SetFileAttributesW(to.c_str(),
                          (attributes & kMarks) ? attributes & kMarks : FILE_ATTRIBUTE_NORMAL))
    return LastError();
  return s;
}

Status Win32Platform::CreateFreshFile(const std::string& folder, const std::string& prefix,
                                      std::string* name, std::unique_ptr<WritableFile>* file) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(folder, &w);
  if (!s.ok()) return s;
  s = Look(w, &d);
  if (s.code() == kErrorFileNotFound) return Status::Error(kErrorPathNotFound);
  if (!s.ok()) return s;
  if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status::Error(kErrorDirectory);
  // First three characters, not bytes.
  size_t end = 0;
  for (int chars = 0; end < prefix.size() && chars < 3; ++chars) {
    ++end;
    while (end < prefix.size() && (static_cast<unsigned char>(prefix[end]) & 0xC0) == 0x80) ++end;
  }
  // A tag drawn once per process and a count: the exclusive creation needs
  // no look-up before it.
  static const uint32_t tag = std::random_device()();
  static uint32_t next = 0;
  for (int tries = 0; tries < 100; ++tries) {
    char unique[24];
    std::snprintf(unique, sizeof unique, "%08X%X.tmp", tag, ++next);
    WinPath candidate = w;
    candidate.parts.push_back(prefix.substr(0, end) + unique);
    HANDLE h =
        CreateFileW(Native(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      return Status::Error(e);
    }
    *name = candidate.Canonical();
    if (file != nullptr)
      *file = win32::NewWritableFile(h);
    else
      CloseHandle(h);
    return Status::Ok();
  }
  return Status::Error(kErrorFileExists);
}

std::string Win32Platform::TempFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return "C:\\";
  std::string folder = Narrow(std::wstring_view(buf, n));
  return folder.back() == '\\' ? folder : folder + "\\";
}

Status Win32Platform::SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch) {
  WinPath w;
  Status s = Parse(path, &w);
  if (!s.ok()) return s;
  // Backup semantics open folders too.
  Handle h(CreateFileW(Native(w).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return Failure(GetLastError(), w);
  const uint64_t ticks = win32::TicksFromEpoch(secondsSinceEpoch);
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return SetFileTime(h.get(), nullptr, nullptr, &ft) ? Status::Ok() : LastError();
}

Status Win32Platform::SetPermissions(const std::string& path, uint32_t) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = Parse(path, &w);
  return s.ok() ? Look(w, &d) : s;
}

bool Win32Platform::SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    WinPath w;
    if (!Parse(*paths[i], &w).ok()) return false;
    Handle h(CreateFileW(Native(w).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.ok() || !GetFileInformationByHandle(h.get(), &info[i])) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

Status Win32Platform::OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file) {
  WinPath w;
  Status s = Parse(path, &w);
  if (!s.ok()) return s;
  // Shared for deletion too: a file being read can still be replaced, as
  // on Linux.
  HANDLE h = CreateFileW(Native(w).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA d;
    const Status looked = Look(w, &d);
    return looked.ok() ? Failure(e, w) : looked;
  }
  *file = win32::NewReadableFile(h);
  return Status::Ok();
}

Status Win32Platform::OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) {
  WinPath w;
  Status s = Parse(path, &w);
  if (!s.ok()) return s;
  // Opened, then emptied: CREATE_ALWAYS would refuse a hidden file.
  HANDLE h = CreateFileW(Native(w).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure(GetLastError(), w);
  if (!SetEndOfFile(h)) {
    s = LastError();
    CloseHandle(h);
    return s;
  }
  *file = win32::NewWritableFile(h);
  return Status::Ok();
}

Status Win32Platform::OpenReplacement(const std::string& path,
                                      std::unique_ptr<WritableFile>* file) {
  WinPath w;
  Status s = Parse(path, &w);
  if (!s.ok()) return s;
  if (w.parts.empty()) return Status::Error(kErrorAccessDenied);
  WIN32_FILE_ATTRIBUTE_DATA d;
  s = Look(w, &d);
  if (s.code() == kErrorFileNotFound) {
    // Nothing to replace: written under its own name, gone again unless closed.
    HANDLE h = CreateFileW(Native(w).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *file = win32::NewReplacementFile(win32::NewWritableFile(h), Native(w), L"");
      return Status::Ok();
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return Failure(GetLastError(), w);
    s = Look(w, &d);
  }
  if (!s.ok()) return s;
  if (d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
    return Status::Error(kErrorAccessDenied);
  // Put in place under the spelling already on disk, as Linux does.
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(Native(w).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    w.parts.back() = Narrow(found.cFileName);
  }
  WinPath folder = w;
  folder.parts.pop_back();
  std::string written;
  std::unique_ptr<WritableFile> inner;
  s = CreateFreshFile(folder.Canonical(), w.parts.back(), &written, &inner);
  if (!s.ok()) return s;
  WinPath temp;
  (void)Parse(written, &temp);
  *file = win32::NewReplacementFile(std::move(inner), Native(temp), Native(w));
  return Status::Ok();
}

Status Win32Platform::DriveOfRoot(const std::string& root, std::wstring* native, bool medium) {
  if (root.size() < 2 || root[1] != ':' || !std::isalpha(static_cast<unsigned char>(root[0])))
    return Status::Error(kErrorInvalidName);
  const int letter = std::toupper(static_cast<unsigned char>(root[0])) - 'A';
  if ((GetLogicalDrives() & (1u << letter)) == 0) return Status::Error(kErrorInvalidDrive);
  *native = {static_cast<wchar_t>('A' + letter), L':', L'\\'};
  if (medium) {
    const QuietErrors quiet;
    if (GetFileAttributesW(native->c_str()) == INVALID_FILE_ATTRIBUTES)
      return Status::Error(kErrorNotReady);
  }
  return Status::Ok();
}

DriveType Win32Platform::DriveTypeOf(const std::string& root) {
  std::wstring native;
  if (!DriveOfRoot(root, &native, false).ok()) return DriveType::NoRootDir;
  const QuietErrors quiet;
  const UINT type = GetDriveTypeW(native.c_str());
  return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::Unknown;
}

Status Win32Platform::GetVolumeInfo(const std::string& root, VolumeInfo* info) {
  std::wstring native;
  Status s = DriveOfRoot(root, &native);
  if (!s.ok()) return s;
  const QuietErrors quiet;
  wchar_t label[MAX_PATH + 1], fileSystem[MAX_PATH + 1];
  DWORD serial = 0, longest = 0, flags = 0;
  if (!GetVolumeInformationW(native.c_str(), label, MAX_PATH + 1, &serial, &longest, &flags,
                             fileSystem, MAX_PATH + 1))
    return LastError();
  info->label = Narrow(label);
  info->fileSystem = Narrow(fileSystem);
  info->serial = serial;
  info->casePreserved = (flags & FILE_CASE_PRESERVED_NAMES) != 0;
  info->caseSensitive = (flags & FILE_CASE_SENSITIVE_SEARCH) != 0;
  return Status::Ok();
}

Status Win32Platform::GetDiskSpace(const std::string& root, uint64_t* freeBytes,
                                   uint64_t* totalBytes) {
  std::wstring native;
  Status s = DriveOfRoot(root, &native);
  if (!s.ok()) return s;
  const QuietErrors quiet;
  ULARGE_INTEGER available, total;
  if (!GetDiskFreeSpaceExW(native.c_str(), &available, &total, nullptr)) return LastError();
  *freeBytes = available.QuadPart;
  *totalBytes = total.QuadPart;
  return Status::Ok();
}

Status Win32Platform::GetNetworkConnection(const std::string& drive, std::string* name) {
  std::wstring native;
  Status s = DriveOfRoot(drive, &native, false);
  if (!s.ok()) return s;
  native.pop_back();  // "X:"
  std::wstring remote(MAX_PATH, L'\0');
  DWORD size = static_cast<DWORD>(remote.size());
  DWORD e = WNetGetConnectionW(native.c_str(), remote.data(), &size);
  if (e == ERROR_MORE_DATA) {
    remote.resize(size);
    e = WNetGetConnectionW(native.c_str(), remote.data(), &size);
  }
  if (e != NO_ERROR) return Status::Error(e);
  *name = Narrow(remote.c_str());
  return Status::Ok();
}

Status Win32Platform::DesktopFolder(std::string* path) {
  wchar_t* folder = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_CREATE, nullptr, &folder);
  if (SUCCEEDED(hr)) *path = Narrow(folder);
  CoTaskMemFree(folder);
  if (FAILED(hr))
    return Status::Error(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr))
                                                                : DWORD(kErrorPathNotFound));
  return Status::Ok();
}

std::string Win32Platform::ProgramFolder() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  std::string folder = Narrow(exe.substr(0, exe.find_last_of(L'\\')));
  if (folder.rfind("\\\\?\\", 0) == 0) folder.erase(0, 4);
  return folder;
}

// Days since 1970-01-01 of a proleptic Gregorian date; month 1..12.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t Win32Platform::LocalTimeToEpoch(const CivilTime& local) {
  // Fields outside their range carry over: the wall-clock time is counted
  // in seconds first, then taken apart again.
  const int64_t months = int64_t(local.year) * 12 + (local.month - 1);
  const int64_t year = FloorDiv(months, 12);
  const int64_t wall = (DaysFromCivil(year, months - year * 12 + 1, 1) + local.day - 1) * 86400 +
                       int64_t(local.hour) * 3600 + int64_t(local.minute) * 60 + local.second;
  int64_t days = FloorDiv(wall, 86400);
  const int64_t secs = wall - days * 86400;
  // Back to a civil date.
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t civilYear = yoe + era * 400 + (month <= 2);
  if (civilYear < 1601 || civilYear > 30827) return wall;
  SYSTEMTIME wallTime{};
  wallTime.wYear = static_cast<WORD>(civilYear);
  wallTime.wMonth = static_cast<WORD>(month);
  wallTime.wDay = static_cast<WORD>(doy - (153 * mp + 2) / 5 + 1);
  wallTime.wHour = static_cast<WORD>(secs / 3600);
  wallTime.wMinute = static_cast<WORD>(secs / 60 % 60);
  wallTime.wSecond = static_cast<WORD>(secs % 60);
  SYSTEMTIME utc;
  FILETIME ft;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &wallTime, &utc) ||
      !SystemTimeToFileTime(&utc, &ft))
    return wall;
  return win32::EpochFromTicks(Ticks(ft));
}

// A bare name is a module built into the program, else a DLL of the
// program's folder or of System32; the current folder, the user's
// destination, is never searched.
Status Win32Platform::LoadModule(const std::string& name, ModuleHandle* module) {
  const BuiltinModule* builtin = nullptr;
  std::string path;
  std::wstring file;
  DWORD flags = 0;
  if (name.find_first_of("\\/:") == std::string::npos) {
    const std::string bare = name.find('.') == std::string::npos ? name + ".DLL" : name;
    builtin = FindBuiltinModule(bare);
    file = Widen(bare);
    flags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  } else {
    WinPath w;
    WIN32_FILE_ATTRIBUTE_DATA d;
    Status s = Parse(name, &w);
    if (!s.ok()) return s;
    if (w.parts.empty()) return Status::Error(kErrorModNotFound);
    // A path names a built-in module only where its file is.
    if (Look(w, &d).ok() && (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      builtin = FindBuiltinModule(w.parts.back());
      path = w.Canonical();
    }
    file = Native(w);
    flags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  }
  if (builtin != nullptr) {
    auto loaded = std::make_unique<LoadedModule>(LoadedModule{*builtin, path});
    *module = loaded.get();
    builtins_.emplace(loaded.get(), std::move(loaded));
    return Status::Ok();
  }
  HMODULE h = LoadLibraryExW(file.c_str(), nullptr, flags);
  if (h == nullptr && GetLastError() == ERROR_INVALID_PARAMETER && path.empty()) {
    // Windows 7 without its loader update knows no search flags: the two
    // folders by hand.
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    for (const std::wstring& folder : {Widen(ProgramFolder()), std::wstring(system, n)}) {
      h = LoadLibraryExW((folder + L"\\" + file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (h != nullptr) break;
    }
  }
  if (h == nullptr) return LastError();
  ++libraries_[h];
  *module = h;
  return Status::Ok();
}

EntryPoint Win32Platform::FindEntryPoint(ModuleHandle module, const std::string& name) {
  if (auto it = builtins_.find(module); it != builtins_.end()) {
    for (const auto& [exportName, entry] : it->second->module.exports)
      if (exportName == name) return entry;
    return nullptr;
  }
  if (!libraries_.count(module)) return nullptr;
  return reinterpret_cast<EntryPoint>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name.c_str())));
}

void Win32Platform::UnloadModule(ModuleHandle module) {
  if (builtins_.erase(module)) return;
  auto it = libraries_.find(module);
  if (it == libraries_.end()) return;
  FreeLibrary(static_cast<HMODULE>(module));
  if (--it->second == 0) libraries_.erase(it);
}

std::string Win32Platform::ModulePath(ModuleHandle module) {
  if (auto it = builtins_.find(module); it != builtins_.end()) {
    const LoadedModule& m = *it->second;
    return m.path.empty() ? ProgramFolder() + "\\" + m.module.name : m.path;
  }
  if (!libraries_.count(module)) return std::string();
  std::wstring file(32768, L'\0');
  file.resize(GetModuleFileNameW(static_cast<HMODULE>(module), file.data(),
                                 static_cast<DWORD>(file.size())));
  return Narrow(file);
}

}  // namespace

std::unique_ptr<Platform> NewWin32Platform() { return std::make_unique<Win32Platform>(); }

}  // namespace morv
