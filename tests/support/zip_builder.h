// Hand-made ZIP archives for the cases no tool writes: raw name bytes from a
// given host, cut or corrupted directories, ZIP64 values in any combination.
// Entries are stored (method 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv::testing {

// Central header values that an item marks with all ones and stores in its
// 0x0001 extra field instead.
enum Zip64Mark : uint8_t {
  // Flag values for ZipItem::zip64. For each set flag, BuildZip writes all ones in the matching
  // central header field, and it writes the value itself into the 0x0001 block in this order:
  // unpacked, packed, offset, volume. For example, kMarkUnpacked | kMarkOffset adds two 8-byte
  // values.
  kMarkUnpacked = 1,
  kMarkPacked = 2,
  kMarkOffset = 4,
  kMarkVolume = 8,
};

struct ZipItem {
  std::string name;  // bytes as stored
  std::string data;
  // Upper byte of "version made by" (written after version at 268); readers use it to decide how
  // name bytes and external attributes are read.
  uint8_t host = 3;
  uint8_t version = 20;
  uint16_t flags = 0;
  std::string extra;
  std::string comment;
  uint8_t zip64 = 0;  // Zip64Mark bits
  uint32_t external = 0;
};

// The ZIP64 end record and locator before the end record, and which of the
// end record's fields say "see there".
struct Zip64End {
  bool present = false;
  bool markCounts = false;
  bool markSize = false;
  bool markOffset = false;
  // A nonzero value replaces the central directory start in the ZIP64 record only, so that record
  // can disagree with the real layout.
  uint64_t offset = 0;  // stored in the ZIP64 record; 0: the true one
};

inline ZipItem Item(std::string name, std::string data = "", uint8_t host = 3, uint8_t version = 20,
                    std::string comment = "") {
  ZipItem item;
  item.name = std::move(name);
  item.data = std::move(data);
  item.host = host;
  item.version = version;
  item.comment = std::move(comment);
  return item;
}

// Offsets are kept so a test can overwrite fields afterwards with Put16/Put32 without parsing the
// archive again.
struct BuiltZip {
  std::string bytes;
  std::vector<size_t> records;  // offset of each central record
  size_t endRecord = 0;         // offset of the end record
};

// Little-endian and in place: bytes at and at+1 must already exist in s.
inline void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
// Grows s by zero bytes first, so the Put call writes inside the string.
inline void Append16(std::string& s, uint16_t v) {
  s.append(2, '\0');
  Put16(s, s.size() - 2, v);
}
inline void Append32(std::string& s, uint32_t v) {
  s.append(4, '\0');
  Put32(s, s.size() - 4, v);
}

// Low half first, which keeps the whole 64-bit value little-endian.
inline void Append64(std::string& s, uint64_t v) {
  Append32(s, static_cast<uint32_t>(v));
  Append32(s, static_cast<uint32_t>(v >> 32));
}

// Bitwise reflected CRC-32: (0 - (crc & 1)) is all ones only when the low bit is set, so the
// polynomial is XORed in only then. Empty data gives ~0xFFFFFFFF = 0.
inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// Layout: every local header with its data, then the central directory, then the optional ZIP64
// record and locator, then the end record.
inline BuiltZip BuildZip(const std::vector<ZipItem>& items, const std::string& comment = "",
                         const Zip64End& zip64 = {}) {
  BuiltZip z;
  std::vector<uint32_t> offsets;
  for (const auto& it : items) {
    // Each local header's offset is reused by its central record at 257 and 282.
    offsets.push_back(static_cast<uint32_t>(z.bytes.size()));
    Append32(z.bytes, 0x04034b50);
    Append16(z.bytes, 10);
    Append16(z.bytes, it.flags);
    // Method 0 (stored), so the packed and unpacked sizes below are the same number.
    Append16(z.bytes, 0);
    Append32(z.bytes, 0x5A8B6000);  // 2025-04-11 12:00:00
    Append32(z.bytes, Crc32(it.data));
    Append32(z.bytes, static_cast<uint32_t>(it.data.size()));
    Append32(z.bytes, static_cast<uint32_t>(it.data.size()));
    Append16(z.bytes, static_cast<uint16_t>(it.name.size()));
    // Local headers carry no extra field, so ZIP64 values appear only in the central directory.
    Append16(z.bytes, 0);
    z.bytes += it.name + it.data;
  }
  const size_t centralStart = z.bytes.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    const auto size = static_cast<uint32_t>(it.data.size());
    std::string values;
    // Real sizes widened to 64 bits. For 3 bytes marked packed, the central field reads 0xFFFFFFFF
    // and the extra holds 3 in 8 bytes.
    if (it.zip64 & kMarkUnpacked) Append64(values, size);
    if (it.zip64 & kMarkPacked) Append64(values, size);
    if (it.zip64 & kMarkOffset) Append64(values, offsets[i]);
    if (it.zip64 & kMarkVolume) Append32(values, 0);
    // Caller-given extra fields come first; the 0x0001 block is appended after them.
    std::string extra = it.extra;
    if (it.zip64 != 0) {
      Append16(extra, 0x0001);
      Append16(extra, static_cast<uint16_t>(values.size()));
      extra += values;
    }
    z.records.push_back(z.bytes.size());
    Append32(z.bytes, 0x02014b50);
    z.bytes += static_cast<char>(it.version);
    z.bytes += static_cast<char>(it.host);
    Append16(z.bytes, 10);
    Append16(z.bytes, it.flags);
    Append16(z.bytes, 0);
    Append32(z.bytes, 0x5A8B6000);
    Append32(z.bytes, Crc32(it.data));
    Append32(z.bytes, it.zip64 & kMarkPacked ? 0xFFFFFFFF : size);
    Append32(z.bytes, it.zip64 & kMarkUnpacked ? 0xFFFFFFFF : size);
    Append16(z.bytes, static_cast<uint16_t>(it.name.size()));
    Append16(z.bytes, static_cast<uint16_t>(extra.size()));
    Append16(z.bytes, static_cast<uint16_t>(it.comment.size()));
    Append16(z.bytes, it.zip64 & kMarkVolume ? 0xFFFF : 0);
    Append16(z.bytes, 0);
    Append32(z.bytes, it.external);
    Append32(z.bytes, it.zip64 & kMarkOffset ? 0xFFFFFFFF : offsets[i]);
    z.bytes += it.name + extra + it.comment;
  }
  const size_t centralSize = z.bytes.size() - centralStart;
  if (zip64.present) {
    const size_t record = z.bytes.size();
    Append32(z.bytes, 0x06064b50);
    // 44 counts the bytes after this size field: 2+2+4+4+8+8+8+8.
    Append64(z.bytes, 44);
    Append16(z.bytes, 45);
    Append16(z.bytes, 45);
    Append32(z.bytes, 0);
    Append32(z.bytes, 0);
    Append64(z.bytes, items.size());
    Append64(z.bytes, items.size());
    Append64(z.bytes, centralSize);
    Append64(z.bytes, zip64.offset != 0 ? zip64.offset : centralStart);
    // Locator: disk 0, the record's offset, and one disk in total.
    Append32(z.bytes, 0x07064b50);
    Append32(z.bytes, 0);
    Append64(z.bytes, record);
    Append32(z.bytes, 1);
  }
  // Taken after the ZIP64 parts, so the locator sits directly before the end record.
  z.endRecord = z.bytes.size();
  // The same value fills both count fields, this disk's and the total.
  const auto count = static_cast<uint16_t>(zip64.markCounts ? 0xFFFF : items.size());
  Append32(z.bytes, 0x06054b50);
  Append16(z.bytes, 0);
  Append16(z.bytes, 0);
  Append16(z.bytes, count);
  Append16(z.bytes, count);
  Append32(z.bytes, zip64.markSize ? 0xFFFFFFFF : static_cast<uint32_t>(centralSize));
  Append32(z.bytes, zip64.markOffset ? 0xFFFFFFFF : static_cast<uint32_t>(centralStart));
  Append16(z.bytes, static_cast<uint16_t>(comment.size()));
  z.bytes += comment;
  return z;
}

}  // namespace morv::testing
