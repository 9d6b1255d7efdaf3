/*
 * Wraps open Win32 handles as the platform's readable and writable files. It adds a replacement
 * file that writes under one name and, on a successful close, renames over the target. Each object
 * owns its handle or inner file and releases it at the latest when destroyed. A closed writable or
 * replacement answers every later call with kErrorInvalidHandle.
 */
#include "platform/win32/open_files.h"

#include <algorithm>

#include "platform/win32/system_calls.h"

namespace morv::win32 {

namespace {

// One call moves at most this much: the counts are 32-bit.
constexpr size_t kMaxChunk = 1u << 30;

class Readable : public ReadableFile {
 public:
  explicit Readable(HANDLE h) : h_(h) {}
  ~Readable() override { CloseHandle(h_); }
  // One call reads at most kMaxChunk bytes, so a larger request comes back short and the caller
  // reads again. got is 0 on failure.
  Status Read(void* buffer, size_t n, size_t* got) override {
    DWORD done = 0;
    const BOOL ok =
        ReadFile(h_, buffer, static_cast<DWORD>(std::min(n, kMaxChunk)), &done, nullptr);
    *got = ok ? done : 0;
    return ok ? Status::Ok() : LastError();
  }
  // The offset counts from the start of the file.
  Status Seek(uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) ? Status::Ok() : LastError();
  }
  Status Size(uint64_t* size) override {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(h_, &s)) return LastError();
    *size = static_cast<uint64_t>(s.QuadPart);
    return Status::Ok();
  }
  // Size and last-write time come from a single query of the handle. The time is in seconds since
  // 1970, with any fraction of a second dropped.
  Status Stamp(uint64_t* size, int64_t* modified) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h_, &info)) return LastError();
    *size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    *modified = EpochFromTicks((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                               info.ftLastWriteTime.dwLowDateTime);
    return Status::Ok();
  }

 private:
  HANDLE h_;
};

class Writable : public WritableFile {
 public:
  explicit Writable(HANDLE h) : h_(h) {}
  ~Writable() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  // WriteFile may write less than asked, so the loop goes on from where it stopped. A write of
  // zero bytes counts as a full disk, so the loop cannot spin forever.
  Status Append(const void* data, size_t n) override {
    if (h_ == INVALID_HANDLE_VALUE) return Status::Error(kErrorInvalidHandle);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      DWORD done = 0;
      if (!WriteFile(h_, p, static_cast<DWORD>(std::min(n, kMaxChunk)), &done, nullptr)) {
        const DWORD e = GetLastError();
        // The system's disk-full code is reported as kErrorDiskFull, the same error a zero-byte
        // write gives.
        return Status::Error(e == ERROR_HANDLE_DISK_FULL ? DWORD(kErrorDiskFull) : e);
      }
      if (done == 0) return Status::Error(kErrorDiskFull);
      p += done;
      n -= done;
    }
    return Status::Ok();
  }
  Status SetModifiedTime(int64_t secondsSinceEpoch) override {
    if (h_ == INVALID_HANDLE_VALUE) return Status::Error(kErrorInvalidHandle);
    const uint64_t ticks = TicksFromEpoch(secondsSinceEpoch);
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // Only the last-write time is set; creation and access times are left as they are.
    // TicksFromEpoch clamps times before 1601 to 1601.
    return SetFileTime(h_, nullptr, nullptr, &ft) ? Status::Ok() : LastError();
  }
  Status Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return Status::Error(kErrorInvalidHandle);
    const BOOL ok = CloseHandle(h_);
    // The handle is dropped even when CloseHandle fails, so the destructor never closes it a
    // second time.
    h_ = INVALID_HANDLE_VALUE;
    return ok ? Status::Ok() : LastError();
  }

 private:
  HANDLE h_;
};

// A new version of a file, written under another name and put in place
// when closed; destroyed unclosed, it goes.
class Replacement : public WritableFile {
 public:
  Replacement(std::unique_ptr<WritableFile> file, std::wstring written, std::wstring target)
      : file_(std::move(file)), written_(std::move(written)), target_(std::move(target)) {}
  ~Replacement() override {
    // A replacement that was closed has no file_ left, and Close has already settled its file. The
    // inner file is reset before DeleteFileW, so its handle is closed first.
    if (!file_) return;
    file_.reset();
    DeleteFileW(written_.c_str());
  }
  Status Append(const void* data, size_t n) override {
    return file_ ? file_->Append(data, n) : Status::Error(kErrorInvalidHandle);
  }
  Status SetModifiedTime(int64_t secondsSinceEpoch) override {
    return file_ ? file_->SetModifiedTime(secondsSinceEpoch) : Status::Error(kErrorInvalidHandle);
  }
  Status Close() override {
    if (!file_) return Status::Error(kErrorInvalidHandle);
    Status s = file_->Close();
    // From here on the replacement counts as closed whatever happens next. Later calls fail with
    // kErrorInvalidHandle, and the destructor deletes nothing.
    file_.reset();
    if (s.ok() && !target_.empty() &&
        !MoveFileExW(written_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
      s = LastError();
    // A failed close or rename deletes the written file. With an empty target, a successful close
    // leaves it under its own name.
    if (!s.ok()) DeleteFileW(written_.c_str());
    return s;
  }

 private:
  std::unique_ptr<WritableFile> file_;
  std::wstring written_, target_;
};

}  // namespace

std::unique_ptr<ReadableFile> NewReadableFile(void* handle) {
  return std::make_unique<Readable>(static_cast<HANDLE>(handle));
}

std::unique_ptr<WritableFile> NewWritableFile(void* handle) {
  return std::make_unique<Writable>(static_cast<HANDLE>(handle));
}

std::unique_ptr<WritableFile> NewReplacementFile(std::unique_ptr<WritableFile> file,
                                                 std::wstring written, std::wstring target) {
  return std::make_unique<Replacement>(std::move(file), std::move(written), std::move(target));
}

}  // namespace morv::win32
