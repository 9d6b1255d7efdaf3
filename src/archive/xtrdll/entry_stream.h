// Reads one entry's data: traditional PKWARE decryption, then stored or
// deflated data, through fixed buffers whatever the entry's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace morv::xtr {

// The traditional PKWARE stream cipher.
class ZipCrypto {
 public:
  explicit ZipCrypto(std::string_view password);
  void Decrypt(uint8_t* data, size_t n);

 private:
  void Update(uint8_t plain);
  uint32_t keys_[3];
};

// True when password opens the 12-byte encryption header, whose last byte
// must equal check; on success *crypto is ready for the data after it.
bool TryPassword(std::string_view password, const uint8_t header[12], uint8_t check,
                 ZipCrypto* crypto);

class EntryStream {
 public:
  enum class Result { Data, End, Truncated, Corrupt };

  // Reads through buffer (capacity bytes, the caller's), whose bytes [start,
  // filled) were read from in already and open the entry's data (after any
  // encryption header); in stands right after them. packed bytes in all
  // belong to the entry. crypto may be null.
  EntryStream(ReadableFile& in, uint64_t packed, bool deflated, const ZipCrypto* crypto,
              uint8_t* buffer, size_t capacity, size_t start, size_t filled);
  ~EntryStream();
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  // Fills up to capacity bytes of output; Data with *got > 0 until End.
  Result Read(uint8_t* out, size_t capacity, size_t* got);

 private:
  bool Refill();

  struct Inflater;
  ReadableFile& in_;
  uint64_t left_;
  bool deflated_;
  bool done_ = false;
  std::unique_ptr<ZipCrypto> crypto_;
  std::unique_ptr<Inflater> inflater_;
  uint8_t* buffer_;
  size_t capacity_;
  size_t start_, filled_;
  bool shortRead_ = false;
};

}  // namespace morv::xtr
