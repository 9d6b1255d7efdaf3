// Reads a file through one fixed buffer, so that a walk over many small
// records costs a system call per buffer, not per record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace morv {

class BufferedReader {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

  explicit BufferedReader(std::unique_ptr<ReadableFile> file)
      : file_(std::move(file)), buffer_(kBufferSize) {}

  // Reads up to n bytes; fewer only at the end of the file or on a read
  // error, which the caller treats alike (the record is cut short).
  size_t Read(void* out, size_t n) {
    auto* dst = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n) {
      if (pos_ == end_) {
        // Large reads skip the buffer.
        if (n - done >= buffer_.size()) {
          size_t got = 0;
          if (!file_->Read(dst + done, n - done, &got).ok() || got == 0) break;
          done += got;
          continue;
        }
        if (!Fill()) break;
      }
      const size_t take = std::min(n - done, end_ - pos_);
      std::memcpy(dst + done, buffer_.data() + pos_, take);
      pos_ += take;
      done += take;
    }
    return done;
  }

  bool Seek(uint64_t offset) {
    pos_ = end_ = 0;
    return file_->Seek(offset).ok();
  }

  bool Size(uint64_t* size) { return file_->Size(size).ok(); }

 private:
  bool Fill() {
    size_t got = 0;
    pos_ = end_ = 0;
    if (!file_->Read(buffer_.data(), buffer_.size(), &got).ok()) return false;
    end_ = got;
    return got > 0;
  }

  std::unique_ptr<ReadableFile> file_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

}  // namespace morv
