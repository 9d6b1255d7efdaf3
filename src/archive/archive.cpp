/*
 * Reads a ZIP archive's central directory into TArchive's entry list, following a spanned set
 * across its volumes when needed. SetZipFileName hands over to ReadArchiveDirectory, which resets
 * the listing and runs ReadCentralDirectory. That step has CheckArchiveDrive vet the drive and
 * LocateEndRecord open file_ and find the end record. Each central header is then decoded into an
 * ArchiveEntry, and the extra field of each listed entry is copied into ExtraStore. Problems are
 * thrown, as EArchive through Fail, and caught in ReadArchiveDirectory, which closes file_ and
 * restores the busy cursor before reporting through Report.
 */
#include "archive/archive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "archive/archive_messages.h"
#include "archive/buffered_reader.h"
#include "archive/zip_format.h"

namespace morv {

namespace {

using namespace zip;

// Marks the disk size and free space as unknown; CheckArchiveDrive accepts a local drive only once
// GetDiskSpace has replaced it.
constexpr uint64_t kNoValue = ~uint64_t{0};

// With display false, Report stores the message and passes it to OnMessage but shows no box.
[[noreturn]] void Fail(int id, bool display = true) { throw EArchive(id, display); }

// "C:" for a drive path, "\\server\share" for a network path.
std::string DrivePart(const std::string& path) {
  // "c:\a\b.zip" gives "c:" and "\\srv\share\x.zip" gives "\\srv\share"; a network path without a
  // separator after the server or share comes back whole, and a path with no drive gives "".
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.rfind("\\\\", 0) == 0) {
    const size_t server = path.find('\\', 2);
    if (server == std::string::npos) return path;
    return path.substr(0, path.find('\\', server + 1));
  }
  return "";
}

// The name of volume number (1-based) of a set whose volumes differ by the
// three characters in front of the extension ("set001.zip", "set002.zip").
std::string VolumeFileName(const std::string& name, int number) {
  // "D:\set001.zip" with 2: start is 3 and dot is 9, so from is 6, giving "D:\set" + "002" +
  // ".zip". A stem shorter than three characters is replaced whole ("a.zip" gives "002.zip"), and
  // a name without an extension is numbered at its end.
  const size_t slash = name.find_last_of("\\:");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) dot = name.size();
  const size_t from = dot - std::min<size_t>(3, dot - start);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return name.substr(0, from) + digits + name.substr(dot);
}

// Copies only the fixed header fields; the caller fills in the name, comment, encryption flag and
// extra bytes.
ArchiveEntry EntryOf(const CentralHeader& c) {
  ArchiveEntry e;
  e.CreatorVersion = c.creatorVersion;
  e.CreatorHost = c.creatorHost;
  e.NeededVersion = c.neededVersion;
  e.GeneralFlags = c.flags;
  e.Method = c.method;
  e.ModTimeDate = c.modTimeDate;
  e.Crc = c.crc;
  e.PackedSize = c.packedSize;
  e.UnpackedSize = c.unpackedSize;
  e.NameLength = c.nameLength;
  e.ExtraLength = c.extraLength;
  e.CommentLength = c.commentLength;
  e.FirstVolume = c.firstVolume;
  e.InternalAttributes = c.internalAttributes;
  e.ExternalAttributes = c.externalAttributes;
  e.LocalHeaderOffset = c.localOffset;
  return e;
}

}  // namespace

EArchive::EArchive(int id, bool display)
    : std::runtime_error(MessageText(id)), id_(id), display_(display) {}

// Each copy is followed by a zero byte, so ExtraBytes[ExtraLength] can be read. When the current
// block cannot hold n + 1 more bytes, a new block of at least 64 KiB is started. Earlier blocks
// are kept, so returned pointers stay valid until Clear. The first call always allocates, because
// capacity_ and used_ start at zero.
const uint8_t* TArchive::ExtraStore::Add(const uint8_t* data, size_t n) {
  if (capacity_ - used_ < n + 1) {
    capacity_ = std::max<size_t>(n + 1, 64 * 1024);
    blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(capacity_));
    used_ = 0;
  }
  uint8_t* p = blocks_.back().get() + used_;
  std::memcpy(p, data, n);
  p[n] = 0;
  used_ += n + 1;
  return p;
}

TArchive::TArchive(Platform& sys, UiPort& ui) : sys_(sys), ui_(ui) {}
TArchive::~TArchive() { UnloadUnzipLibrary(); }

int TArchive::EntryCount() const {
  // zipFileName_ is cleared after a failed read, so this reports 0 even while Entries still holds
  // the records read before the failure.
  return zipFileName_.empty() ? 0 : static_cast<int>(entries_.size());
}

void TArchive::SetZipFileName(const std::string& path) {
  zipFileName_ = path;
  try {
    ReadArchiveDirectory();
  } catch (...) {
    // Only an event handler or a missing UI port can get here; the caller
    // never sees a failure.
  }
}

void TArchive::ShowComponentMessage(int n, const std::string& extra) {
  Report(n, MessageText(n) + extra, true);
}

void TArchive::Report(int id, const std::string& text, bool display) {
  lastMessage_ = text;
  lastErrorCode_ = id;
  // The box is skipped when Unattended, but OnMessage is still called, always with code 0.
  if (display && !Unattended) PlainBox(ui_, text);
  if (OnMessage) OnMessage(*this, 0, text);
}

void TArchive::StartBusy() {
  // Calls nest: only the outermost one saves the cursor, and EndBusy restores it when the level
  // returns to zero. An EndBusy without a matching StartBusy is ignored.
  if (busyLevel_ == 0) {
    savedCursor_ = ui_.GetCursor();
    ui_.SetCursor(Cursor::HourGlass);
  }
  ++busyLevel_;
}

void TArchive::EndBusy() {
  if (busyLevel_ > 0 && --busyLevel_ == 0) ui_.SetCursor(savedCursor_);
}

void TArchive::ReadArchiveDirectory() {
  // Resets everything first, so a missing file or a failed read leaves no stale listing behind.
  entries_.clear();
  extras_.Clear();
  skippedFolderEntries_ = 0;
  leadingDataSize_ = 0;
  archiveComment_.clear();
  isMultiVolume_ = false;

  uint32_t attributes = 0;
  // A path that cannot be examined, or that is a folder, gives an empty listing with no message;
  // zipFileName_ is kept.
  if (!sys_.GetAttributes(zipFileName_, &attributes).ok() || (attributes & kAttrDirectory)) {
    if (OnDirUpdate) OnDirUpdate(*this);
    return;
  }

  struct Failure {
    int id;
    std::string text;
    bool display;
  };
  std::optional<Failure> failure;
  // EndBusy runs only if StartBusy returned, because StartBusy calls the UI port and can throw.
  bool busy = false;
  try {
    StartBusy();
    busy = true;
    ReadCentralDirectory();
  } catch (const EArchive& e) {
    // Each exception is turned into a Failure and reported after the cleanup below, so the file is
    // closed and the cursor restored before any box is shown.
    failure = Failure{e.id(), e.what(), e.display()};
  } catch (const std::bad_alloc&) {
    failure = Failure{kMsgOutOfMemory, MessageText(kMsgOutOfMemory), true};
  } catch (const std::exception& e) {
    failure = Failure{kMsgReadFailed, MessageText(kMsgReadFailed) + e.what(), true};
  } catch (...) {
    failure = Failure{kMsgReadFailed, MessageText(kMsgReadFailed), true};
  }
  file_.reset();
  if (busy) EndBusy();
  if (failure) {
    zipFileName_.clear();
    leadingDataSize_ = 0;
    Report(failure->id, failure->text, failure->display);
  }
  if (OnDirUpdate) OnDirUpdate(*this);
}

void TArchive::ReadCentralDirectory() {
  std::string full;
  // When FullPath fails, the name as given is used to find the drive.
  if (!sys_.FullPath(zipFileName_, &full).ok()) full = zipFileName_;
  // For example, "C:\x\set.zip" gives "C:\"; a path without a drive gives "\", which
  // CheckArchiveDrive handles as a network root.
  driveRoot_ = DrivePart(full) + "\\";
  // The argument (DriveRoot) would show only through a table text with a
  // placeholder; the table is empty.
  if (!CheckArchiveDrive()) Fail(kMsgDriveUnusable);

  LocateEndRecord();
  const Directory d =
      LocateDirectory(end_, recordPos_, archiveEnd_, [this](uint64_t at, uint8_t* out, size_t n) {
        return file_->Seek(at) && file_->Read(out, n) == n;
      });
  // No set has more volumes than a disk number of the end record counts.
  if (d.thisDisk > kNo16 || d.centralDisk > kNo16) Fail(kMsgDirectoryUnreadable);
  // thisDisk is the zero-based volume holding the end record, and it is taken as the last volume
  // of the set.
  lastVolumeNumber_ = static_cast<int>(d.thisDisk);
  currentVolume_ = lastVolumeNumber_;
  if (lastVolumeNumber_ > 0) isMultiVolume_ = true;

  // Positions come from the end of the file, so an archive with data
  // prepended is still read when its offsets were not adjusted.
  std::optional<uint64_t> start = d.start;
  uint64_t archiveEnd = archiveEnd_;
  // When the directory starts on an earlier volume, that volume is fetched and its size becomes
  // the end. The stored offset is then used as the start, because the end-based estimate applies
  // only to the volume holding the end record.
  if (d.centralDisk != d.thisDisk) {
    FetchVolume(static_cast<int>(d.centralDisk));
    uint64_t size = 0;
    file_->Size(&size);
    archiveEnd = size;
    start = d.centralOffset;
  }
  // The value is 0 when the file holds nothing but the end records. Otherwise it starts at the
  // archive's end, as an upper bound that the loop lowers to the smallest local header offset.
  leadingDataSize_ = archiveEnd == kEndSize + d.zip64Bytes ? 0 : static_cast<int64_t>(archiveEnd);
  // A start that differs from the stored offset is reported, and reading continues from the found
  // start.
  if (start != d.centralOffset) ShowComponentMessage(kMsgDirectoryMoved);
  if (!start || !file_->Seek(*start)) Fail(kMsgDirectoryUnreadable);

  std::string raw;
  std::vector<uint8_t> extra;
  for (uint64_t sequence = 1; sequence <= d.entries; ++sequence) {
    uint8_t h[kCentralSize];
    // A short read fetches the next volume and reads a whole header again; running out of volumes
    // fails the read.
    while (file_->Read(h, kCentralSize) < kCentralSize) {
      if (currentVolume_ >= lastVolumeNumber_) Fail(kMsgCentralHeaderShort);
      FetchVolume(currentVolume_ + 1);
    }
    if (Get32(h) != kCentralSignature) Fail(kMsgCentralSignature);
    const CentralHeader c = DecodeCentralHeader(h);
    ArchiveEntry entry = EntryOf(c);

    raw.resize(entry.NameLength);
    if (file_->Read(raw.data(), raw.size()) < raw.size()) Fail(kMsgCentralNameShort);
    entry.EntryName = ConvertEntryText(sys_, raw, entry.CreatorHost, entry.CreatorVersion,
                                       entry.GeneralFlags, CodePage);
    // Separators become "\", so the folder test below also sees names stored with "/".
    std::replace(entry.EntryName.begin(), entry.EntryName.end(), '/', '\\');
    entry.IsEncrypted = (entry.GeneralFlags & 1) != 0;

    extra.resize(entry.ExtraLength);
    // The extra field is always read, even for an entry that is then skipped, so that the file
    // position reaches the comment and the next header.
    if (file_->Read(extra.data(), extra.size()) < extra.size()) Fail(kMsgDirectoryUnreadable);

    if (entry.CommentLength > 0) {
      raw.resize(entry.CommentLength);
      if (file_->Read(raw.data(), raw.size()) < raw.size()) Fail(kMsgCommentShort);
      entry.EntryComment = ConvertEntryText(sys_, raw, entry.CreatorHost, entry.CreatorVersion,
                                            entry.GeneralFlags, CodePage);
    }

    // A ZIP64 entry keeps its offset in the extra field.
    EntryValues values;
    // When the extra field holds ZIP64 values, its local offset replaces the 32-bit one in the
    // header.
    const uint64_t localOffset = DecodeEntryValues(c, extra.data(), extra.size(), &values)
                                     ? values.localOffset
                                     : c.localOffset;
    // A name ending in "\" or ":" (for example "docs\") is folder-only. Such entries and empty
    // names are counted as skipped unless UseDirOnlyEntries is set.
    const size_t nameStart = entry.EntryName.find_last_of("\\:");
    const bool folderOnly =
        nameStart != std::string::npos && nameStart + 1 == entry.EntryName.size();
    if (UseDirOnlyEntries || !(folderOnly || entry.EntryName.empty())) {
      // ExtraBytes points into extras_, so it stays valid only until the next directory read
      // clears the store.
      if (!extra.empty()) entry.ExtraBytes = extras_.Add(extra.data(), extra.size());
      entries_.push_back(std::move(entry));
      // The handler receives the entry as stored in entries_. Its sequence number also counts
      // skipped records, so it can exceed the number of listed entries.
      if (OnNewName) OnNewName(*this, static_cast<int>(sequence), entries_.back());
    } else {
      ++skippedFolderEntries_;
    }
    // Skipped entries lower the leading data size too; the smallest local offset marks where the
    // archive's own data begins.
    if (localOffset < static_cast<uint64_t>(leadingDataSize_))
      leadingDataSize_ = static_cast<int64_t>(localOffset);
  }
  int64_t shift = 0;
  // The difference Shift computes between the found start and the stored offset is added; a false
  // return fails the read.
  if (!Shift(*start, d.centralOffset, &shift)) Fail(kMsgDirectoryUnreadable);
  leadingDataSize_ += shift;
}

// Leaves file_ open and positioned for ReadCentralDirectory; ReadArchiveDirectory closes it.
void TArchive::LocateEndRecord() {
  archiveComment_.clear();
  std::unique_ptr<ReadableFile> opened;
  if (!sys_.OpenForRead(zipFileName_, &opened).ok()) Fail(kMsgCannotOpen);
  file_ = std::make_unique<BufferedReader>(std::move(opened));

  int labelVolume = 0;
  // The label "PKBACK# 003" gives 3; a label with fewer than three digits, or with other
  // characters, gives 0.
  if (volumeLabel_.rfind("PKBACK# ", 0) == 0) {
    const std::string digits = volumeLabel_.substr(8, 3);
    if (!digits.empty() &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      labelVolume = std::stoi(digits);
  }

  uint8_t head[8];
  bool firstOfSet = false;
  // A span marker followed by a local header signature marks the first volume of a spanned set.
  if (file_->Read(head, sizeof head) == sizeof head && Get32(head) == kSpanMarker &&
      Get32(head + 4) == kLocalSignature) {
    firstOfSet = true;
    isMultiVolume_ = true;
  }

  uint64_t size = 0;
  // When the size is unknown it is taken as 0, so both searches find nothing and the read ends in
  // one of the failures below.
  if (!file_->Size(&size)) size = 0;

  // Most archives have no comment: the record ends the file.
  if (size >= kEndSize && file_->Seek(size - kEndSize)) {
    archiveEnd_ = size;
    uint8_t record[kEndSize];
    if (file_->Read(record, kEndSize) == kEndSize && Get32(record) == kEndSignature) {
      end_ = DecodeEndRecord(record);
      recordPos_ = size - kEndSize;
      return;
    }
  }

  // Searches the last kEndSearchSize bytes, or the whole file when it is shorter.
  const uint64_t length = std::min<uint64_t>(kEndSearchSize, size);
  if (!file_->Seek(size - length)) Fail(kMsgEndSearchSeek);
  std::vector<uint8_t> tail(length);
  if (file_->Read(tail.data(), tail.size()) < tail.size()) Fail(kMsgEndSearchRead);
  if (const int64_t p = FindEndRecord(tail.data(), tail.size()); p >= 0) {
    const uint8_t* r = tail.data() + p;
    end_ = DecodeEndRecord(r);
    const uint64_t base = size - length;
    recordPos_ = base + static_cast<uint64_t>(p);
    archiveEnd_ = ArchiveEnd(recordPos_, size, end_.commentLength);
    if (archiveEnd_ != size) {
      // Tools that write to whole blocks pad with zeros; that is not foreign data.
      bool padding = size % 512 == 0 && size > archiveEnd_ && size - archiveEnd_ < 512;
      for (uint64_t i = archiveEnd_; padding && i < size; ++i) padding = tail[i - base] == 0;
      if (!padding) ShowComponentMessage(kMsgDataAfterEnd);
    }
    if (end_.commentLength > 0) {
      // The comment is cut to the bytes present after the record in tail, and then at its first
      // zero byte.
      const size_t present = std::min<size_t>(end_.commentLength, tail.size() - p - kEndSize);
      const uint8_t* comment = r + kEndSize;
      archiveComment_.assign(comment, std::find(comment, comment + present, 0));
    }
    return;
  }

  // Which failure is chosen: a numbered label on a volume that is not the first means a later
  // volume; a first volume labelled 1 means the first disk; any other first volume means a spanned
  // set; otherwise there is simply no end record.
  if (!firstOfSet && labelVolume != 0) Fail(kMsgNoEndLaterVolume);
  if (firstOfSet && labelVolume == 1) Fail(kMsgNoEndFirstVolume);
  if (firstOfSet) Fail(kMsgNoEndSpannedSet);
  Fail(kMsgNoEndRecord);
}

bool TArchive::CheckArchiveDrive() {
  diskSize_ = diskFree_ = kNoValue;
  volumeLabel_.clear();
  // Upper-casing the letter makes the A to Z check and the drive bit index work: "c:\" becomes
  // "C:\", which is bit 2.
  for (char& c : driveRoot_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const bool network = !driveRoot_.empty() && driveRoot_[0] == '\\';
  if (!network) {
    if (driveRoot_.empty() || driveRoot_[0] < 'A' || driveRoot_[0] > 'Z') Fail(kMsgBadDriveRoot);
    if (((sys_.LogicalDrives() >> (driveRoot_[0] - 'A')) & 1) == 0) Fail(kMsgDriveUnusable);
  }
  VolumeInfo info;
  // A failure here makes ReadCentralDirectory fail with kMsgDriveUnusable, and makes
  // PromptForVolume ask again.
  if (!sys_.GetVolumeInfo(driveRoot_, &info).ok()) return false;
  volumeLabel_ = info.label;
  uint64_t freeBytes = 0, totalBytes = 0;
  if (sys_.GetDiskSpace(driveRoot_, &freeBytes, &totalBytes).ok()) {
    diskFree_ = freeBytes;
    diskSize_ = totalBytes;
  }
  // A network root needs only its volume information; a local drive also needs a known size.
  return network || diskSize_ != kNoValue;
}

void TArchive::PromptForVolume() {
  if (Unattended) Fail(kMsgVolumeUnattended);
  for (;;) {
    std::string text;
    BoxIcon icon = BoxIcon::None;
    // A negative volume asks for the last disk with an error icon. Otherwise the numbers are
    // 1-based: currentVolume_ 1 of lastVolumeNumber_ 2 reads as 2 of 3.
    if (currentVolume_ < 0) {
      text = PromptText(kMsgInsertLastDisk);
      icon = BoxIcon::Error;
    } else {
      text = FormatMessageText(
          PromptText(kMsgInsertVolume),
          {std::to_string(currentVolume_ + 1), std::to_string(lastVolumeNumber_ + 1)});
    }
    text += FormatMessageText(PromptText(kMsgInDrive), {driveRoot_});
    const int answer = ui_.ShowBox({text, ui_.ApplicationTitle(), icon, BoxButtons::OkCancel});
    // Cancel fails without a box, because display is false.
    if (answer != kResultOk) Fail(kMsgVolumeCancelled, false);
    if (CheckArchiveDrive()) return;
  }
}

void TArchive::FetchVolume(int n) {
  // The old volume is closed, and currentVolume_ is set before any prompt so that the prompt names
  // the wanted volume.
  file_.reset();
  currentVolume_ = n;
  for (;;) {
    const DriveType type = sys_.DriveTypeOf(driveRoot_);
    // Fixed and remote drives are never prompted and open numbered file names. A CD-ROM is
    // prompted, then opened by numbered name. Any other drive is prompted until its label matches
    // "PKBACK# 00n" and is then opened under the archive's own name.
    const bool fixed = type == DriveType::Fixed || type == DriveType::Remote;
    if (!fixed) PromptForVolume();
    std::string volumeName = zipFileName_;
    if (fixed || type == DriveType::CdRom) {
      volumeName = VolumeFileName(zipFileName_, n + 1);
    } else {
      char label[32];
      std::snprintf(label, sizeof label, "PKBACK# %03d", n + 1);
      if (volumeLabel_ != label) continue;
    }
    std::unique_ptr<ReadableFile> opened;
    if (sys_.OpenForRead(volumeName, &opened).ok()) {
      file_ = std::make_unique<BufferedReader>(std::move(opened));
      return;
    }
    // On a fixed or remote drive a failed open ends the read; on any other drive the message is
    // shown and the prompt is repeated.
    if (fixed) Fail(kMsgCannotOpen);
    ShowComponentMessage(kMsgCannotOpen);
  }
}

}  // namespace morv
