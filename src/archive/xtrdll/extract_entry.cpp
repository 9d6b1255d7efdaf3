/*
 * Extracts one selected entry through a chain of steps, each of which reports its own refusal or
 * skip through the callback and returns false to end the chain. Admit vets the path and method,
 * and MayReplace applies the overwrite, freshen and update rules. ReadLocalHeader finds the data,
 * Decrypt unlocks the encryption header, and WriteData streams the data into a replacement file.
 * Commit then stamps the file and puts it in place, or says why not. Data carries the read-ahead
 * buffer's position between steps, Output carries the open file and its outcome to Commit, and
 * stopped_, set through callbacks, cuts the work short.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "archive/xtrdll/extract_run.h"
#include "archive/xtrdll/name_rules.h"

namespace morv::xtr {

namespace {

using zip::Add;
using zip::kLocalSignature;

// DOS stamps are local time.
int64_t DosTimeToEpoch(Platform& sys, uint32_t timeDate) {
  CivilTime t;
  // Seconds are stored halved in five bits, so a stamp holds only even seconds; the year counts
  // from 1980 in seven bits.
  t.second = int(timeDate & 0x1f) * 2;
  t.minute = int(timeDate >> 5) & 0x3f;
  t.hour = int(timeDate >> 11) & 0x1f;
  t.day = int(timeDate >> 16) & 0x1f;
  t.month = int((timeDate >> 21) & 0x0f);
  t.year = int((timeDate >> 25) & 0x7f) + 1980;
  return sys.LocalTimeToEpoch(t);
}

}  // namespace

bool ExtractRun::Extract(const ZipEntry& e) {
  std::string relative;
  if (!Admit(e, &relative)) return false;
  const bool test = r_.testOnly != 0;
  const std::string dest = target_ + relative;
  const int64_t stamp = DosTimeToEpoch(sys_, e.dosTimeDate);
  // A plain overwrite needs nothing from the file in place: one call less
  // per entry.
  if (!test && (r_.overwrite == 0 || r_.freshen != 0 || r_.update != 0) &&
      !MayReplace(e, dest, relative, stamp))
    return false;
  Data data;
  std::vector<Key> keys;
  if (!ReadLocalHeader(e, &data)) return false;
  // Flag bit 0 marks an encrypted entry. Otherwise keys stays empty, and WriteData makes one pass
  // without a cipher.
  if ((e.flags & 1) && !Decrypt(e, &data, &keys)) return false;
  Output output;
  if (!WriteData(e, dest, relative, keys, data, &output)) return false;
  return Commit(e, dest, relative, stamp, &output);
}

bool ExtractRun::Admit(const ZipEntry& e, std::string* relative) {
  // A folder entry always returns false, since nothing more is to be done for it. Folders are made
  // only when names are kept and the run is not a test; a failure there is refused but ends the
  // same way.
  switch (xtr::TargetPath(e.name, r_.dirNames != 0, relative)) {
    case xtr::PathVerdict::Refused:
      Refuse(e, "Entrée refusée, son chemin sort du dossier de destination : " + e.name,
             kSkipUnsafePath, kErrorBadPathname);
      return false;
    case xtr::PathVerdict::Folder:
      if (r_.dirNames != 0 && r_.testOnly == 0 && !relative->empty()) {
        Status st = MakeFolders(*relative);
        if (!st.ok())
          Refuse(e,
                 "Création impossible du dossier " + shownTarget_ + *relative + CodeText(st.code()),
                 kSkipWriteError, int32_t(st.code()));
      }
      return false;
    case xtr::PathVerdict::File:
      break;
  }
  // The start callback comes before the damage and method checks, so the caller also hears of
  // entries that are refused just after it.
  Callback(kActionStartFile, 0, intptr_t(e.unpackedSize), e.name);
  if (stopped_) return false;
  if (e.damaged) {
    Refuse(e, "Taille ou position de l'entrée illisible dans le répertoire : " + e.name,
           kSkipBadData, kCodeInvalidData);
    return false;
  }
  // Only stored (0) and deflated (8) data are read; an entry with flag 0x40 set is refused as
  // unsupported too.
  if ((e.method != 0 && e.method != 8) || (e.flags & 0x40)) {
    Refuse(
        e,
        "Méthode de compression non prise en charge (" + std::to_string(e.method) + ") : " + e.name,
        kSkipUnsupported, kErrorNotSupported);
    return false;
  }
  return true;
}

bool ExtractRun::MayReplace(const ZipEntry& e, const std::string& dest, const std::string& relative,
                            int64_t stamp) {
  FileInfo existing;
  // A failed lookup counts as no file in place.
  bool exists = sys_.GetFileInfo(dest, &existing).ok();
  if (exists && (existing.attributes & kAttrDirectory)) {
    Refuse(e, "Un dossier porte déjà le nom " + shownTarget_ + relative + ".", kSkipWriteError,
           kErrorAlreadyExists);
    return false;
  }
  // DOS stamps count in two-second steps.
  bool older = exists && existing.modified + (existing.modified & 1) < stamp;
  if (r_.freshen != 0 || r_.update != 0) {
    // With freshen or update, an existing file is replaced only when it is older. A missing file
    // is made only under update; under freshen alone it is skipped.
    if (exists ? !older : r_.update == 0) {
      Skip(e, exists ? kSkipNotNewer : kSkipMissing, 0);
      return false;
    }
  } else if (exists && r_.overwrite == 0) {
    UnzipCallbackInfo answer;
    Callback(kActionOverwrite, older ? 1 : 0, 0, shownTarget_ + relative, &answer);
    if (stopped_) return false;
    // A zero low byte in the callback's answer keeps the existing file.
    if ((answer.value & 0xff) == 0) {
      Skip(e, kSkipExisting, 0);
      return false;
    }
  }
  return true;
}

bool ExtractRun::ReadLocalHeader(const ZipEntry& e, Data* data) {
  size_t& start = data->start;
  size_t& filled = data->filled;
  uint64_t& dataAt = data->dataAt;  // where the data starts
  uint64_t& packed = data->packed;
  // One read for the local header and, most often, the whole of the data.
  uint8_t* const in = buffers_.in.get();
  // Asks for the fixed local header, the central name and extra lengths, 64 bytes of slack and the
  // packed data. The data part and the total are each capped at the 256 KiB input buffer.
  const size_t want =
      size_t(std::min<uint64_t>(kInputBuffer, zip::kLocalSize + e.centralNameExtra + kLocalSlack +
                                                  std::min<uint64_t>(e.packedSize, kInputBuffer)));
  bool readable = archive_->Seek(e.localOffset).ok();
  // A read may return less than asked, so this repeats until at least the fixed header is in.
  while (readable && filled < zip::kLocalSize) {
    size_t got = 0;
    readable = archive_->Read(in + filled, want - filled, &got).ok() && got > 0;
    filled += got;
  }
  const uint8_t* local = in;
  if (filled < zip::kLocalSize || xtr::Get32(local) != kLocalSignature) {
    Refuse(e, "En-tête de l'entrée illisible : " + e.name, kSkipBadData, kCodeInvalidData);
    return false;
  }
  // Uses the local name and extra lengths at offsets 26 and 28, which may differ from the central
  // ones.
  start = zip::kLocalSize + xtr::Get16(local + 26) + xtr::Get16(local + 28);
  // Add fails on overflow. When the data starts past what was read, the archive is moved there and
  // the buffer is dropped on the next line.
  if (!Add(e.localOffset, start, &dataAt) || (start > filled && !archive_->Seek(dataAt).ok())) {
    Refuse(e, "En-tête de l'entrée illisible : " + e.name, kSkipBadData, kCodeInvalidData);
    return false;
  }
  if (start > filled) start = filled = 0;
  packed = e.packedSize;
  return true;
}

bool ExtractRun::Decrypt(const ZipEntry& e, Data* data, std::vector<Key>* keys) {
  uint8_t* const in = buffers_.in.get();
  size_t& start = data->start;
  const size_t filled = data->filled;
  uint64_t& dataAt = data->dataAt;
  uint64_t& packed = data->packed;
  uint8_t header[12];
  // The 12-byte header may lie partly in the buffer. The archive stands right after the buffered
  // bytes, so the rest is read from there.
  size_t have = std::min(sizeof header, filled - start);
  std::memcpy(header, in + start, have);
  start += have;
  if (packed < sizeof header ||
      (have < sizeof header && !xtr::ReadFully(*archive_, header + have, sizeof header - have))) {
    Refuse(e, "Données tronquées : " + e.name, kSkipBadData, kCodeInvalidData);
    return false;
  }
  // With a data descriptor the check byte comes from the stamp in the local header.
  uint8_t check = (e.flags & 8) ? uint8_t(xtr::Get16(in + 10) >> 8) : uint8_t(e.crc >> 24);
  *keys = Unlock(e, header, check);
  if (keys->empty()) {
    if (!stopped_)
      Refuse(e, "Mot de passe absent ou incorrect : " + e.name, kSkipPassword,
             kCodeInvalidPassword);
    return false;
  }
  // dataAt moves past the header, so a retry with another key seeks straight to the data.
  packed -= sizeof header;
  dataAt += sizeof header;  // within the file: the header was read there
  return true;
}

bool ExtractRun::WriteData(const ZipEntry& e, const std::string& dest, const std::string& relative,
                           const std::vector<Key>& keys, Data data, Output* output) {
  const bool test = r_.testOnly != 0;
  uint8_t* const in = buffers_.in.get();
  size_t& start = data.start;
  size_t& filled = data.filled;
  const uint64_t dataAt = data.dataAt;
  const uint64_t packed = data.packed;
  // Written beside the target and put in its place only once complete and
  // checked, so a failure never leaves a file that looks good. A wrong form
  // of the password passes the one-byte check once in 256: the next key
  // then gets its turn on the data.
  std::unique_ptr<WritableFile>& out = output->out;
  std::string& problem = output->problem;
  int32_t& problemCode = output->problemCode;
  Status& written = output->written;
  uint32_t& crc = output->crc;
  uint64_t& sinceProgress = output->sinceProgress;
  // One pass per key. With no keys, k + 1 >= 0 ends the loop after the single pass.
  for (size_t k = 0;; ++k) {
    if (!test) {
      Status st = sys_.OpenReplacement(dest, &out);
      // Names use backslashes. When the folder is missing, its parents are made and the open is
      // tried once more.
      size_t slash = relative.rfind('\\');
      if (st.code() == kErrorPathNotFound && slash != std::string::npos) {
        st = MakeFolders(relative.substr(0, slash));
        if (st.ok()) st = sys_.OpenReplacement(dest, &out);
      }
      if (!st.ok()) {
        Refuse(e, "Écriture impossible de " + shownTarget_ + relative + CodeText(st.code()),
               kSkipWriteError, int32_t(st.code()));
        return false;
      }
    }
    // The first pass decrypted the read-ahead bytes in place, so later passes discard them and
    // read from the archive again.
    if (k > 0 && !archive_->Seek(dataAt).ok()) break;
    if (k > 0) start = filled = 0;
    EntryStream stream(*archive_, packed, e.method == 8, keys.empty() ? nullptr : &keys[k].crypto,
                       in, kInputBuffer, start, filled);
    problem.clear();
    problemCode = kCodeInvalidData;
    crc = 0;
    sinceProgress = 0;
    uint64_t total = 0;
    for (;;) {
      size_t got = 0;
      EntryStream::Result result = stream.Read(buffers_.out.get(), kOutputBuffer, &got);
      if (result == EntryStream::Result::End) break;
      if (result == EntryStream::Result::Truncated) {
        problem = "Données tronquées : ";
        break;
      }
      total += got;
      // Output beyond the declared size counts as damage and stops the stream.
      if (result == EntryStream::Result::Corrupt || total > e.unpackedSize) {
        problem = "Données endommagées : ";
        break;
      }
      crc = uint32_t(crc32(crc, buffers_.out.get(), uInt(got)));
      if (out) {
        written = out->Append(buffers_.out.get(), got);
        if (!written.ok()) break;
      }
      sinceProgress += got;
      // Progress is reported per mebibyte, and Commit reports the remainder.
      if (sinceProgress >= kProgressStep) {
        Callback(kActionProgress, 0, intptr_t(sinceProgress), "");
        sinceProgress = 0;
        if (stopped_) break;
      }
    }
    if (problem.empty() && written.ok() && !stopped_) {
      if (total != e.unpackedSize) {
        problem = "Données tronquées : ";
      } else if (crc != e.crc) {
        problem = "Erreur de CRC : ";
        problemCode = kCodeCrc;
      }
    }
    // Retries stop on success, a write failure, a stop or the last key. Otherwise the replacement
    // is dropped and the next key starts afresh.
    if (problem.empty() || !written.ok() || stopped_ || k + 1 >= keys.size()) {
      if (!keys.empty() && problem.empty()) goodPassword_ = keys[k].password;
      break;
    }
    out.reset();
  }
  // Returns true even when a problem was found, since Commit reports it.
  return true;
}

bool ExtractRun::Commit(const ZipEntry& e, const std::string& dest, const std::string& relative,
                        int64_t stamp, Output* output) {
  std::unique_ptr<WritableFile>& out = output->out;
  const std::string& problem = output->problem;
  const int32_t problemCode = output->problemCode;
  Status& written = output->written;
  const uint32_t crc = output->crc;
  const uint64_t sinceProgress = output->sinceProgress;
  const bool test = r_.testOnly != 0;
  // The computed CRC goes as the code and the expected one as the value.
  if (!problem.empty() && problemCode == kCodeCrc)
    Callback(kActionCrcError, int32_t(crc), intptr_t(e.crc), e.name);
  if (sinceProgress > 0 && !stopped_) Callback(kActionProgress, 0, intptr_t(sinceProgress), "");
  const bool whole = problem.empty() && written.ok() && !stopped_;
  bool stamped = false;
  if (out && whole) {
    // The stamp is set through the open file before closing, and by path after the close only if
    // that failed.
    stamped = out->SetModifiedTime(stamp).ok();
    written = out->Close();
  }
  // Unclosed, the new version goes and the file there stays as it was.
  out.reset();
  if (whole && written.ok() && !test) {
    if (!stamped) (void)sys_.SetModifiedTime(dest, stamp);
    // A file made on Unix keeps its execute bits and nothing else of its
    // mode: never read-only, which the next installation could not replace,
    // never setuid, setgid or sticky. A link is written as the file of its text.
    const uint32_t mode = e.externalAttributes >> 16;
    // Only a regular file, or a mode with no type bits, gets its execute bits. For example, 0700
    // becomes 0744 and 04755 becomes 0755.
    if (e.creatorHost == 3 && (mode & 0111) != 0 &&
        ((mode & 0170000) == 0100000 || (mode & 0170000) == 0))
      (void)sys_.SetPermissions(dest, 0644 | (mode & 0111));
  }
  if (whole && written.ok()) return true;
  // A problem in the data takes precedence over a write error. A stop with neither returns false
  // without a message.
  if (!problem.empty()) {
    Refuse(e, problem + e.name, kSkipBadData, problemCode);
  } else if (!written.ok()) {
    Refuse(e, "Écriture impossible de " + shownTarget_ + relative + CodeText(written.code()),
           kSkipWriteError, int32_t(written.code()));
  }
  return false;
}

}  // namespace morv::xtr
