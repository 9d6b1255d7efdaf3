// The system's calls as every part of the Win32 platform makes them:
// <windows.h>, handles, error codes, attribute words, time stamps, and
// drives without medium kept quiet.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace morv::win32 {

constexpr DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline Status LastError() { return Status::Error(GetLastError()); }

// FILETIME ticks (100 ns since 1601), and seconds since 1970.
inline uint64_t Ticks(const FILETIME& ft) {
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
int64_t EpochFromTicks(uint64_t ticks);
uint64_t TicksFromEpoch(int64_t seconds);

// The bits callers know; the system's others (indexing, compression …) go.
inline uint32_t Attributes(DWORD native) {
  const uint32_t a = native & (kMarks | FILE_ATTRIBUTE_DIRECTORY);
  return a == 0 ? kAttrNormal : a;
}

FileInfo InfoOf(const WIN32_FILE_ATTRIBUTE_DATA& d);

// A shell object's failure as the error it carries, else the program's own.
inline Status FromHresult(HRESULT hr) {
  return Status::Error(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr))
                                                              : DWORD(kErrorShellFailure));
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

}  // namespace morv::win32
