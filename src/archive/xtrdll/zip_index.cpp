/*
 * Reads a ZIP archive's central directory into a list of entries with converted, case-folded
 * names, hashed by folded name for plain lookups. Load finds the end record in the file's tail,
 * locates the directory from it, then decodes each central header in turn. It keeps the end
 * record's bytes so that StillMatches can later tell whether a cached index still fits the file.
 * Find tries the folded-name table first; on the first miss it builds a second table of names read
 * under the other code-page modes.
 */
#include "archive/xtrdll/zip_index.h"

#include <algorithm>

namespace morv::xtr {

namespace {

using namespace zip;

std::string WithBackslashes(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace

// Loops because a read may return fewer bytes than asked for; a zero-byte read is taken as the end
// of the file.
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

bool ZipIndex::Load(Platform& sys, ReadableFile& file, uint64_t size, std::string* error) {
  entries_.clear();
  byName_.clear();
  byOtherReading_.clear();
  otherReadingsMade_ = false;
  const char* const kNotArchive = "Ce fichier n'est pas une archive ZIP lisible.";
  const char* const kDamaged = "Le répertoire de l'archive est endommagé.";

  // The tail holds the end record plus at most the largest comment, or the whole file when the
  // file is shorter.
  const size_t tailSize = size_t(std::min<uint64_t>(size, kEndSearchSize));
  std::vector<uint8_t> tail(tailSize);
  if (!file.Seek(size - tailSize).ok() || !ReadFully(file, tail.data(), tailSize)) {
    *error = kNotArchive;
    return false;
  }
  const int64_t found = FindEndRecord(tail.data(), tailSize);
  if (found < 0) {
    *error = kNotArchive;
    return false;
  }
  endPos_ = size - tailSize + uint64_t(found);
  // Keeps everything from the record to the end of the file, the comment and any trailing bytes
  // included.
  endBytes_.assign(tail.begin() + found, tail.end());
  const EndRecord end = DecodeEndRecord(&tail[size_t(found)]);
  const Directory d = LocateDirectory(end, endPos_, ArchiveEnd(endPos_, size, end.commentLength),
                                      [&](uint64_t at, uint8_t* out, size_t n) {
                                        return file.Seek(at).ok() && ReadFully(file, out, n);
                                      });
  // Like TArchive, trust the computed start; the stored offsets move with it.
  int64_t shift = 0;
  // The shift is how far the computed directory start lies from the stored offset. For example,
  // with 100 bytes in front, a computed start of 1100 and a stored offset of 1000 give a shift of
  // 100, which is added to each local offset.
  if (!d.start || *d.start > size || !Shift(*d.start, d.centralOffset, &shift)) {
    *error = kDamaged;
    return false;
  }
  // The headers are read from the start on, as far as the file goes, as
  // TArchive walks them.
  const uint64_t span = size - *d.start;
  // Each header takes at least kCentralSize bytes, so an entry count the remaining bytes cannot
  // hold is rejected before the read and the reserve.
  if (span / kCentralSize < d.entries) {
    *error = kDamaged;
    return false;
  }
  std::vector<uint8_t> cd(static_cast<size_t>(span));
  if (!file.Seek(*d.start).ok() || !ReadFully(file, cd.data(), cd.size())) {
    *error = kDamaged;
    return false;
  }
  entries_.reserve(size_t(d.entries));
  size_t pos = 0;
  for (uint64_t i = 0; i < d.entries; ++i) {
    if (cd.size() - pos < kCentralSize || Get32(&cd[pos]) != kCentralSignature) {
      *error = kDamaged;
      return false;
    }
    const uint8_t* h = &cd[pos];
    const CentralHeader c = DecodeCentralHeader(h);
    const size_t variable = size_t{c.nameLength} + c.extraLength + c.commentLength;
    // The name, extra field and comment must all lie inside the bytes read.
    if (cd.size() - pos - kCentralSize < variable) {
      *error = kDamaged;
      return false;
    }
    ZipEntry e;
    e.creatorVersion = c.creatorVersion;
    e.creatorHost = c.creatorHost;
    e.flags = c.flags;
    e.method = c.method;
    e.dosTimeDate = c.modTimeDate;
    e.crc = c.crc;
    e.externalAttributes = c.externalAttributes;
    e.centralNameExtra = uint32_t{c.nameLength} + c.extraLength;
    EntryValues values;
    // A bad ZIP64 field or an uncorrectable offset marks the entry damaged but does not stop the
    // load.
    e.damaged = !DecodeEntryValues(c, h + kCentralSize + c.nameLength, c.extraLength, &values) ||
                !Shifted(values.localOffset, shift, &e.localOffset);
    e.packedSize = values.packedSize;
    e.unpackedSize = values.unpackedSize;
    e.raw.assign(reinterpret_cast<const char*>(h + kCentralSize), c.nameLength);
    e.name =
        WithBackslashes(ConvertEntryText(sys, e.raw, e.creatorHost, e.creatorVersion, e.flags));
    e.folded = sys.FoldCase(e.name);
    byName_[e.folded].push_back(uint32_t(entries_.size()));
    entries_.push_back(std::move(e));
    pos += kCentralSize + variable;
  }
  return true;
}

bool ZipIndex::StillMatches(ReadableFile& file, uint64_t size) const {
  std::string now(endBytes_.size(), '\0');
  return size == endPos_ + endBytes_.size() && file.Seek(endPos_).ok() &&
         ReadFully(file, now.data(), now.size()) && now == endBytes_;
}

std::vector<uint32_t> ZipIndex::Find(Platform& sys, std::string_view spec) const {
  if (auto it = byName_.find(sys.FoldCase(std::string(spec))); it != byName_.end())
    return it->second;
  if (!otherReadingsMade_) {
    otherReadingsMade_ = true;
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      const ZipEntry& e = entries_[i];
      for (CodePageMode mode : {CodePageMode::Oem, CodePageMode::None}) {
        std::string name = WithBackslashes(
            ConvertEntryText(sys, e.raw, e.creatorHost, e.creatorVersion, e.flags, mode));
        // Only readings that differ from the primary name are indexed. These keys are not
        // case-folded, so this fallback matches exactly.
        if (name != e.name) byOtherReading_[std::move(name)].push_back(i);
      }
    }
  }
  auto it = byOtherReading_.find(std::string(spec));
  return it == byOtherReading_.end() ? std::vector<uint32_t>{} : it->second;
}

}  // namespace morv::xtr
