// Joining the volumes of a spanned set into one temporary archive, so that
// the extraction library sees an ordinary one. Entry data is streamed through
// one fixed buffer; only the central directory is held in memory.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "archive/archive.h"
#include "archive/archive_messages.h"
#include "archive/buffered_reader.h"
#include "archive/zip_format.h"

namespace morv {

namespace {

using namespace zip;

constexpr size_t kCopyBufferSize = 64 * 1024;
// The largest value a 32-bit offset field of the ZIP format can hold.
constexpr uint64_t kLargestOffset = 0xFFFFFFFF;

// ZIP fields are little-endian: the low byte comes first.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Every EArchive thrown here is caught in JoinVolumes, which reports it after cleanup.
[[noreturn]] void Fail(int id, bool display = true) { throw EArchive(id, display); }

// The number in the three characters before the extension ("set001.zip" is
// 1); 0 when they are not digits.
int NumberInName(const std::string& name) {
  // For "A:\\set001.zip", the name starts after the backslash and the digits before the dot are
  // "001", which gives 1. For "ab.zip", fewer than three characters precede the dot, which gives
  // 0.
  const size_t start =
      name.find_last_of("\\:") == std::string::npos ? 0 : name.find_last_of("\\:") + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) dot = name.size();
  if (dot - start < 3) return 0;
  int number = 0;
  for (size_t i = dot - 3; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

std::string WithZipExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("\\:");
  // A dot inside a folder part is not an extension, so "C:\\a.b\\tmp" becomes "C:\\a.b\\tmp.zip".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".zip";
  return name.substr(0, dot) + ".zip";
}

// Offsets of the joined copy have 32 bits; a larger copy would need Zip64.
void CheckOffset(uint64_t offset) {
  // The std::length_error text is appended to kMsgJoinFailed's text by JoinVolumes.
  if (offset > kLargestOffset) throw std::length_error(" (archive jointe de plus de 4 Go)");
}

}  // namespace

std::string TArchive::JoinVolumes() {
  struct Failure {
    int id;
    std::string text;
    bool display;
  };
  // The failure is only recorded inside the catch blocks. The files are closed and EndBusy runs
  // before Report, which may show a message.
  std::optional<Failure> failure;
  std::string joined;
  std::unique_ptr<WritableFile> out;
  bool busy = false;
  try {
    StartBusy();
    busy = true;
    std::string folder = TempDir.empty() ? sys_.TempFolder() : TempDir;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    std::string temp;
    if (!sys_.CreateFreshFile(folder, "zip", &temp, nullptr).ok()) Fail(kMsgJoinedNotNamed);
    // Renaming claims the ".zip" name without overwriting another file, and
    // leaves no ".tmp" behind.
    if (!sys_.RenameFile(temp, WithZipExtension(temp), false).ok()) {
      (void)sys_.RemoveFile(temp);
      Fail(kMsgJoinedNotNamed);
    }
    joined = WithZipExtension(temp);
    if (!sys_.OpenForWrite(joined, &out).ok()) Fail(kMsgJoinedNotCreated);
    const std::optional<int64_t> date = CopyVolumes(*out);
    const Status closed = out->Close();
    out.reset();
    // A failing close counts as a failed write of the end record.
    if (!closed.ok()) Fail(kMsgEndNotWritten);
    // The joined copy takes the archive's modification time, when it could be read.
    if (date) (void)sys_.SetModifiedTime(joined, *date);
  } catch (const EArchive& e) {
    failure = Failure{e.id(), e.what(), e.display()};
  } catch (const std::exception& e) {
    failure = Failure{kMsgJoinFailed, MessageText(kMsgJoinFailed) + e.what(), true};
  } catch (...) {
    failure = Failure{kMsgJoinFailed, MessageText(kMsgJoinFailed), true};
  }
  out.reset();
  // CopyVolumes leaves the last fetched volume open in file_, and it is closed here.
  file_.reset();
  if (busy) EndBusy();
  if (!failure) return joined;
  // A partial joined copy is removed before the failure is reported.
  if (!joined.empty()) (void)sys_.RemoveFile(joined);
  Report(failure->id, failure->text, failure->display);
  return "";
}

void TArchive::OpenLastVolume() {
  for (;;) {
    file_.reset();
    const DriveType type = sys_.DriveTypeOf(driveRoot_);
    // Fixed and remote drives are read in place. Any other drive type prompts for the disk first.
    const bool fixed = type == DriveType::Fixed || type == DriveType::Remote;
    if (!fixed) {
      currentVolume_ = -1;
      PromptForVolume();
    }
    try {
      LocateEndRecord();
      // The end record's own disk number is the last volume's index and becomes the current
      // volume.
      lastVolumeNumber_ = currentVolume_ = end_.thisDisk;
      return;
    } catch (const EArchive& e) {
      const bool noEndRecord = e.id() == kMsgNoEndRecord || e.id() == kMsgNoEndFirstVolume ||
                               e.id() == kMsgNoEndLaterVolume || e.id() == kMsgNoEndSpannedSet;
      // On a fixed drive, a missing end record is final. A name numbered 001 is reported as the
      // first volume, anything else as a later one.
      if (fixed && noEndRecord)
        Fail(NumberInName(zipFileName_) == 1 ? kMsgNoEndFirstVolume : kMsgNoEndLaterVolume);
      // On a removable drive, an unopenable file or a missing end record loops back to the prompt.
      // Every other error is rethrown.
      if (fixed || (!noEndRecord && e.id() != kMsgCannotOpen)) throw;
      // Another disk is in the drive: ask again.
      if (e.id() == kMsgCannotOpen) ShowComponentMessage(kMsgCannotOpen);
    }
  }
}

// Continues into following volumes until n bytes are read. Returns false once the last volume is
// exhausted first.
bool TArchive::ReadSpanning(void* out, size_t n) {
  auto* p = static_cast<uint8_t*>(out);
  size_t done = file_->Read(p, n);
  while (done < n) {
    if (currentVolume_ >= lastVolumeNumber_) return false;
    FetchVolume(currentVolume_ + 1);
    done += file_->Read(p + done, n - done);
  }
  return true;
}

std::optional<int64_t> TArchive::CopyVolumes(WritableFile& out) {
  OpenLastVolume();
  std::optional<int64_t> date;
  FileInfo info;
  if (sys_.GetFileInfo(zipFileName_, &info).ok()) date = info.modified;

  // The end record again, with the archive comment as stored.
  const uint64_t recordAndComment = kEndSize + end_.commentLength;
  std::vector<uint8_t> endRecord(recordAndComment);
  // archiveEnd_ is where the end record and its comment finish, so the pair is read back from
  // there.
  if (archiveEnd_ < recordAndComment || !file_->Seek(archiveEnd_ - recordAndComment) ||
      file_->Read(endRecord.data(), endRecord.size()) < endRecord.size() ||
      Get32(endRecord.data()) != kEndSignature)
    Fail(kMsgArchiveCommentShort);

  // When the directory is on the same volume, it ends where the end record starts. For example,
  // end 10000, comment 10, record 22 and directory 500 give a start of 9468.
  int64_t start = static_cast<int64_t>(archiveEnd_ - recordAndComment) - end_.centralSize;
  if (end_.centralDisk != end_.thisDisk) {
    FetchVolume(end_.centralDisk);
    start = end_.centralOffset;
  }
  if (start < 0 || !file_->Seek(static_cast<uint64_t>(start))) Fail(kMsgCentralHeaderShort);

  // The central records as stored, one after the other.
  struct Record {
    size_t at = 0;  // in central
    uint32_t newOffset = 0;
    bool copied = false;
  };
  std::vector<uint8_t> central;
  std::vector<Record> records;
  records.reserve(end_.totalEntries);
  // Directory records can cross volume boundaries. Each one is appended to central together with
  // its name, extra field and comment.
  for (int i = 0; i < end_.totalEntries; ++i) {
    const size_t at = central.size();
    central.resize(at + kCentralSize);
    if (!ReadSpanning(central.data() + at, kCentralSize)) Fail(kMsgCentralHeaderShort);
    const uint8_t* h = central.data() + at;
    if (Get32(h) != kCentralSignature) Fail(kMsgCentralSignature);
    const size_t name = Get16(h + 28), extra = Get16(h + 30), comment = Get16(h + 32);
    // This resize may move the buffer, so h is not used afterwards and p is taken afresh.
    central.resize(at + kCentralSize + name + extra + comment);
    uint8_t* p = central.data() + at + kCentralSize;
    if (!ReadSpanning(p, name)) Fail(kMsgCentralNameShort);
    if (!ReadSpanning(p + name, extra)) Fail(kMsgCentralExtraShort);
    if (!ReadSpanning(p + name + extra, comment)) Fail(kMsgCommentShort);
    records.push_back({at});
  }
  auto nameOf = [&](size_t i) {
    const uint8_t* h = central.data() + records[i].at;
    return std::string_view(reinterpret_cast<const char*>(h + kCentralSize), Get16(h + 28));
  };
  // Local entries usually come in directory order; the index serves the rest.
  struct Slot {
    std::vector<size_t> records;
    size_t next = 0;
  };
  // The keys point into central, which no longer grows after this point. Duplicate names keep
  // their records in directory order.
  std::unordered_map<std::string_view, Slot> byName;
  for (size_t i = 0; i < records.size(); ++i) byName[nameOf(i)].records.push_back(i);

  FetchVolume(0);
  uint8_t marker[4];
  // The first volume must begin with the span marker, which is not copied into the joined archive.
  if (file_->Read(marker, sizeof marker) < sizeof marker || Get32(marker) != kSpanMarker)
    Fail(kMsgNoSpanMarker);

  uint64_t written = 0;
  auto write = [&](const void* data, size_t n, int failure) {
    if (!out.Append(data, n).ok()) Fail(failure);
    written += n;
  };
  std::vector<uint8_t> header;
  std::vector<uint8_t> buffer(kCopyBufferSize);
  // Exactly one local entry is read per directory record. The k-th entry is expected to match the
  // k-th record.
  for (size_t k = 0; k < records.size(); ++k) {
    header.resize(kLocalSize);
    if (!ReadSpanning(header.data(), kLocalSize)) Fail(kMsgLocalHeaderShort);
    if (Get32(header.data()) != kLocalSignature) Fail(kMsgLocalSignature);
    const uint16_t flags = Get16(header.data() + 6);
    uint32_t packed = Get32(header.data() + 18);
    const size_t name = Get16(header.data() + 26), extra = Get16(header.data() + 28);
    header.resize(kLocalSize + name + extra);
    if (!ReadSpanning(header.data() + kLocalSize, name)) Fail(kMsgLocalNameShort);
    if (!ReadSpanning(header.data() + kLocalSize + name, extra)) Fail(kMsgLocalExtraShort);

    const std::string_view stored(reinterpret_cast<const char*>(header.data() + kLocalSize), name);
    size_t i = k;
    // When the names differ, or record k was already taken through the index, the first uncopied
    // record with the stored name is used instead.
    if (records[k].copied || nameOf(k) != stored) {
      auto it = byName.find(stored);
      if (it == byName.end()) Fail(kMsgLocalNameUnknown);
      Slot& slot = it->second;
      while (slot.next < slot.records.size() && records[slot.records[slot.next]].copied)
        ++slot.next;
      if (slot.next == slot.records.size()) Fail(kMsgLocalNameUnknown);
      i = slot.records[slot.next];
    }
    records[i].copied = true;
    const uint8_t* c = central.data() + records[i].at;
    if (OnMessage) {
      // Byte 5 of the record holds the creating host, byte 4 its version, and offset 8 the flags.
      std::string shown = ConvertEntryText(sys_, stored, c[5], c[4], Get16(c + 8), CodePage);
      std::replace(shown.begin(), shown.end(), '/', '\\');
      OnMessage(*this, 0, "Copying: " + shown);
    }

    CheckOffset(written);
    // Each entry's new local offset is its position in the joined copy, checked against 32 bits
    // first.
    records[i].newOffset = static_cast<uint32_t>(written);
    write(header.data(), header.size(), kMsgLocalHeaderNotWritten);
    // A zero compressed size in the local header is replaced by the one at offset 20 of the
    // directory record.
    if (packed == 0) packed = Get32(c + 20);
    for (uint64_t left = packed; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
      if (!ReadSpanning(buffer.data(), n)) Fail(kMsgDataShort);
      write(buffer.data(), n, kMsgDataShort);
      left -= n;
    }
    if (flags & 8) {
      // The descriptor's signature is optional; without it the record is 12 bytes.
      uint8_t descriptor[16];
      if (!ReadSpanning(descriptor, 4)) Fail(kMsgDescriptorShort);
      // The span marker has the same value as the descriptor signature. With it the descriptor is
      // 16 bytes; otherwise the first four bytes were the CRC and it is 12.
      const size_t size = Get32(descriptor) == kSpanMarker ? 16 : 12;
      if (!ReadSpanning(descriptor + 4, size - 4)) Fail(kMsgDescriptorShort);
      write(descriptor, size, kMsgDescriptorShort);
    }
  }

  CheckOffset(written);
  const uint64_t centralStart = written;
  for (const Record& r : records) {
    uint8_t* h = central.data() + r.at;
    // In one file, every entry starts on disk 0, and offset 42 receives the entry's new local
    // header offset.
    Put16(h + 34, 0);
    Put32(h + 42, r.newOffset);
    write(h, kCentralSize + Get16(h + 28) + Get16(h + 30) + Get16(h + 32), kMsgCentralNotWritten);
  }
  CheckOffset(written);
  uint8_t* e = endRecord.data();
  // Both disk numbers become 0, the two counts the record total, followed by the new directory's
  // size and start.
  Put16(e + 4, 0);
  Put16(e + 6, 0);
  Put16(e + 8, static_cast<uint16_t>(records.size()));
  Put16(e + 10, static_cast<uint16_t>(records.size()));
  Put32(e + 12, static_cast<uint32_t>(written - centralStart));
  Put32(e + 16, static_cast<uint32_t>(centralStart));
  write(e, kEndSize, kMsgEndNotWritten);
  // The archive comment is copied as stored after the rewritten end record.
  write(e + kEndSize, end_.commentLength, kMsgArchiveCommentShort);
  return date;
}

}  // namespace morv
