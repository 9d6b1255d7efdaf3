/*
 * Carries out one extraction request from the C entry point. It checks the request, opens the
 * archive, and reuses the parsed directory when the same file is asked for again. It then selects
 * entries from the request's specs, reports totals through the caller's callback, and extracts
 * each pick in order until the callback asks to stop. The parsed directory and the I/O buffers
 * live in function-local statics that outlive a request, so consecutive requests skip both the
 * directory read and the allocation. Passwords are tried in this order: goodPassword_, then the
 * request's password, then any the callback supplies.
 */
#include "archive/xtrdll/xtrdll.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/xtrdll/extract_run.h"
#include "archive/xtrdll/name_rules.h"
#include "archive/xtrdll/zip_index.h"
#include "platform/platform.h"

namespace morv::xtr {

namespace {

using zip::Add;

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

// A function-local static, built on first use, that survives between calls into the library.
CachedIndex& Cache() {
  static CachedIndex cache;
  return cache;
}

// Holds the buffers returned by the last run, handed to the next run so each request does not
// allocate them afresh.
Buffers& SpareBuffers() {
  static Buffers spare;
  return spare;
}

// The forms a typed password may have in an archive: its UTF-8 bytes, then
// as Windows tools store it, in the ANSI and the OEM code page; each once.
std::vector<std::string> PasswordForms(Platform& sys, std::string_view typed) {
  // The typed bytes always come first. A code-page form is added only when every non-ASCII
  // character maps to a single byte of that page and the result differs from every form already
  // listed.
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
      // Takes the sequence length from the lead byte; a stray continuation byte is read as a
      // two-byte lead.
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

}  // namespace

// Suffix added to the French error messages, giving the numeric error code.
std::string CodeText(uint32_t code) { return " (erreur " + std::to_string(code) + ")."; }

ExtractRun::~ExtractRun() {
  // A request made from a callback keeps its own.
  Buffers& spare = SpareBuffers();
  // Gives the buffers back for the next request only when none are waiting. If a nested run has
  // already returned its own, this run's buffers are freed with it.
  if (buffers_.in && !spare.in) spare = std::move(buffers_);
}

void ExtractRun::Callback(int32_t action, int32_t code, intptr_t value, std::string_view text,
                          UnzipCallbackInfo* answer) {
  UnzipCallbackInfo local;
  // The answer goes into the caller's struct when one is given, else into a scratch one. It is
  // zeroed first, so with no callback set the caller still gets a zeroed answer.
  UnzipCallbackInfo& info = answer != nullptr ? *answer : local;
  std::memset(&info, 0, sizeof info);
  if (r_.callback == nullptr) return;
  info.structSize = sizeof info;
  info.caller = r_.caller;
  info.action = action;
  info.code = code;
  info.value = value;
  // The text is cut to leave room for the terminating zero that the memset already wrote.
  size_t n = std::min(text.size(), sizeof info.text - 1);
  std::memcpy(info.text, text.data(), n);
  if (r_.callback(&info) == kCallbackStop) stopped_ = true;
}

bool ExtractRun::OpenArchive() {
  // The current folder and the name given fix the full path; FullPath would
  // cost file-system calls on every request.
  std::string key = r_.archive;
  bool drive = key.size() >= 2 && key[1] == ':';
  // Builds the cache key. A drive-relative name gets that drive's current folder in front, and a
  // name with no drive and no leading double backslash gets the current folder. A bare drive, or a
  // drive followed by a backslash, is kept as is; the "|" keeps the prefix apart from the name.
  if (drive && key.size() > 2 && key[2] != '\\')
    key = sys_.DriveCurrentFolder(key[0]) + '|' + key;
  else if (!drive && key.rfind("\\\\", 0) != 0)
    key = sys_.CurrentFolder() + '|' + key;
  // The open file tells its stamp without a second look-up of the path.
  FileInfo info;
  Status st = sys_.OpenForRead(r_.archive, &archive_);
  // If the open file cannot report its size and time, they are asked for by path.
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
  // The parsed directory is reused only when the key, size and time agree and the bytes from the
  // end record on are unchanged. Otherwise it is dropped before reloading, so a failed load leaves
  // nothing cached.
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
  // With no specs, or with "*.*", every entry is taken in directory order. Any name or pattern
  // hits already collected are overwritten, though messages already sent stay sent.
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
    // Each entry is taken at its first matching pattern, and only that pattern is marked used.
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
  // Exact-name hits and pattern hits may repeat or come out of order. Sorting and removing
  // duplicates makes each entry extracted once, in directory order.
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
  // Takes the spare buffers, if any, and leaves the spare empty so that a nested request allocates
  // its own.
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
      // Empty forms are never tried, and a form already in keys is not added twice.
      if (!form.empty() && xtr::TryPassword(form, header, check, &key.crypto) &&
          std::none_of(keys.begin(), keys.end(), [&](const Key& k) { return k.password == form; }))
        keys.push_back(std::move(key));
    }
  };
  add({goodPassword_});
  if (r_.password != nullptr) add(PasswordForms(sys_, r_.password));
  // Allows at most 15 prompts per entry; a negative count means no prompts.
  int asks = std::clamp(r_.passwordReqCount, 0, 15);
  // Prompts only while no form has opened the entry. Once an answer says there are no more
  // passwords, it never prompts again in this run.
  for (int i = 0; keys.empty() && i < asks && !noMorePasswords_; ++i) {
    UnzipCallbackInfo answer;
    Callback(kActionPassword, 0, asks - i, e.name, &answer);
    if (stopped_) return {};
    if (answer.action == kActionNone) noMorePasswords_ = true;
    std::string given(answer.text, strnlen(answer.text, sizeof answer.text));
    // Any answer other than code 1 with non-empty text ends the prompting for this entry.
    if (answer.code != 1 || given.empty()) break;
    add(PasswordForms(sys_, given));
  }
  return keys;
}

}  // namespace morv::xtr

namespace morv {

void RegisterXtrDll() {
  RegisterBuiltinModule({"XTRDLL.DLL",
                         {{"XtrDllExec", reinterpret_cast<EntryPoint>(&XtrDllExec)},
                          {"GetXtrDllVersion", reinterpret_cast<EntryPoint>(&GetXtrDllVersion)}}});
}

}  // namespace morv

extern "C" int32_t GetXtrDllVersion() { return morv::kXtrDllVersion; }

extern "C" int32_t XtrDllExec(UnzipRequest* request) {
  // A null request or a wrong check value returns 0 without ever calling the callback.
  if (request == nullptr || request->check != morv::kUnzipRequestCheck) return 0;
  // A C caller cannot hand the library a platform: the process's, taken once.
  morv::Platform* sys = nullptr;
  try {
    sys = &morv::Sys();
  } catch (...) {
    return 0;
  }
  morv::xtr::ExtractRun run(*request, *sys);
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
  // After an exception, returns the count of entries extracted before it.
  return run.count();
}
