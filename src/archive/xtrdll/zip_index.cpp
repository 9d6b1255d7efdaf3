#include "archive/xtrdll/zip_index.h"

#include <algorithm>

#include "archive/entry_text.h"

namespace morv::xtr {

namespace {

using namespace zip;
constexpr size_t kLongestTail = kEndSearchSize;

// Replaces the 32-bit fields that hold 0xFFFFFFFF by their ZIP64 values, in
// the order the extra field stores them.
bool ApplyZip64(const uint8_t* extra, size_t length, ZipEntry* e, bool offsetIsLong) {
  bool unpackedLong = e->unpackedSize == 0xFFFFFFFFu;
  bool packedLong = e->packedSize == 0xFFFFFFFFu;
  if (!unpackedLong && !packedLong && !offsetIsLong) return true;
  for (size_t i = 0; i + 4 <= length;) {
    uint16_t id = Get16(extra + i);
    size_t size = Get16(extra + i + 2);
    const uint8_t* p = extra + i + 4;
    if (i + 4 + size > length) break;
    if (id == 0x0001) {
      size_t need = 8 * (unpackedLong + packedLong + offsetIsLong);
      if (size < need) return false;
      if (unpackedLong) e->unpackedSize = Get64(p), p += 8;
      if (packedLong) e->packedSize = Get64(p), p += 8;
      if (offsetIsLong) e->localOffset = Get64(p);
      return true;
    }
    i += 4 + size;
  }
  return false;
}

}  // namespace

bool ReadFully(ReadableFile& file, void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    size_t got = 0;
    if (!file.Read(out, n, &got).ok() || got == 0) return false;
    out += got;
    n -= got;
  }
  return true;
}

bool ZipIndex::Load(ReadableFile& file, uint64_t size, std::string* error) {
  entries_.clear();
  byName_.clear();
  const char* const kNotArchive = "Ce fichier n'est pas une archive ZIP lisible.";
  const char* const kDamaged = "Le répertoire de l'archive est endommagé.";

  // The end record is the last "PK\5\6" whose comment fits in the file.
  size_t tailSize = size_t(std::min<uint64_t>(size, kLongestTail));
  std::vector<uint8_t> tail(tailSize);
  if (tailSize < kEndSize || !file.Seek(size - tailSize).ok() ||
      !ReadFully(file, tail.data(), tailSize)) {
    *error = kNotArchive;
    return false;
  }
  size_t end = tailSize - kEndSize + 1;
  bool found = false;
  while (end-- > 0) {
    if (Get32(&tail[end]) == kEndSignature && end + kEndSize + Get16(&tail[end + 20]) <= tailSize) {
      found = true;
      break;
    }
  }
  if (!found) {
    *error = kNotArchive;
    return false;
  }
  uint64_t endPos = size - tailSize + end;
  uint64_t count = Get16(&tail[end + 10]);
  uint64_t cdSize = Get32(&tail[end + 12]);
  uint64_t cdOffset = Get32(&tail[end + 16]);
  uint64_t cdEnd = endPos;

  // A ZIP64 end record, when its locator sits right before the end record.
  if (end >= 20 && Get32(&tail[end - 20]) == kZip64LocatorSignature) {
    // Usually right before its locator; else where the locator says.
    uint8_t z64[56];
    uint64_t z64Pos = endPos >= 20 + sizeof z64 ? endPos - 20 - sizeof z64 : 0;
    bool ok = file.Seek(z64Pos).ok() && ReadFully(file, z64, sizeof z64) &&
              Get32(z64) == kZip64EndSignature;
    if (!ok) {
      z64Pos = Get64(&tail[end - 20 + 8]);
      ok = z64Pos + sizeof z64 <= endPos && file.Seek(z64Pos).ok() &&
           ReadFully(file, z64, sizeof z64) && Get32(z64) == kZip64EndSignature;
    }
    if (!ok) {
      *error = kDamaged;
      return false;
    }
    count = Get64(z64 + 32);
    cdSize = Get64(z64 + 40);
    cdOffset = Get64(z64 + 48);
    cdEnd = z64Pos;
  }
  if (cdSize > cdEnd || cdSize / kCentralSize < count) {
    *error = kDamaged;
    return false;
  }
  uint64_t cdStart = cdEnd - cdSize;
  // Like TArchive, trust the computed start; the stored offsets move with it.
  int64_t shift = int64_t(cdStart) - int64_t(cdOffset);

  std::vector<uint8_t> cd(static_cast<size_t>(cdSize));
  if (!file.Seek(cdStart).ok() || !ReadFully(file, cd.data(), cd.size())) {
    *error = kDamaged;
    return false;
  }
  entries_.reserve(size_t(count));
  size_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (pos + kCentralSize > cd.size() || Get32(&cd[pos]) != kCentralSignature) {
      *error = kDamaged;
      return false;
    }
    const uint8_t* h = &cd[pos];
    size_t nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
    if (pos + kCentralSize + nameLength + extraLength + commentLength > cd.size()) {
      *error = kDamaged;
      return false;
    }
    ZipEntry e;
    e.creatorVersion = h[4];
    e.creatorHost = h[5];
    e.flags = Get16(h + 8);
    e.method = Get16(h + 10);
    e.dosTimeDate = Get32(h + 12);
    e.crc = Get32(h + 16);
    e.packedSize = Get32(h + 20);
    e.unpackedSize = Get32(h + 24);
    e.externalAttributes = Get32(h + 38);
    e.centralNameExtra = uint32_t(nameLength + extraLength);
    uint32_t offset32 = Get32(h + 42);
    e.localOffset = offset32;
    std::string_view raw(reinterpret_cast<const char*>(h + kCentralSize), nameLength);
    if (!ApplyZip64(h + kCentralSize + nameLength, extraLength, &e, offset32 == 0xFFFFFFFFu)) {
      *error = kDamaged;
      return false;
    }
    e.localOffset = uint64_t(int64_t(e.localOffset) + shift);
    e.name = ConvertEntryText(raw, e.creatorHost, e.creatorVersion, e.flags);
    std::replace(e.name.begin(), e.name.end(), '/', '\\');
    e.folded = Sys().FoldCase(e.name);
    byName_[e.folded].push_back(uint32_t(entries_.size()));
    entries_.push_back(std::move(e));
    pos += kCentralSize + nameLength + extraLength + commentLength;
  }
  return true;
}

const std::vector<uint32_t>* ZipIndex::Find(const std::string& folded) const {
  auto it = byName_.find(folded);
  return it == byName_.end() ? nullptr : &it->second;
}

}  // namespace morv::xtr
