// Windows paths in the wide form the system takes, and the parser every
// call of the Win32 platform starts from.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/win32/system_calls.h"
#include "platform/win_path.h"

namespace morv::win32 {

// The wide form the system takes, "\\?\" first when it is long.
std::wstring Native(const WinPath& w);

// A drive path the system handed back (a module's file) in its
// plain form: the "\\?\" that a long one may keep goes.
std::string PlainPath(std::wstring_view path);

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
