// The extraction request: TArchive hands the extraction library one request
// record and answers its callbacks while it works.
#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/archive.h"
#include "archive/archive_messages.h"
#include "archive/password_dialog.h"

namespace morv {

namespace {

constexpr char kLibraryName[] = "XTRDLL.DLL";
// Every copy into or out of the callback's text area is bounded by this size, with one byte kept
// for the terminating zero.
constexpr size_t kTextSize = sizeof(UnzipCallbackInfo::text);
// Boolean fields of the request are written as -1 for true and 0 for false.
constexpr int32_t kTrue = -1;

bool FileExists(Platform& sys, const std::string& path) {
  return !path.empty() && sys.IsFile(path);
}

// Exactly one backslash between the parts, none added after a drive colon.
std::string JoinPath(const std::string& a, const std::string& b) {
  // A trailing colon counts as a separator, so JoinPath("C:", "x") gives "C:x", while
  // JoinPath("dir\\", "\\x") drops one backslash and gives "dir\\x".
  const bool aSep = !a.empty() && (a.back() == '\\' || a.back() == ':');
  const bool bSep = !b.empty() && b.front() == '\\';
  if (aSep && bSep) return a + b.substr(1);
  if (aSep || bSep) return a + b;
  return a + "\\" + b;
}

// The first limit characters of a UTF-8 text: a limit never cuts one in half.
std::string Characters(const std::string& text, size_t limit) {
  size_t end = 0;
  for (size_t n = 0; end < text.size() && n < limit; ++n) {
    // Each step passes one lead byte and then all continuation bytes (10xxxxxx). With limit 1,
    // "é!" keeps both bytes of "é" and stops before "!".
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// Writes text into the callback's answer area, always zero-terminated.
size_t PutText(UnzipCallbackInfo* info, const std::string& text, size_t limit) {
  // The copy is cut at whichever is smallest: the text, the caller's limit, or the area less its
  // terminator.
  const size_t n = std::min({text.size(), limit, kTextSize - 1});
  std::memcpy(info->text, text.data(), n);
  info->text[n] = '\0';
  return n;
}

}  // namespace

// Only the first 255 characters are kept, counted as UTF-8 characters rather than bytes.
void TArchive::SetPassword(const std::string& password) { password_ = Characters(password, 255); }

// Counts outside 0 to 15 are pulled to the nearer end, so 20 becomes 15.
void TArchive::SetPasswordReqCount(int count) { passwordReqCount_ = std::clamp(count, 0, 15); }

void TArchive::SetLibraryDirectory(const std::string& folder) {
  libraryDirectory_ = folder;
  // One trailing backslash is dropped, and JoinPath adds it back when the library name is
  // appended.
  if (!libraryDirectory_.empty() && libraryDirectory_.back() == '\\') libraryDirectory_.pop_back();
}

void TArchive::SetMinXtrDllVers(int version) {
  // Versions below kOldestXtrDllVers are ignored and the previous minimum stays.
  if (version >= kOldestXtrDllVers) minXtrDllVers_ = version;
}

void TArchive::ExtractSelected() {
  try {
    RunExtraction();
  } catch (...) {
    // Only a failing event handler or a missing UI port gets here.
  }
  // Emptied on every path, so that no stale spec rides along with the next request.
  FileSpecs.clear();
}

void TArchive::RunExtraction() {
  // The count is reset before any check, so a request that stops early reports zero extracted
  // entries.
  extractedCount_ = 0;
  if (!FileExists(sys_, zipFileName_)) {
    ShowComponentMessage(kMsgArchiveMissing);
    return;
  }
  // A nested call, for instance from an event handler while the library is working, returns
  // without doing anything.
  if (extractBusy_) return;

  const int savedCount = passwordReqCount_;
  bool countChanged = false;
  // With no handler, no UI and no password, nothing could answer a password callback, so the
  // library is told to ask zero times. Finish restores the saved count.
  if (Unattended && password_.empty() && !OnPasswordError) {
    passwordReqCount_ = 0;
    countChanged = true;
    ShowComponentMessage(kMsgNoPasswordUnattended);
  }
  CancelRequested = false;
  extractBusy_ = true;
  bool loadedHere = false;
  std::string joined;
  // Finish's destructor runs on every exit below, whether by early return or by exception. It
  // holds references, so it sees the final values of loadedHere and joined.
  struct Finish {
    TArchive& a;
    bool& loadedHere;
    const std::string& joined;
    bool countChanged;
    int savedCount;
    ~Finish() {
      // The joined copy goes whatever happened, also when no library loaded.
      if (!joined.empty()) (void)a.sys_.RemoveFile(joined);
      if (countChanged) a.passwordReqCount_ = savedCount;
      if (loadedHere) a.UnloadUnzipLibrary();
      a.CancelRequested = false;
      a.extractBusy_ = false;
    }
  } finish{*this, loadedHere, joined, countChanged, savedCount};

  // A positive last volume number marks a spanned set. The library then reads the joined temporary
  // copy, and an empty name means the join failed and was already reported.
  if (lastVolumeNumber_ > 0) {
    joined = JoinVolumes();
    if (joined.empty()) return;
  }
  const int32_t version = LoadUnzipLibrary(&loadedHere);
  // A version of 0 means loading or the version check failed, and LoadUnzipLibrary has already
  // reported why.
  if (version == 0) return;

  try {
    // The request owns copies of every text it points at.
    const std::string archive = joined.empty() ? zipFileName_ : joined;
    const std::string password = password_;
    const std::string baseDir = ExtractBaseDir;
    const std::vector<std::string> specTexts = FileSpecs;
    std::vector<UnzipFileSpec> specs(specTexts.size());
    for (size_t i = 0; i < specs.size(); ++i) specs[i].spec = specTexts[i].c_str();

    auto request = std::make_unique<UnzipRequest>();
    request->ownerWindow = Unattended ? 0 : ui_.ApplicationWindow();
    request->caller = this;
    request->version = version;
    request->callback = &TArchive::UnzipCallbackEntry;
    request->trace = Trace ? kTrue : 0;
    request->password = password.c_str();
    request->testOnly = (ExtractOptions & ExtractTest) ? kTrue : 0;
    request->fixed40 = kTrue;
    request->verbose = Verbose || Trace ? kTrue : 0;
    request->update = (ExtractOptions & ExtractUpdate) ? kTrue : 0;
    // When both options are set, update wins and freshen is sent as false.
    request->freshen =
        (ExtractOptions & ExtractFreshen) && !(ExtractOptions & ExtractUpdate) ? kTrue : 0;
    request->dirNames = (ExtractOptions & ExtractDirNames) ? kTrue : 0;
    request->overwrite = (ExtractOptions & ExtractOverwrite) ? kTrue : 0;
    // No specs, or a first spec of "*.*", send a count of 0, although specs still points at the
    // list when it is not empty.
    request->specCount =
        specTexts.empty() || specTexts[0] == "*.*" ? 0 : static_cast<int32_t>(specTexts.size());
    request->archive = archive.c_str();
    request->specs = specs.empty() ? nullptr : specs.data();
    request->passwordReqCount = passwordReqCount_;
    request->baseDir = baseDir.empty() ? nullptr : baseDir.c_str();
    request->check = kUnzipRequestCheck;

    callbackFailed_ = false;
    // request_ is published only for the duration of the call, so the memory-size callback can
    // read outputToMemory.
    request_ = request.get();
    extractedCount_ = xtrDllExec_(request.get());
    request_ = nullptr;
    // callbackFailed_ is set by UnzipCallbackEntry when a callback threw. The failure is reported
    // only after the library has returned.
    if (callbackFailed_) ShowComponentMessage(kMsgRequestFailed);
  } catch (...) {
    request_ = nullptr;
    ShowComponentMessage(kMsgRequestFailed);
  }
}

// Returns the library's version, or 0 after reporting a failure. *loadedHere is true only when
// this call loaded the library and left it loaded, so RunExtraction unloads only what it loaded
// itself.
int32_t TArchive::LoadUnzipLibrary(bool* loadedHere) {
  *loadedHere = false;
  if (library_ == nullptr) {
    LoadLibraryFile();
    *loadedHere = library_ != nullptr;
  }
  int32_t version = 0;
  if (library_ != nullptr && xtrDllExec_ != nullptr && getXtrDllVersion_ != nullptr)
    version = getXtrDllVersion_();
  // A missing entry point or a zero version leaves the library unusable, so it is unloaded.
  if (version == 0) {
    UnloadUnzipLibrary();
    *loadedHere = false;
    ShowComponentMessage(kMsgLibraryNotLoaded, " unloaded");
  }
  if (version < minXtrDllVers_) {
    std::string path;
    if (library_ != nullptr) {
      // The module's path goes into the too-old message below.
      path = sys_.ModulePath(library_);
    } else {
      // The lookup needs a loaded library; it loads one more time for it.
      LoadLibraryFile();
      if (library_ == nullptr || xtrDllExec_ == nullptr || getXtrDllVersion_ == nullptr ||
          getXtrDllVersion_() == 0)
        ShowComponentMessage(kMsgLibraryNotLoaded, " unloaded");
      UnloadUnzipLibrary();
    }
    // Any version below the minimum ends with the library unloaded and 0 returned.
    ShowComponentMessage(kMsgOldLibrary, path);
    UnloadUnzipLibrary();
    *loadedHere = false;
    return 0;
  }
  if (Verbose && OnMessage) {
    OnMessage(
        *this, 0,
        "Loaded XtrDll ver: " + std::to_string(version) + " from " + sys_.ModulePath(library_));
  }
  return version;
}

std::string TArchive::LibraryFile() const {
  // Search order: XTRDLL.DLL inside the configured folder. A folder starting with '.' is also
  // tried under the program folder. Otherwise the bare name is passed to LoadModule.
  if (libraryDirectory_.empty()) return kLibraryName;
  const std::string path = JoinPath(libraryDirectory_, kLibraryName);
  if (FileExists(sys_, path)) return path;
  if (libraryDirectory_[0] == '.') {
    // For a folder ".\\libs", this tries ProgramFolder + "\\.\\libs\\XTRDLL.DLL".
    const std::string beside = JoinPath(sys_.ProgramFolder(), path);
    if (FileExists(sys_, beside)) return beside;
  }
  return kLibraryName;
}

void TArchive::LoadLibraryFile() {
  try {
    ModuleHandle module = nullptr;
    // On failure, library_ stays null, which callers check.
    if (!sys_.LoadModule(LibraryFile(), &module).ok() || module == nullptr) {
      ShowComponentMessage(kMsgLibraryNotLoaded);
      return;
    }
    library_ = module;
    if (Trace) {
      std::string extra(" ");  // built in steps: GCC 12 misreads " " + string at -O3
      extra += sys_.ModulePath(module);
      ShowComponentMessage(kMsgLibraryLoaded, extra);
    }
    // A missing entry point is reported but the module stays loaded. LoadUnzipLibrary checks both
    // pointers before calling either.
    xtrDllExec_ = reinterpret_cast<XtrDllExecFn>(sys_.FindEntryPoint(module, "XtrDllExec"));
    if (xtrDllExec_ == nullptr) ShowComponentMessage(kMsgNoExecEntry);
    getXtrDllVersion_ =
        reinterpret_cast<GetXtrDllVersionFn>(sys_.FindEntryPoint(module, "GetXtrDllVersion"));
    if (getXtrDllVersion_ == nullptr) ShowComponentMessage(kMsgNoVersionEntry);
  } catch (...) {
  }
}

void TArchive::UnloadUnzipLibrary() {
  // All three pointers are cleared together, so later null checks see a consistent unloaded state.
  if (library_ != nullptr) sys_.UnloadModule(library_);
  library_ = nullptr;
  xtrDllExec_ = nullptr;
  getXtrDllVersion_ = nullptr;
}

int32_t TArchive::UnzipCallbackEntry(UnzipCallbackInfo* info) {
  // caller was set to this when the request was built, which routes the static entry back to its
  // object.
  auto* archive = static_cast<TArchive*>(info->caller);
  try {
    return archive->UnzipCallback(info);
  } catch (...) {
    // Nothing may unwind through the library; the request stops and is
    // reported once it returns.
    archive->callbackFailed_ = true;
    return kCallbackStop;
  }
}

int32_t TArchive::UnzipCallback(UnzipCallbackInfo* info) {
  // Only the bytes up to the first zero inside the area are used. Trailing spaces and control
  // characters are then dropped, and slashes become backslashes.
  std::string text(info->text, std::find(info->text, info->text + kTextSize, '\0'));
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  std::replace(text.begin(), text.end(), '/', '\\');
  const int64_t value = info->value;

  switch (info->action) {
    case kActionStartFile:
      // OnProgress receives a kind: 0 start of a file, 1 progress, 2 end of work, 3 total files, 4
      // total size.
      if (OnProgress) OnProgress(*this, 0, text, value);
      break;
    case kActionProgress:
      if (OnProgress) OnProgress(*this, 1, "", value);
      break;
    case kActionEndOfWork:
      if (OnProgress) OnProgress(*this, 2, "", 0);
      break;
    case kActionMessage:
      lastMessage_ = text;
      if (info->code != 0) {
        // The low byte is kept as the short error code, and the full code alongside it.
        lastErrorCode_ = info->code & 0xFF;
        lastFullErrorCode_ = info->code;
      }
      if (OnMessage) OnMessage(*this, info->code, text);
      break;
    case kActionTotalFiles:
      if (OnProgress) OnProgress(*this, 3, "", value);
      break;
    case kActionTotalSize:
      totalSize_ = value;
      if (OnProgress) OnProgress(*this, 4, "", value);
      break;
    case kActionNewName:
      if (OnSetNewName) {
        std::string name = text;
        OnSetNewName(*this, name);
        // Code 1 tells the library a new name was written into text. Code 0 leaves the name as it
        // was.
        info->code = name != text ? 1 : 0;
        if (info->code != 0) PutText(info, name, kTextSize - 1);
      }
      break;
    case kActionPassword:
      AnswerPassword(info);
      break;
    case kActionCrcError:
      if (OnCRC32Error) {
        bool extract = true;
        OnCRC32Error(*this, text, static_cast<uint32_t>(info->code),
                     static_cast<uint32_t>(info->value), extract);
        info->code = extract ? 1 : 0;
      } else {
        // Without a handler, the reply code is 2.
        info->code = 2;
      }
      break;
    case kActionOverwrite:
      if (OnExtractOverwrite) {
        // The low byte of value carries the library's proposed answer, which the handler may
        // change.
        bool overwrite = (info->value & 0xFF) != 0;
        OnExtractOverwrite(*this, text, (info->code & 0xFFFF) != 0, overwrite);
        info->value = overwrite ? 1 : 0;
      }
      break;
    case kActionSkipped:
      if (info->code != 0) {
        lastErrorCode_ = info->code & 0xFF;
        lastFullErrorCode_ = info->code;
      }
      if (OnExtractSkipped)
        OnExtractSkipped(*this, text, static_cast<int>(info->value & 0xFF) - 1, info->code);
      break;
    case kActionComment:
      if (OnFileComment) {
        std::string comment = text;
        bool changed = false;
        OnFileComment(*this, text, comment, changed);
        // The reply's value is the number of bytes actually written, at most 511 and also bounded
        // by the area.
        info->value = static_cast<intptr_t>(PutText(info, comment, 511));
        info->code = changed ? 1 : 0;
      }
      break;
    case kActionMemorySize:
      if (request_ != nullptr && request_->outputToMemory != 0) {
        try {
          // The buffer is grown to the size the library asks for, and its address is handed back.
          // On a failed allocation the reply is code 1 with a null address.
          memoryOutput_.resize(static_cast<size_t>(info->value));
          info->value = reinterpret_cast<intptr_t>(memoryOutput_.data());
        } catch (const std::exception&) {
          info->code = 1;
          info->value = 0;
        }
      }
      break;
    default:
      break;
  }

  // The flag is read before ProcessMessages, so a cancel made during this pump takes effect at the
  // next callback.
  const bool cancel = CancelRequested;
  ui_.ProcessMessages();
  return cancel ? kCallbackStop : kCallbackContinue;
}

void TArchive::AnswerPassword(UnzipCallbackInfo* info) {
  // Bit 0 of code asks for a confirmed password.
  const bool confirm = (info->code & 1) != 0;
  std::string answer;
  // value carries the library's request count, capped at 15.
  int count = static_cast<int>(std::min<intptr_t>(info->value, 15));
  bool noToAll = false;
  if (OnPasswordError) {
    int action = 0;
    OnPasswordError(*this, info->isCompressor != 0, confirm, answer, count, action);
    // The handler's action 2 means no to all, and action 3 cancels the whole request.
    noToAll = action == 2;
    if (action == 3) CancelRequested = true;
  } else if (Unattended) {
    ShowComponentMessage(confirm ? kMsgConfirmedPasswordUnattended : kMsgPasswordUnattended);
  } else {
    // The table has no caption for kMsgPasswordCaption, so the fallback shows without a number.
    TPasswordDlg first(kMissingMessageText, TableText(kMsgPasswordPrompt), confirm ? 2 : 3);
    const int result = first.Run(ui_);
    noToAll = result == kResultNoToAll;
    if (result == kResultOk) answer = first.Text();
    // The second dialog runs only for confirmation of a non-empty answer. A mismatch clears the
    // answer, so the reply becomes code 0.
    if (confirm && !answer.empty()) {
      TPasswordDlg second(kMissingMessageText, TableText(kMsgPasswordAgainPrompt), 2);
      const std::string again = second.Run(ui_) == kResultOk ? second.Text() : "";
      if (again != answer) {
        ShowComponentMessage(kMsgPasswordsDiffer);
        answer.clear();
      }
    }
  }
  if (!answer.empty()) {
    // The reply is cut to 80 characters. Code 1 with the count signals that a password is given.
    PutText(info, Characters(answer, 80), kTextSize - 1);
    info->code = 1;
    info->value = std::min(count, 15);
  } else {
    info->code = 0;
    info->value = 0;
  }
  // For no to all, the action field itself is rewritten to kActionNone as part of the reply.
  if (noToAll) info->action = kActionNone;
}

}  // namespace morv
