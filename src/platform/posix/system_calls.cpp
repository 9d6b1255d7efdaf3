/*
 * Thin layers over system calls: an errno-to-Windows-code mapping the other calls use, a write
 * loop, and a copy that tries a clone, then the kernel's copy, then plain reads and writes. Also
 * small environment and path helpers, a time-stamp recency test, and HeldFolder, which keeps a
 * folder open so it can be stat'ed again without walking its path.
 */
#include "platform/posix/system_calls.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace morv::posix {

// Each errno not listed falls to kErrorGenFailure; 0 maps to success.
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
    case EIO:
      return Status::Error(kErrorIoDevice);
    case EOPNOTSUPP:
      return Status::Error(kErrorNotSupported);
    default:
      return Status::Error(kErrorGenFailure);
  }
}

Status WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  // write may take fewer bytes than asked, so the loop goes on from where it stopped and retries
  // on EINTR. An n of 0 makes no call at all.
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

Status CopyData(int in, int out, uint64_t total, uint64_t slice, size_t bufferSize,
                const std::function<void(uint64_t, uint64_t)>& onSlice, bool* clone) {
  // Cloning is tried only with a known size, since total 0 means copy to the end. A clone that
  // succeeds reports once, as (total, total). Only EOPNOTSUPP and ENOTTY clear *clone for later
  // calls; any other failure just falls through to copying.
  if (*clone && total > 0) {
    if (ioctl(out, FICLONE, in) == 0) {
      if (onSlice) onSlice(total, total);
      return Status::Ok();
    }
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
        n = copy_file_range(in, nullptr, out, nullptr, slice - inSlice, 0);
        // The fallback to read and write is taken only when the very first kernel copy fails. Once
        // any bytes have moved, an error is returned instead.
        if (n < 0 && done + inSlice == 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
             errno == EBADF)) {
          kernel = false;  // not between these file systems: copy by hand
          continue;
        }
      } else {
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
    // With total 10 MiB and slice 4 MiB, this gives onSlice(4, 10), (8, 10), (10, 10) in MiB. With
    // total 0 the second value is done itself, and max also covers a file that grew past total.
    if (inSlice > 0 && onSlice) onSlice(done, std::max(total, done));
    if (end || (total > 0 && done >= total)) return Status::Ok();
  }
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool IsHostFolder(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RecentlyChanged(const timespec& t) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // With now at 10.050 s and t at 9.990 s, this gives 1000 - 940 = 60 ms, so the result is true. A
  // stamp in the future gives a negative count and also counts as recent.
  int64_t ms = (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
  return ms < 100;
}

bool HeldFolder::Stat(const std::string& path, struct stat* st) {
  // The held descriptor serves only the same path, and only while the folder still has links. A
  // removed folder has st_nlink 0, so it is opened afresh.
  if (fd_ >= 0 && path == path_ && fstat(fd_, st) == 0 && st->st_nlink > 0) return true;
  Release();
  fd_ = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return false;
  path_ = path;
  return fstat(fd_, st) == 0;
}

void HeldFolder::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace morv::posix
