// The host's system calls as every part of the POSIX platform makes them:
// errno told as a Windows code, opens retried, whole writes, a file's data
// copied, and host paths put together and taken apart.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace morv::posix {

// The Windows code for an errno value; inPath makes ENOENT mean that a
// folder on the way is missing (3) rather than the name itself (2).
Status FromErrno(int error, bool inPath = false);
Status WriteAll(int fd, const void* data, size_t n);
// Copies total bytes (up to the end when total is 0) from in to out: a reflink when
// the file system shares blocks, else the kernel's copy, else a plain
// read/write with a buffer of bufferSize; onSlice runs after every slice.
// clone: try FICLONE first; set false when the file system cannot clone.
Status CopyData(int in, int out, uint64_t total, uint64_t slice, size_t bufferSize,
                const std::function<void(uint64_t, uint64_t)>& onSlice, bool* clone);

// An environment variable, empty when unset.
std::string Env(const char* name);
// The resolved path, empty when it cannot be resolved.
std::string RealPath(const std::string& path);
bool IsHostFolder(const std::string& host);
// A time stamp within a clock tick of now: a change in the same tick would
// keep it, so what was read then is not to be trusted for long.
bool RecentlyChanged(const timespec& t);

inline int RetryOpen(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

inline bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

inline std::string JoinHost(const std::string& a, const std::string& b) {
  if (a.empty() || a.back() == '/') return a + b;
  return a + "/" + b;
}

inline std::string ParentHost(const std::string& host) {
  auto slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

inline std::string BaseHost(const std::string& host) {
  return host.substr(host.find_last_of('/') + 1);
}

// A folder held open, so that looking at its time stamp again walks no path.
// A folder removed meanwhile is opened afresh by its name.
class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() { Release(); }
  bool Stat(const std::string& path, struct stat* st);

 private:
  void Release();
  int fd_ = -1;
  std::string path_;
};

}  // namespace morv::posix
