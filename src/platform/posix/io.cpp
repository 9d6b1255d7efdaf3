/*
 * Turns errno values into the platform's status codes, writes buffers out in full, copies file
 * data and finds the user's desktop folder. CopyData tries the cheapest copy first: a whole-file
 * clone, then in-kernel copy_file_range, then plain read and write through a buffer. It moves data
 * in slices and reports progress after each one. The error paths of all three copy methods go
 * through FromErrno, so callers only ever see platform status codes.
 */
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/posix/posix_internal.h"

namespace morv::posix {

// inPath only decides how ENOENT reads: a missing path or a missing file. Every errno not listed
// here becomes a general failure.
Status FromErrno(int error, bool inPath) {
  switch (error) {
    case 0:
      return Status::Ok();
    case ENOENT:
      return Status::Error(inPath ? kErrorPathNotFound : kErrorFileNotFound);
    case ENOTDIR:
    case ELOOP:
      return Status::Error(kErrorPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
      return Status::Error(kErrorAccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Status::Error(kErrorDiskFull);
    case EMFILE:
    case ENFILE:
      return Status::Error(kErrorTooManyOpenFiles);
    case EEXIST:
      return Status::Error(kErrorAlreadyExists);
    case ENOTEMPTY:
      return Status::Error(kErrorDirNotEmpty);
    case EROFS:
      return Status::Error(kErrorWriteProtect);
    case ENOMEDIUM:
    case ENODEV:
    case ENXIO:
    case ESTALE:
      return Status::Error(kErrorNotReady);
    case ENAMETOOLONG:
      return Status::Error(kErrorFilenameExcedRange);
    case EINVAL:
    case EILSEQ:
      return Status::Error(kErrorInvalidName);
    case EXDEV:
      return Status::Error(kErrorNotSameDevice);
    case EBUSY:
    case ETXTBSY:
      return Status::Error(kErrorSharingViolation);
    case ENOMEM:
      return Status::Error(kErrorNotEnoughMemory);
    case EOPNOTSUPP:
      return Status::Error(kErrorNotSupported);
    default:
      return Status::Error(kErrorGenFailure);
  }
}

// Loops over short writes until all n bytes are out, and retries writes cut off by a signal. With
// n of zero it writes nothing and succeeds.
Status WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return Status::Ok();
}

// total is the size seen at open; zero means empty or unknown, and then the copy runs until a read
// finds the end. Cloning is skipped for an empty total.
Status CopyData(int in, int out, uint64_t total, uint64_t slice, size_t bufferSize,
                const std::function<void(uint64_t, uint64_t)>& onSlice, bool* clone) {
  if (*clone && total > 0) {
    if (ioctl(out, FICLONE, in) == 0) {
      if (onSlice) onSlice(total, total);
      return Status::Ok();
    }
    // Only these two errors mark the file system as unable to clone, so a caller can stop trying.
    // Any other clone error leaves *clone set and still falls through to copying.
    if (errno == EOPNOTSUPP || errno == ENOTTY) *clone = false;
  }
  bool kernel = true;
  std::vector<char> buffer;
  uint64_t done = 0;
  for (;;) {
    uint64_t inSlice = 0;
    bool end = false;
    // Stopping at the size seen at open saves a read that would find the end.
    while (inSlice < slice && !end && (total == 0 || done + inSlice < total)) {
      ssize_t n;
      if (kernel) {
        // Null offsets make the kernel advance both descriptors' own offsets, so the by-hand copy
        // below carries on from the same place.
        n = copy_file_range(in, nullptr, out, nullptr, slice - inSlice, 0);
        // Switching to the manual copy is allowed only before any byte has moved. After that, the
        // same errors are returned instead.
        if (n < 0 && done + inSlice == 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
             errno == EBADF)) {
          kernel = false;  // not between these file systems: copy by hand
          continue;
        }
      } else {
        // The buffer is allocated only when the manual copy is used.
        if (buffer.empty()) buffer.resize(bufferSize);
        n = read(in, buffer.data(), std::min<uint64_t>(bufferSize, slice - inSlice));
        if (n > 0) {
          Status s = WriteAll(out, buffer.data(), static_cast<size_t>(n));
          if (!s.ok()) return s;
        }
      }
      if (n < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno);
      }
      if (n == 0) end = true;
      inSlice += static_cast<uint64_t>(n);
    }
    done += inSlice;
    // max(total, done) keeps the second value at least the first when the size was unknown or the
    // file grew. For example, with total 0 and 4096 bytes copied the call is onSlice(4096, 4096).
    if (inSlice > 0 && onSlice) onSlice(done, std::max(total, done));
    // For example, total 10 MiB with a 4 MiB slice reports at 4, 8 and 10 MiB and then stops
    // without a further read.
    if (end || (total > 0 && done >= total)) return Status::Ok();
  }
}

// Takes the first matching line that yields an absolute path. Lines with other values are skipped
// and the search goes on. A missing file gives an empty result.
std::string XdgDesktopDir(const std::string& userDirsFile, const std::string& home) {
  std::ifstream in(userDirsFile);
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // $HOME is expanded only as a whole first component. For example, "$HOME/Desktop" with home
    // /home/u gives /home/u/Desktop, while "$HOMEX" stays as written and is then skipped as not
    // absolute.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

}  // namespace morv::posix
