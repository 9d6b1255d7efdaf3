// Hand-made ZIP archives for the cases no tool writes: raw name bytes from a
// given host, cut or corrupted directories. Entries are stored (method 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv::testing {

// One entry for BuildZip. Version is written before host in the central record's two "made by"
// bytes, so host lands in the high byte; tests pass host 3 or 0 for Unix or MS-DOS names.
struct ZipItem {
  std::string name;  // bytes as stored
  std::string data;
  uint8_t host = 3;
  uint8_t version = 20;
  uint16_t flags = 0;
  std::string extra;
  std::string comment;
};

// Leaves flags at 0 and extra empty; callers set these afterwards, as the tests do with flags =
// 0x0800.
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

// Offsets let tests patch fields in place: records[i] + 20 is that central record's compressed
// size (4 signature, 2+2 versions, 2 flags, 2 method, 4 time, 4 CRC), and endRecord + 20 is the
// end record's comment length.
struct BuiltZip {
  std::string bytes;
  std::vector<size_t> records;  // offset of each central record
  size_t endRecord = 0;         // offset of the end record
};

// Little-endian: Put16(s, 0, 0x1234) stores 0x34 then 0x12. The bytes at and at + 1 must already
// exist, since indexing does not grow the string.
inline void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
// Grows s by zero bytes first so Put16 writes the value into the last two places.
inline void Append16(std::string& s, uint16_t v) {
  s.append(2, '\0');
  Put16(s, s.size() - 2, v);
}
inline void Append32(std::string& s, uint32_t v) {
  s.append(4, '\0');
  Put32(s, s.size() - 4, v);
}

inline BuiltZip BuildZip(const std::vector<ZipItem>& items, const std::string& comment = "") {
  BuiltZip z;
  std::vector<uint32_t> offsets;
  for (const auto& it : items) {
    // Taken before the header is written so each central record can point back at its local
    // header.
    offsets.push_back(static_cast<uint32_t>(z.bytes.size()));
    Append32(z.bytes, 0x04034b50);
    Append16(z.bytes, 10);
    Append16(z.bytes, it.flags);
    Append16(z.bytes, 0);
    Append32(z.bytes, 0x5A8B6000);  // 2025-04-11 12:00:00
    Append32(z.bytes, 0);
    Append32(z.bytes, static_cast<uint32_t>(it.data.size()));
    Append32(z.bytes, static_cast<uint32_t>(it.data.size()));
    Append16(z.bytes, static_cast<uint16_t>(it.name.size()));
    // The local extra length is 0, so item.extra appears only in the central record.
    Append16(z.bytes, 0);
    z.bytes += it.name + it.data;
  }
  // The directory follows the last entry's data directly; its size and this offset go into the end
  // record.
  const size_t centralStart = z.bytes.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    z.records.push_back(z.bytes.size());
    Append32(z.bytes, 0x02014b50);
    z.bytes += static_cast<char>(it.version);
    z.bytes += static_cast<char>(it.host);
    Append16(z.bytes, 10);
    Append16(z.bytes, it.flags);
    Append16(z.bytes, 0);
    Append32(z.bytes, 0x5A8B6000);
    Append32(z.bytes, 0);
    Append32(z.bytes, static_cast<uint32_t>(it.data.size()));
    Append32(z.bytes, static_cast<uint32_t>(it.data.size()));
    Append16(z.bytes, static_cast<uint16_t>(it.name.size()));
    Append16(z.bytes, static_cast<uint16_t>(it.extra.size()));
    Append16(z.bytes, static_cast<uint16_t>(it.comment.size()));
    Append16(z.bytes, 0);
    Append16(z.bytes, 0);
    Append32(z.bytes, 0);
    Append32(z.bytes, offsets[i]);
    z.bytes += it.name + it.extra + it.comment;
  }
  z.endRecord = z.bytes.size();
  Append32(z.bytes, 0x06054b50);
  Append16(z.bytes, 0);
  Append16(z.bytes, 0);
  // Disk numbers 0 and equal counts describe a single-volume archive; the casts truncate counts
  // above 65535.
  Append16(z.bytes, static_cast<uint16_t>(items.size()));
  Append16(z.bytes, static_cast<uint16_t>(items.size()));
  Append32(z.bytes, static_cast<uint32_t>(z.endRecord - centralStart));
  Append32(z.bytes, static_cast<uint32_t>(centralStart));
  Append16(z.bytes, static_cast<uint16_t>(comment.size()));
  z.bytes += comment;
  return z;
}

}  // namespace morv::testing
