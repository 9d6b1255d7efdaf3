#include "platform/posix/open_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/posix/system_calls.h"

namespace morv::posix {

namespace {

// Reads at a position kept here: a seek costs no system call, each read is
// one pread.
class PosixReadable : public ReadableFile {
 public:
  // st: the file's stat taken when it was opened.
  PosixReadable(int fd, const struct stat& st) : fd_(fd), st_(st) {}
  ~PosixReadable() override { close(fd_); }
  Status Read(void* buffer, size_t n, size_t* got) override {
    ssize_t r;
    do r = pread(fd_, buffer, n, static_cast<off_t>(pos_));
    while (r < 0 && errno == EINTR);
    if (r < 0) {
      *got = 0;
      return FromErrno(errno);
    }
    *got = static_cast<size_t>(r);
    pos_ += *got;
    return Status::Ok();
  }
  Status Seek(uint64_t offset) override {
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
      return Status::Error(kErrorSeek);
    pos_ = offset;
    return Status::Ok();
  }
  Status Size(uint64_t* size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return FromErrno(errno);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }
  // As the open found them: asking again would cost a system call per file.
  Status Stamp(uint64_t* size, int64_t* modified) override {
    *size = static_cast<uint64_t>(st_.st_size);
    *modified = st_.st_mtim.tv_sec;
    return Status::Ok();
  }

 private:
  int fd_;
  struct stat st_;
  uint64_t pos_ = 0;
};

class PosixWritable : public WritableFile {
 public:
  explicit PosixWritable(int fd) : fd_(fd) {}
  ~PosixWritable() override {
    if (fd_ >= 0) close(fd_);
  }
  Status Append(const void* data, size_t n) override {
    if (fd_ < 0) return Status::Error(kErrorInvalidHandle);
    return WriteAll(fd_, data, n);
  }
  Status SetModifiedTime(int64_t secondsSinceEpoch) override {
    if (fd_ < 0) return Status::Error(kErrorInvalidHandle);
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(secondsSinceEpoch), 0}};
    if (futimens(fd_, times) != 0) return FromErrno(errno);
    return Status::Ok();
  }
  Status Close() override {
    if (fd_ < 0) return Status::Error(kErrorInvalidHandle);
    int r = close(fd_);
    fd_ = -1;
    return r == 0 || errno == EINTR ? Status::Ok() : FromErrno(errno);
  }

 private:
  int fd_;
};

// A new version of a file, written at path and, when that is a fresh name
// beside the file it replaces, renamed over it once closed. Destroyed
// unclosed, what was written goes.
class PosixReplacement : public PosixWritable {
 public:
  PosixReplacement(int fd, std::string path, std::string target,
                   std::function<void(const std::string&)> placed)
      : PosixWritable(fd),
        path_(std::move(path)),
        target_(std::move(target)),
        placed_(std::move(placed)) {}
  ~PosixReplacement() override {
    if (path_.empty()) return;
    (void)PosixWritable::Close();
    unlink(path_.c_str());
  }
  Status Close() override {
    if (path_.empty()) return Status::Error(kErrorInvalidHandle);
    Status s = PosixWritable::Close();
    if (s.ok() && !target_.empty() && rename(path_.c_str(), target_.c_str()) != 0)
      s = FromErrno(errno);
    if (!s.ok()) unlink(path_.c_str());
    if (s.ok()) placed_(target_.empty() ? path_ : target_);
    path_.clear();
    return s;
  }

 private:
  std::string path_;
  std::string target_;  // empty: path is the file's own name
  std::function<void(const std::string&)> placed_;
};

}  // namespace

std::unique_ptr<ReadableFile> NewReadableFile(int fd, const struct stat& st) {
  return std::make_unique<PosixReadable>(fd, st);
}

std::unique_ptr<WritableFile> NewWritableFile(int fd) {
  return std::make_unique<PosixWritable>(fd);
}

std::unique_ptr<WritableFile> NewReplacementFile(int fd, std::string path, std::string target,
                                                 std::function<void(const std::string&)> placed) {
  return std::make_unique<PosixReplacement>(fd, std::move(path), std::move(target),
                                            std::move(placed));
}

}  // namespace morv::posix
