/*
 * Builds the wide paths the system takes and turns not-found failures into the codes callers
 * expect. Parse and Failure share a process-wide mask of mapped drive letters and refresh it only
 * when a letter seems missing.
 */
#include "platform/win32/paths.h"

namespace morv::win32 {

namespace {

// Longer paths need the "\\?\" form; CreateDirectoryW's limit is the lowest.
constexpr size_t kShortPathLimit = MAX_PATH - 12;

}  // namespace

std::wstring Native(const WinPath& w) {
  std::wstring n = Widen(w.Canonical());
  // "C:\a" stays as it is. A long drive path gets "\\?\" in front, and a long "\\server\share\…"
  // becomes "\\?\UNC\server\share\…".
  if (n.size() >= kShortPathLimit) {
    if (w.drive != 0)
      n.insert(0, L"\\\\?\\");
    else
      n.replace(0, 2, L"\\\\?\\UNC\\");
  }
  return n;
}

std::string PlainPath(std::wstring_view path) {
  // "\\?\C:\x" has ':' at index 5 and becomes "C:\x". The UNC form has 'N' there and keeps its
  // prefix.
  if (path.starts_with(L"\\\\?\\") && path.size() > 6 && path[5] == L':') path.remove_prefix(4);
  return Narrow(path);
}

Status Paths::Parse(const std::string& path, WinPath* out) {
  Status s = ParseWinPath(path, folders_, mapped_, true, out);
  // Only a drive-letter failure asks the system again, so a letter mapped since the last refresh
  // passes on the retry.
  if (s.code() != kErrorInvalidDrive) return s;
  mapped_ = GetLogicalDrives();
  return ParseWinPath(path, folders_, mapped_, true, out);
}

Status Paths::Failure(DWORD error, const WinPath& w) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    // A letter whose root cannot be reached is no longer mapped, or has no
    // medium, as on Linux a drive whose link dangles; a share is away.
    WinPath root;
    root.drive = w.drive;
    root.share = w.share;
    if (GetFileAttributesW(Native(root).c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (w.drive == 0) return Status::Error(kErrorBadNetPath);
      mapped_ = GetLogicalDrives();
      // Letter 'D' is bit 3. A letter that is still mapped but whose root cannot be reached is
      // taken as a drive with no medium.
      const bool mapped = (mapped_ & (1u << (w.drive - 'A'))) != 0;
      return Status::Error(mapped ? kErrorNotReady : kErrorInvalidDrive);
    }
  }
  // Only longer paths are checked here, because the parent of a single part is the root, which was
  // checked above.
  if (error == ERROR_FILE_NOT_FOUND && w.parts.size() > 1) {
    WinPath parent = w;
    parent.parts.pop_back();
    const DWORD a = GetFileAttributesW(Native(parent).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return Status::Error(kErrorPathNotFound);
  }
  return Status::Error(error);
}

Status Paths::Look(const WinPath& w, WIN32_FILE_ATTRIBUTE_DATA* data) {
  const QuietErrors quiet;
  if (!GetFileAttributesExW(Native(w).c_str(), GetFileExInfoStandard, data))
    return Failure(GetLastError(), w);
  if (w.trailingSeparator && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return Status::Error(kErrorInvalidName);
  return Status::Ok();
}

}  // namespace morv::win32
