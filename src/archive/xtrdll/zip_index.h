// The central directory of one archive, as the extraction library needs it:
// converted names, a hash of folded names for plain lookups, and what it
// takes to find and check each entry's data. It reads the directory exactly
// as TArchive does, so that every name the component lists is found here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/entry_text.h"
#include "archive/zip_format.h"
#include "platform/platform.h"

namespace morv::xtr {

struct ZipEntry {
  std::string name;    // converted like TArchive's EntryName, "\" separators
  std::string folded;  // name under the platform's FoldCase
  std::string raw;     // as stored
  uint8_t creatorVersion = 0;
  uint8_t creatorHost = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dosTimeDate = 0;  // time in the low word, date in the high word
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  uint64_t localOffset = 0;  // corrected for data in front of the archive
  uint32_t externalAttributes = 0;
  uint32_t centralNameExtra = 0;  // name and extra field lengths in the directory
  // Its ZIP64 values are missing, or its offset cannot be corrected.
  bool damaged = false;
};

class ZipIndex {
 public:
  // Reads the directory of file (size bytes), names converted and folded by
  // sys. On failure returns false with a French message in *error.
  bool Load(Platform& sys, ReadableFile& file, uint64_t size, std::string* error);
  // True when file (size bytes) still ends with the bytes this index was
  // read from: the end record and everything after it.
  bool StillMatches(ReadableFile& file, uint64_t size) const;

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // Indexes of the entries named spec (case ignored), in directory order;
  // else of those the component lists under spec when its CodePage reads
  // names as OEM text or keeps their bytes.
  std::vector<uint32_t> Find(Platform& sys, std::string_view spec) const;

 private:
  std::vector<ZipEntry> entries_;
  std::unordered_map<std::string, std::vector<uint32_t>> byName_;
  // Names under the other CodePage readings, made on the first miss.
  mutable std::unordered_map<std::string, std::vector<uint32_t>> byOtherReading_;
  mutable bool otherReadingsMade_ = false;
  uint64_t endPos_ = 0;
  std::string endBytes_;
};

// Reads exactly n bytes at the current position; false on a short read.
bool ReadFully(ReadableFile& file, void* buffer, size_t n);

using zip::Get16;
using zip::Get32;
using zip::Get64;

}  // namespace morv::xtr
