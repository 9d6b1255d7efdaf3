// Pieces of the Win32 platform's files that need <windows.h>: handles,
// attribute words, quiet drives, and the paths every call starts from.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/win32/internal.h"
#include "platform/win32/utf16.h"
#include "platform/win_path.h"

namespace morv::win32 {

constexpr DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline Status LastError() { return Status::Error(GetLastError()); }

inline uint64_t Ticks(const FILETIME& ft) {
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The bits callers know; the system's others (indexing, compression …) go.
inline uint32_t Attributes(DWORD native) {
  const uint32_t a = native & (kMarks | FILE_ATTRIBUTE_DIRECTORY);
  return a == 0 ? kAttrNormal : a;
}

FileInfo InfoOf(const WIN32_FILE_ATTRIBUTE_DATA& d);

// The wide form the system takes, "\\?\" first when it is long.
std::wstring Native(const WinPath& w);
// A shell object's failure as the error it carries, else the program's own.
inline Status FromHresult(HRESULT hr) {
  return Status::Error(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr))
                                                              : DWORD(kErrorShellFailure));
}

// A drive path the system handed back (a module's file) in its
// plain form: the "\\?\" that a long one may keep goes.
std::string PlainPath(std::wstring_view path);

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

// Paths as calls take them: parsed against the platform's current folder,
// and the failures of the system's calls on them told as on Linux.
class Paths {
 public:
  CurrentFolders& folders() { return folders_; }
  // Unmapped letters fail with 15 everywhere, as on Linux; device names
  // with 123.
  Status Parse(const std::string& path, WinPath* out);
  // The code of a failed call on w: 15 when its letter is no longer
  // mapped, 21 when the drive has no medium, 3 for a missing folder on the
  // way (Wine says 2 for a name under a file).
  Status Failure(DWORD error, const WinPath& w);
  // Attributes of an existing w, else the failure; a trailing separator
  // after a file's name is refused with 123.
  Status Look(const WinPath& w, WIN32_FILE_ATTRIBUTE_DATA* data);

 private:
  CurrentFolders folders_;
  // The letters last known mapped, in the process (as the system keeps
  // them). Asking the system for every path costs a walk of its device
  // table (some thirty server calls each under Wine, most of the cost of
  // copying a small file): it is asked again when a letter is not among
  // them, or when a call finds no root. A letter unmapped meanwhile is
  // refused by the first call that reaches for it.
  static inline std::atomic<uint32_t> mapped_{0};
};

}  // namespace morv::win32
