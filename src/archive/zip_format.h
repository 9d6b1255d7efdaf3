// The ZIP layout that the component and the extraction library both read:
// record signatures and sizes, and the decoders that say where the central
// directory lies and what each of its headers holds. Both sides go through
// here, so that they agree on every archive, damaged or hostile ones too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace morv::zip {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kSpanMarker = 0x08074b50;  // also opens a data descriptor
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kEndSearchSize = 65535 + kEndSize;  // largest comment + record
constexpr size_t kZip64EndSize = 56;                 // without extensible data
constexpr size_t kZip64LocatorSize = 20;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kNo16 = 0xFFFF;  // "see the ZIP64 record"
constexpr uint32_t kNo32 = 0xFFFFFFFF;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t{Get16(p + 2)} << 16; }
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | uint64_t{Get32(p + 4)} << 32; }

// Offsets read from an archive may be anything: every sum, difference and
// shift of them is checked, false instead of a wrap.
inline bool Add(uint64_t a, uint64_t b, uint64_t* sum) {
  return !__builtin_add_overflow(a, b, sum);
}
inline bool Sub(uint64_t a, uint64_t b, uint64_t* difference) {
  return !__builtin_sub_overflow(a, b, difference);
}
// computed - stored, as the signed shift of every stored offset.
inline bool Shift(uint64_t computed, uint64_t stored, int64_t* shift) {
  return !__builtin_sub_overflow(computed, stored, shift);
}
inline bool Shifted(uint64_t offset, int64_t shift, uint64_t* moved) {
  return !__builtin_add_overflow(offset, shift, moved);
}

// The end of central directory record, as stored.
struct EndRecord {
  uint16_t thisDisk = 0;
  uint16_t centralDisk = 0;
  uint16_t totalEntries = 0;
  uint32_t centralSize = 0;
  uint32_t centralOffset = 0;
  uint16_t commentLength = 0;
};

// r: the record's 22 bytes, signature first.
inline EndRecord DecodeEndRecord(const uint8_t* r) {
  return {Get16(r + 4), Get16(r + 6), Get16(r + 10), Get32(r + 12), Get32(r + 16), Get16(r + 20)};
}

// The end record in the last n bytes of a file: the last "PK\5\6" with room
// for its 22 bytes, whatever its comment length says; -1 when there is none.
inline int64_t FindEndRecord(const uint8_t* tail, size_t n) {
  for (int64_t p = static_cast<int64_t>(n) - static_cast<int64_t>(kEndSize); p >= 0; --p) {
    const uint8_t* r = tail + p;
    if (r[0] == 'P' && r[1] == 'K' && r[2] == 5 && r[3] == 6) return p;
  }
  return -1;
}

// Where the archive ends: the end of the file when the record closes it,
// else the end of the record's comment, which may run past the file.
inline uint64_t ArchiveEnd(uint64_t recordPos, uint64_t fileSize, uint16_t commentLength) {
  return recordPos + kEndSize == fileSize ? fileSize : recordPos + kEndSize + commentLength;
}

// Where the central directory lies and what it holds, from the end record
// and, when they stand before it, the ZIP64 end record and its locator.
struct Directory {
  uint32_t thisDisk = 0;
  uint32_t centralDisk = 0;
  uint64_t entries = 0;
  uint64_t centralSize = 0;
  uint64_t centralOffset = 0;  // as stored
  uint64_t zip64Bytes = 0;     // of the ZIP64 end record and locator; 0 without them
  // The computed start: the directory ends where the records after it
  // begin. Empty when its size reaches past the start of the file.
  std::optional<uint64_t> start;
};

// read(offset, out, n): true when the n bytes at offset were read.
template <class ReadAt>
Directory LocateDirectory(const EndRecord& end, uint64_t recordPos, uint64_t archiveEnd,
                          ReadAt read) {
  Directory d;
  d.thisDisk = end.thisDisk;
  d.centralDisk = end.centralDisk;
  d.entries = end.totalEntries;
  d.centralSize = end.centralSize;
  d.centralOffset = end.centralOffset;
  uint64_t directoryEnd = 0;
  bool known = Sub(archiveEnd, kEndSize + end.commentLength, &directoryEnd);

  // The locator right before the end record, its record usually right
  // before it (where the stored offset says when data precedes the archive
  // and was not counted). Anything else is no ZIP64 archive.
  uint8_t locator[kZip64LocatorSize], record[kZip64EndSize];
  uint64_t locatorPos = 0;
  auto recordAt = [&](uint64_t pos) {
    uint64_t recordEnd = 0;
    return read(pos, record, kZip64EndSize) && Get32(record) == kZip64EndSignature &&
           Get64(record + 4) >= kZip64EndSize - 12 && Add(pos, 12, &recordEnd) &&
           Add(recordEnd, Get64(record + 4), &recordEnd) && recordEnd == locatorPos;
  };
  if (Sub(recordPos, kZip64LocatorSize, &locatorPos) &&
      read(locatorPos, locator, kZip64LocatorSize) && Get32(locator) == kZip64LocatorSignature) {
    const uint64_t stored = Get64(locator + 8);
    std::optional<uint64_t> at;
    if (locatorPos >= kZip64EndSize && recordAt(locatorPos - kZip64EndSize))
      at = locatorPos - kZip64EndSize;
    else if (stored < locatorPos && recordAt(stored))
      at = stored;
    if (at) {
      if (end.thisDisk == kNo16) d.thisDisk = Get32(record + 16);
      if (end.centralDisk == kNo16) d.centralDisk = Get32(record + 20);
      if (end.totalEntries == kNo16) d.entries = Get64(record + 32);
      if (end.centralSize == kNo32) d.centralSize = Get64(record + 40);
      if (end.centralOffset == kNo32) d.centralOffset = Get64(record + 48);
      d.zip64Bytes = recordPos - *at;
      directoryEnd = *at;
      known = true;
    }
  }
  uint64_t start = 0;
  if (known && Sub(directoryEnd, d.centralSize, &start)) d.start = start;
  return d;
}

// A central file header, as stored.
struct CentralHeader {
  uint8_t creatorVersion = 0;
  uint8_t creatorHost = 0;
  uint16_t neededVersion = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t modTimeDate = 0;
  uint32_t crc = 0;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint16_t commentLength = 0;
  uint16_t firstVolume = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localOffset = 0;
};

// h: the header's 46 bytes, signature first.
inline CentralHeader DecodeCentralHeader(const uint8_t* h) {
  return {h[4],          h[5],          Get16(h + 6),  Get16(h + 8),  Get16(h + 10), Get32(h + 12),
          Get32(h + 16), Get32(h + 20), Get32(h + 24), Get16(h + 28), Get16(h + 30), Get16(h + 32),
          Get16(h + 34), Get16(h + 36), Get32(h + 38), Get32(h + 42)};
}

// An entry's sizes, local header offset and disk: the header's, those that
// hold their all-ones marks taken from the 0x0001 extra field, which stores
// just those, in this order.
struct EntryValues {
  uint64_t unpackedSize = 0;
  uint64_t packedSize = 0;
  uint64_t localOffset = 0;
  uint32_t firstVolume = 0;
};

// False when a value is marked but the extra field does not hold it.
inline bool DecodeEntryValues(const CentralHeader& c, const uint8_t* extra, size_t n,
                              EntryValues* v) {
  *v = {c.unpackedSize, c.packedSize, c.localOffset, c.firstVolume};
  const bool unpacked = c.unpackedSize == kNo32, packed = c.packedSize == kNo32,
             offset = c.localOffset == kNo32, volume = c.firstVolume == kNo16;
  if (!unpacked && !packed && !offset && !volume) return true;
  for (size_t i = 0; n - i >= 4;) {
    const size_t size = Get16(extra + i + 2);
    if (n - i - 4 < size) return false;
    const uint8_t* p = extra + i + 4;
    if (Get16(extra + i) == kZip64ExtraId) {
      if (size < 8u * (unpacked + packed + offset) + 4u * volume) return false;
      if (unpacked) v->unpackedSize = Get64(p), p += 8;
      if (packed) v->packedSize = Get64(p), p += 8;
      if (offset) v->localOffset = Get64(p), p += 8;
      if (volume) v->firstVolume = Get32(p);
      return true;
    }
    i += 4 + size;
  }
  return false;
}

}  // namespace morv::zip
