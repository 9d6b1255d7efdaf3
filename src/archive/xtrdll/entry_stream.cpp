/*
 * Decrypts and decompresses one ZIP entry's data. ZipCrypto keeps the three-key state of the
 * traditional cipher, and each decrypted byte feeds back into the keys. TryPassword tests a
 * password on a throwaway state against the header's check byte, and hands the state over only on
 * a match. EntryStream first uses what the caller already read ahead, then refills the caller's
 * buffer from the file, capped by the entry's packed bytes still unread. It decrypts each fill in
 * place before a plain copy or zlib's raw inflate reads it.
 */
#include "archive/xtrdll/entry_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace morv::xtr {

namespace {

uint32_t CrcByte(uint32_t crc, uint8_t b) {
  static const z_crc_t* table = get_crc_table();
  return table[(crc ^ b) & 0xff] ^ (crc >> 8);
}
}  // namespace

ZipCrypto::ZipCrypto(std::string_view password) : keys_{0x12345678, 0x23456789, 0x34567890} {
  for (char c : password) Update(uint8_t(c));
}

void ZipCrypto::Update(uint8_t plain) {
  keys_[0] = CrcByte(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
  keys_[2] = CrcByte(keys_[2], uint8_t(keys_[1] >> 24));
}

void ZipCrypto::Decrypt(uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t t = (keys_[2] | 2) & 0xffff;
    data[i] ^= uint8_t((t * (t ^ 1)) >> 8);
    // The keys advance on the decrypted byte, so the bytes must pass through in order and exactly
    // once each.
    Update(data[i]);
  }
}

bool TryPassword(std::string_view password, const uint8_t header[12], uint8_t check,
                 ZipCrypto* crypto) {
  // Works on a copy, so a wrong password leaves *crypto as it was.
  ZipCrypto c(password);
  uint8_t plain[12];
  std::memcpy(plain, header, sizeof plain);
  c.Decrypt(plain, sizeof plain);
  if (plain[11] != check) return false;
  *crypto = c;
  return true;
}

struct EntryStream::Inflater {
  z_stream z{};
};

EntryStream::EntryStream(ReadableFile& in, uint64_t packed, bool deflated, const ZipCrypto* crypto,
                         uint8_t* buffer, size_t capacity, size_t start, size_t filled)
    : in_(in), deflated_(deflated), buffer_(buffer), capacity_(capacity), start_(start) {
  // What was read ahead may run past the entry.
  size_t have = size_t(std::min<uint64_t>(filled - start, packed));
  filled_ = start + have;
  left_ = packed - have;
  if (crypto != nullptr) {
    crypto_ = std::make_unique<ZipCrypto>(*crypto);
    crypto_->Decrypt(buffer_ + start_, have);
  }
  if (deflated_) {
    inflater_ = std::make_unique<Inflater>();
    // Negative window bits select raw deflate without a zlib header. On failure inflater_ stays
    // null and every Read answers Corrupt.
    if (inflateInit2(&inflater_->z, -MAX_WBITS) != Z_OK) inflater_.reset();
  }
}

EntryStream::~EntryStream() {
  if (inflater_) inflateEnd(&inflater_->z);
}

bool EntryStream::Refill() {
  // shortRead_ stays set, so once the file runs short every later Read reports Truncated.
  if (left_ == 0 || shortRead_) return false;
  size_t want = size_t(std::min<uint64_t>(left_, capacity_));
  size_t got = 0;
  if (!in_.Read(buffer_, want, &got).ok() || got == 0) {
    shortRead_ = true;
    return false;
  }
  if (crypto_) crypto_->Decrypt(buffer_, got);
  left_ -= got;
  start_ = 0;
  filled_ = got;
  return true;
}

EntryStream::Result EntryStream::Read(uint8_t* out, size_t capacity, size_t* got) {
  *got = 0;
  if (done_) return Result::End;
  if (!deflated_) {
    if (start_ == filled_ && !Refill()) {
      if (shortRead_) return Result::Truncated;
      done_ = true;
      return Result::End;
    }
    size_t n = std::min(capacity, filled_ - start_);
    std::memcpy(out, buffer_ + start_, n);
    start_ += n;
    *got = n;
    return Result::Data;
  }
  if (!inflater_) return Result::Corrupt;
  z_stream& z = inflater_->z;
  z.next_out = out;
  z.avail_out = uInt(capacity);
  while (z.avail_out > 0) {
    if (start_ == filled_ && !Refill()) {
      // Out of input before the end of the deflate stream.
      *got = capacity - z.avail_out;
      if (*got > 0) return Result::Data;
      return Result::Truncated;
    }
    z.next_in = buffer_ + start_;
    z.avail_in = uInt(filled_ - start_);
    // With the rest of the data at hand, Z_FINISH spares zlib its window
    // and the copy into it whenever the output has room for the rest.
    int rc = inflate(&z, left_ == 0 ? Z_FINISH : Z_NO_FLUSH);
    // Moves past whatever inflate consumed; the rest stays in the buffer for the next call.
    start_ = filled_ - z.avail_in;
    if (rc == Z_STREAM_END) {
      done_ = true;
      break;
    }
    // Z_BUF_ERROR only means no progress was possible this time. When input or output is used up,
    // that is expected: the loop refills or returns.
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && (z.avail_in == 0 || z.avail_out == 0)))
      return Result::Corrupt;
  }
  *got = capacity - z.avail_out;
  if (*got == 0 && done_) return Result::End;
  return Result::Data;
}

}  // namespace morv::xtr
