#include "archive/xtrdll/xtrdll.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/xtrdll/entry_stream.h"
#include "archive/xtrdll/name_rules.h"
#include "archive/xtrdll/zip_index.h"
#include "platform/platform.h"

namespace morv {

namespace {

using xtr::EntryStream;
using xtr::ZipCrypto;
using xtr::ZipEntry;
using xtr::ZipIndex;

constexpr size_t kOutputBuffer = 256 * 1024;
constexpr size_t kInputBuffer = 256 * 1024;
// The local extra field is most often a little longer than the central one.
constexpr size_t kLocalSlack = 64;
constexpr uint64_t kProgressStep = 1 << 20;
using zip::Add;
using zip::kLocalSignature;

// Windows codes for what has no platform counterpart.
constexpr int32_t kCodeInvalidData = 13;
constexpr int32_t kCodeCrc = 23;
constexpr int32_t kCodeInvalidPassword = 86;

// Reported in the skipped-entry callback as kind + 1.
enum SkipKind : int32_t {
  kSkipExisting = 0,
  kSkipNotNewer = 1,
  kSkipMissing = 2,
  kSkipPassword = 3,
  kSkipBadData = 4,
  kSkipUnsupported = 5,
  kSkipUnsafePath = 6,
  kSkipWriteError = 7,
};

// The directory of the last archive, kept between requests: the installer
// sends one request per entry. A request holds the one it started with, so
// that a request made from its callback on another archive cannot pull it
// away.
struct CachedIndex {
  std::string path;
  uint64_t size = 0;
  int64_t modified = 0;
  std::shared_ptr<const ZipIndex> index;
};

CachedIndex& Cache() {
  static CachedIndex cache;
  return cache;
}

// The two buffers of a run, kept for the next request: allocating and first
// touching them cost more than a small entry's whole extraction.
struct Buffers {
  std::unique_ptr<uint8_t[]> in, out;
};

Buffers& SpareBuffers() {
  static Buffers spare;
  return spare;
}

// DOS stamps are local time.
int64_t DosTimeToEpoch(Platform& sys, uint32_t timeDate) {
  CivilTime t;
  t.second = int(timeDate & 0x1f) * 2;
  t.minute = int(timeDate >> 5) & 0x3f;
  t.hour = int(timeDate >> 11) & 0x1f;
  t.day = int(timeDate >> 16) & 0x1f;
  t.month = int((timeDate >> 21) & 0x0f);
  t.year = int((timeDate >> 25) & 0x7f) + 1980;
  return sys.LocalTimeToEpoch(t);
}

// The forms a typed password may have in an archive: its UTF-8 bytes, then
// as Windows tools store it, in the ANSI and the OEM code page; each once.
std::vector<std::string> PasswordForms(Platform& sys, std::string_view typed) {
  std::vector<std::string> forms{std::string(typed)};
  for (unsigned codePage : {kAnsiCodePage, kOemCodePage}) {
    // Each character's bytes, learnt from the platform's decoding of every byte.
    static std::map<unsigned, std::map<std::string, char, std::less<>>> tables;
    auto& table = tables[codePage];
    if (table.empty())
      for (int b = 0x80; b < 0x100; ++b) {
        const char c = char(b);
        table.emplace(sys.DecodeCodePage(codePage, std::string_view(&c, 1)), c);
      }
    std::string form;
    bool whole = true;
    for (size_t i = 0; whole && i < typed.size();) {
      const auto c = static_cast<unsigned char>(typed[i]);
      const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      auto it = c < 0x80 ? table.end() : table.find(typed.substr(i, length));
      if (c < 0x80)
        form += char(c);
      else if (it != table.end())
        form += it->second;
      else
        whole = false;
      i += length;
    }
    if (whole && std::find(forms.begin(), forms.end(), form) == forms.end())
      forms.push_back(std::move(form));
  }
  return forms;
}

std::string CodeText(uint32_t code) { return " (erreur " + std::to_string(code) + ")."; }

class ExtractRun {
 public:
  ExtractRun(UnzipRequest& request, Platform& sys) : r_(request), sys_(sys) {}
  ~ExtractRun() {
    // A request made from a callback keeps its own.
    Buffers& spare = SpareBuffers();
    if (buffers_.in && !spare.in) spare = std::move(buffers_);
  }
  int32_t Execute();
  int32_t count() const { return count_; }
  void Message(const std::string& text, int32_t code) { Callback(kActionMessage, code, 0, text); }

 private:
  void Callback(int32_t action, int32_t code, intptr_t value, std::string_view text,
                UnzipCallbackInfo* answer = nullptr);
  void Skip(const ZipEntry& e, SkipKind kind, int32_t code) {
    Callback(kActionSkipped, code, kind + 1, e.name);
  }
  void Refuse(const ZipEntry& e, const std::string& text, SkipKind kind, int32_t code) {
    Message(text, code);
    Skip(e, kind, code);
  }
  bool OpenArchive();
  std::vector<uint32_t> Select();
  bool Extract(const ZipEntry& e);
  // A password, in the form that opens an entry's encryption header.
  struct Key {
    std::string password;
    ZipCrypto crypto{""};
  };
  // The keys that open the header of e, from the passwords known, else from
  // those the callback gives; empty when none does.
  std::vector<Key> Unlock(const ZipEntry& e, const uint8_t header[12], uint8_t check);
  Status MakeFolders(std::string_view relative);

  UnzipRequest& r_;
  Platform& sys_;
  int32_t count_ = 0;
  bool stopped_ = false;
  bool noMorePasswords_ = false;
  std::string goodPassword_;
  // Where entries land, ending with a backslash; empty for the current
  // folder, whose names the platform finds without a look at the drives.
  std::string target_;
  std::string shownTarget_;  // the same as a full path, for messages
  std::unique_ptr<ReadableFile> archive_;
  std::shared_ptr<const ZipIndex> index_;
  Buffers buffers_;
};

void ExtractRun::Callback(int32_t action, int32_t code, intptr_t value, std::string_view text,
                          UnzipCallbackInfo* answer) {
  UnzipCallbackInfo local;
  UnzipCallbackInfo& info = answer != nullptr ? *answer : local;
  std::memset(&info, 0, sizeof info);
  if (r_.callback == nullptr) return;
  info.structSize = sizeof info;
  info.caller = r_.caller;
  info.action = action;
  info.code = code;
  info.value = value;
  size_t n = std::min(text.size(), sizeof info.text - 1);
  std::memcpy(info.text, text.data(), n);
  if (r_.callback(&info) == kCallbackStop) stopped_ = true;
}

bool ExtractRun::OpenArchive() {
  // The current folder and the name given fix the full path; FullPath would
  // cost file-system calls on every request.
  std::string key = r_.archive;
  bool drive = key.size() >= 2 && key[1] == ':';
  if (drive && key.size() > 2 && key[2] != '\\')
    key = sys_.DriveCurrentFolder(key[0]) + '|' + key;
  else if (!drive && key.rfind("\\\\", 0) != 0)
    key = sys_.CurrentFolder() + '|' + key;
  // The open file tells its stamp without a second look-up of the path.
  FileInfo info;
  Status st = sys_.OpenForRead(r_.archive, &archive_);
  if (st.ok() && !archive_->Stamp(&info.size, &info.modified).ok())
    st = sys_.GetFileInfo(r_.archive, &info);
  // A folder is told as a missing archive.
  uint32_t attributes = 0;
  if (!st.ok() && sys_.GetAttributes(r_.archive, &attributes).ok() && (attributes & kAttrDirectory))
    st = Status::Error(kErrorFileNotFound);
  if (!st.ok()) {
    Message(std::string("Impossible d'ouvrir l'archive ") + r_.archive + CodeText(st.code()),
            int32_t(st.code()));
    return false;
  }
  // Two archives of one name, size and second still differ in their end records.
  CachedIndex& cache = Cache();
  if (!cache.index || cache.path != key || cache.size != info.size ||
      cache.modified != info.modified || !cache.index->StillMatches(*archive_, info.size)) {
    cache.index.reset();
    auto index = std::make_shared<ZipIndex>();
    std::string error;
    if (!index->Load(sys_, *archive_, info.size, &error)) {
      Message(error + " (" + r_.archive + ")", kCodeInvalidData);
      return false;
    }
    cache.index = std::move(index);
    cache.path = key;
    cache.size = info.size;
    cache.modified = info.modified;
  }
  index_ = cache.index;
  return true;
}

std::vector<uint32_t> ExtractRun::Select() {
  const auto& entries = index_->entries();
  std::vector<uint32_t> picks;
  bool every = r_.specCount <= 0 || r_.specs == nullptr;
  std::vector<std::string> patterns, shown;
  for (int32_t i = 0; !every && i < r_.specCount; ++i) {
    if (r_.specs[i].spec == nullptr) continue;
    std::string spec = r_.specs[i].spec;
    std::replace(spec.begin(), spec.end(), '/', '\\');
    if (spec == "*.*") {
      every = true;
    } else if (xtr::HasWildcard(spec)) {
      patterns.push_back(sys_.FoldCase(spec));
      shown.push_back(spec);
    } else if (const std::vector<uint32_t> hits = index_->Find(sys_, spec); !hits.empty()) {
      picks.insert(picks.end(), hits.begin(), hits.end());
    } else {
      Message("Aucune entrée de l'archive ne correspond à " + spec + ".", kErrorFileNotFound);
    }
  }
  if (every) {
    picks.resize(entries.size());
    for (uint32_t i = 0; i < picks.size(); ++i) picks[i] = i;
    return picks;
  }
  if (!patterns.empty()) {
    std::vector<bool> used(patterns.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
      for (size_t p = 0; p < patterns.size(); ++p)
        if (xtr::MatchesWildcard(patterns[p], entries[i].folded)) {
          picks.push_back(i);
          used[p] = true;
          break;
        }
    for (size_t p = 0; p < patterns.size(); ++p)
      if (!used[p])
        Message("Aucune entrée de l'archive ne correspond à " + shown[p] + ".", kErrorFileNotFound);
  }
  std::sort(picks.begin(), picks.end());
  picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
  return picks;
}

int32_t ExtractRun::Execute() {
  if (r_.inputFromMemory != 0 || r_.outputToMemory != 0) {
    Message("L'extraction en mémoire n'est pas prise en charge.", kErrorNotSupported);
    return 0;
  }
  if (r_.archive == nullptr || *r_.archive == 0) {
    Message("Aucune archive n'est indiquée.", kErrorInvalidParameter);
    return 0;
  }
  if (!OpenArchive()) return 0;
  if (r_.baseDir != nullptr && *r_.baseDir != 0) {
    uint32_t attributes = 0;
    Status st = sys_.FullPath(r_.baseDir, &target_);
    if (st.ok()) st = sys_.GetAttributes(target_, &attributes);
    if (st.ok() && !(attributes & kAttrDirectory)) st = Status::Error(kErrorDirectory);
    if (!st.ok()) {
      Message(
          std::string("Dossier de destination introuvable : ") + r_.baseDir + CodeText(st.code()),
          int32_t(st.code()));
      return 0;
    }
    if (target_.back() != '\\') target_.push_back('\\');
    shownTarget_ = target_;
  } else {
    shownTarget_ = sys_.CurrentFolder();
    if (shownTarget_.back() != '\\') shownTarget_.push_back('\\');
  }

  std::vector<uint32_t> picks = Select();
  const auto& entries = index_->entries();
  uint64_t totalSize = 0;
  for (uint32_t i : picks)
    if (!Add(totalSize, entries[i].unpackedSize, &totalSize)) totalSize = ~uint64_t{0};
  Callback(kActionTotalFiles, 0, intptr_t(picks.size()), "");
  if (!stopped_) Callback(kActionTotalSize, 0, intptr_t(totalSize), "");
  buffers_ = std::move(SpareBuffers());
  // Not zeroed: clearing 256 KB cost more than a small entry's whole extraction.
  if (!buffers_.in) {
    buffers_.in = std::make_unique_for_overwrite<uint8_t[]>(kInputBuffer);
    buffers_.out = std::make_unique_for_overwrite<uint8_t[]>(kOutputBuffer);
  }
  for (size_t i = 0; i < picks.size() && !stopped_; ++i)
    if (Extract(entries[picks[i]])) ++count_;
  if (!stopped_) Callback(kActionEndOfWork, 0, 0, "");
  return count_;
}

Status ExtractRun::MakeFolders(std::string_view relative) {
  std::string path = target_ + std::string(relative);
  if (sys_.IsFolder(path)) return Status::Ok();
  path = target_;
  for (size_t start = 0; start < relative.size();) {
    size_t stop = std::min(relative.find('\\', start), relative.size());
    path.append(relative.substr(start, stop - start));
    Status st = sys_.MakeFolder(path);
    if (!st.ok() && st.code() != kErrorAlreadyExists) return st;
    path.push_back('\\');
    start = stop + 1;
  }
  return Status::Ok();
}

std::vector<ExtractRun::Key> ExtractRun::Unlock(const ZipEntry& e, const uint8_t header[12],
                                                uint8_t check) {
  std::vector<Key> keys;
  auto add = [&](const std::vector<std::string>& forms) {
    for (const std::string& form : forms) {
      Key key{form};
      if (!form.empty() && xtr::TryPassword(form, header, check, &key.crypto) &&
          std::none_of(keys.begin(), keys.end(), [&](const Key& k) { return k.password == form; }))
        keys.push_back(std::move(key));
    }
  };
  add({goodPassword_});
  if (r_.password != nullptr) add(PasswordForms(sys_, r_.password));
  int asks = std::clamp(r_.passwordReqCount, 0, 15);
  for (int i = 0; keys.empty() && i < asks && !noMorePasswords_; ++i) {
    UnzipCallbackInfo answer;
    Callback(kActionPassword, 0, asks - i, e.name, &answer);
    if (stopped_) return {};
    if (answer.action == kActionNone) noMorePasswords_ = true;
    std::string given(answer.text, strnlen(answer.text, sizeof answer.text));
    if (answer.code != 1 || given.empty()) break;
    add(PasswordForms(sys_, given));
  }
  return keys;
}

bool ExtractRun::Extract(const ZipEntry& e) {
  std::string relative;
  switch (xtr::TargetPath(e.name, r_.dirNames != 0, &relative)) {
    case xtr::PathVerdict::Refused:
      Refuse(e, "Entrée refusée, son chemin sort du dossier de destination : " + e.name,
             kSkipUnsafePath, kErrorBadPathname);
      return false;
    case xtr::PathVerdict::Folder:
      if (r_.dirNames != 0 && r_.testOnly == 0 && !relative.empty()) {
        Status st = MakeFolders(relative);
        if (!st.ok())
          Refuse(e,
                 "Création impossible du dossier " + shownTarget_ + relative + CodeText(st.code()),
                 kSkipWriteError, int32_t(st.code()));
      }
      return false;
    case xtr::PathVerdict::File:
      break;
  }
  Callback(kActionStartFile, 0, intptr_t(e.unpackedSize), e.name);
  if (stopped_) return false;
  if (e.damaged) {
    Refuse(e, "Taille ou position de l'entrée illisible dans le répertoire : " + e.name,
           kSkipBadData, kCodeInvalidData);
    return false;
  }
  if ((e.method != 0 && e.method != 8) || (e.flags & 0x40)) {
    Refuse(
        e,
        "Méthode de compression non prise en charge (" + std::to_string(e.method) + ") : " + e.name,
        kSkipUnsupported, kErrorNotSupported);
    return false;
  }

  const bool test = r_.testOnly != 0;
  const std::string dest = target_ + relative;
  const int64_t stamp = DosTimeToEpoch(sys_, e.dosTimeDate);
  // A plain overwrite needs nothing from the file in place: one call less
  // per entry.
  if (!test && (r_.overwrite == 0 || r_.freshen != 0 || r_.update != 0)) {
    FileInfo existing;
    bool exists = sys_.GetFileInfo(dest, &existing).ok();
    if (exists && (existing.attributes & kAttrDirectory)) {
      Refuse(e, "Un dossier porte déjà le nom " + shownTarget_ + relative + ".", kSkipWriteError,
             kErrorAlreadyExists);
      return false;
    }
    // DOS stamps count in two-second steps.
    bool older = exists && existing.modified + (existing.modified & 1) < stamp;
    if (r_.freshen != 0 || r_.update != 0) {
      if (exists ? !older : r_.update == 0) {
        Skip(e, exists ? kSkipNotNewer : kSkipMissing, 0);
        return false;
      }
    } else if (exists && r_.overwrite == 0) {
      UnzipCallbackInfo answer;
      Callback(kActionOverwrite, older ? 1 : 0, 0, shownTarget_ + relative, &answer);
      if (stopped_) return false;
      if ((answer.value & 0xff) == 0) {
        Skip(e, kSkipExisting, 0);
        return false;
      }
    }
  }

  // One read for the local header and, most often, the whole of the data.
  uint8_t* const in = buffers_.in.get();
  const size_t want =
      size_t(std::min<uint64_t>(kInputBuffer, zip::kLocalSize + e.centralNameExtra + kLocalSlack +
                                                  std::min<uint64_t>(e.packedSize, kInputBuffer)));
  size_t start = 0, filled = 0;
  bool readable = archive_->Seek(e.localOffset).ok();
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
  start = zip::kLocalSize + xtr::Get16(local + 26) + xtr::Get16(local + 28);
  uint64_t dataAt = 0;  // where the data starts
  if (!Add(e.localOffset, start, &dataAt) || (start > filled && !archive_->Seek(dataAt).ok())) {
    Refuse(e, "En-tête de l'entrée illisible : " + e.name, kSkipBadData, kCodeInvalidData);
    return false;
  }
  if (start > filled) start = filled = 0;
  uint64_t packed = e.packedSize;
  std::vector<Key> keys;
  if (e.flags & 1) {
    uint8_t header[12];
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
    keys = Unlock(e, header, check);
    if (keys.empty()) {
      if (!stopped_)
        Refuse(e, "Mot de passe absent ou incorrect : " + e.name, kSkipPassword,
               kCodeInvalidPassword);
      return false;
    }
    packed -= sizeof header;
    dataAt += sizeof header;  // within the file: the header was read there
  }

  // Written beside the target and put in its place only once complete and
  // checked, so a failure never leaves a file that looks good. A wrong form
  // of the password passes the one-byte check once in 256: the next key
  // then gets its turn on the data.
  std::unique_ptr<WritableFile> out;
  std::string problem;
  int32_t problemCode = kCodeInvalidData;
  Status written;
  uint32_t crc = 0;
  uint64_t sinceProgress = 0;
  for (size_t k = 0;; ++k) {
    if (!test) {
      Status st = sys_.OpenReplacement(dest, &out);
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
    if (problem.empty() || !written.ok() || stopped_ || k + 1 >= keys.size()) {
      if (!keys.empty() && problem.empty()) goodPassword_ = keys[k].password;
      break;
    }
    out.reset();
  }
  if (!problem.empty() && problemCode == kCodeCrc)
    Callback(kActionCrcError, int32_t(crc), intptr_t(e.crc), e.name);
  if (sinceProgress > 0 && !stopped_) Callback(kActionProgress, 0, intptr_t(sinceProgress), "");
  const bool whole = problem.empty() && written.ok() && !stopped_;
  bool stamped = false;
  if (out && whole) {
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
    if (e.creatorHost == 3 && (mode & 0111) != 0 &&
        ((mode & 0170000) == 0100000 || (mode & 0170000) == 0))
      (void)sys_.SetPermissions(dest, 0644 | (mode & 0111));
  }
  if (whole && written.ok()) return true;
  if (!problem.empty()) {
    Refuse(e, problem + e.name, kSkipBadData, problemCode);
  } else if (!written.ok()) {
    Refuse(e, "Écriture impossible de " + shownTarget_ + relative + CodeText(written.code()),
           kSkipWriteError, int32_t(written.code()));
  }
  return false;
}

}  // namespace

void RegisterXtrDll() {
  RegisterBuiltinModule({"XTRDLL.DLL",
                         {{"XtrDllExec", reinterpret_cast<EntryPoint>(&XtrDllExec)},
                          {"GetXtrDllVersion", reinterpret_cast<EntryPoint>(&GetXtrDllVersion)}}});
}

}  // namespace morv

extern "C" int32_t GetXtrDllVersion() { return morv::kXtrDllVersion; }

extern "C" int32_t XtrDllExec(UnzipRequest* request) {
  if (request == nullptr || request->check != morv::kUnzipRequestCheck) return 0;
  // A C caller cannot hand the library a platform: the process's, taken once.
  morv::Platform* sys = nullptr;
  try {
    sys = &morv::Sys();
  } catch (...) {
    return 0;
  }
  morv::ExtractRun run(*request, *sys);
  // Nothing may escape through the C boundary.
  try {
    return run.Execute();
  } catch (const std::exception& e) {
    try {
      run.Message(std::string("Erreur interne : ") + e.what(), morv::kErrorGenFailure);
    } catch (...) {
    }
  } catch (...) {
  }
  return run.count();
}
