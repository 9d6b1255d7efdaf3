/*
 * Wraps a target platform so that tests can inject failures. Each path call first asks Gone, which
 * counts calls on vanishDrive and fails them with kErrorNotReady for good once more than
 * vanishAfter have run. Counted knobs make exactly the n-th rename, folder creation, read open or
 * copy fail with its code, and writes and copies draw down diskSpace. Opened files are wrapped too
 * and keep a pointer back to this object, so they fail on a vanished drive and share the same disk
 * budget.
 */
#include "platform/testing/fault_platform.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace morv {

namespace {

Status NotReady() { return Status::Error(kErrorNotReady); }

// Case-blind comparison of whole names through toupper; names of different lengths never match.
bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

class FaultReadable : public ReadableFile {
 public:
  FaultReadable(std::unique_ptr<ReadableFile> inner, FaultPlatform* owner, bool onDrive)
      : inner_(std::move(inner)), owner_(owner), onDrive_(onDrive) {}
  Status Read(void* buffer, size_t n, size_t* got) override {
    // Read, Seek and Size only look at vanished() without counting, so they fail once the drive is
    // gone but never bring that moment nearer.
    if (onDrive_ && owner_->vanished()) {
      *got = 0;
      return NotReady();
    }
    return inner_->Read(buffer, n, got);
  }
  Status Seek(uint64_t offset) override {
    return onDrive_ && owner_->vanished() ? NotReady() : inner_->Seek(offset);
  }
  Status Size(uint64_t* size) override {
    return onDrive_ && owner_->vanished() ? NotReady() : inner_->Size(size);
  }
  // Stamp, unlike the other reads, counts as a drive call.
  Status Stamp(uint64_t* size, int64_t* modified) override {
    return onDrive_ && owner_->CountDriveCall() ? NotReady() : inner_->Stamp(size, modified);
  }

 private:
  std::unique_ptr<ReadableFile> inner_;
  FaultPlatform* owner_;
  bool onDrive_;
};

class FaultWritable : public WritableFile {
 public:
  FaultWritable(std::unique_ptr<WritableFile> inner, FaultPlatform* owner, bool onDrive,
                bool replacement = false)
      : inner_(std::move(inner)), owner_(owner), onDrive_(onDrive), replacement_(replacement) {}
  Status Append(const void* data, size_t n) override {
    // inner_ is empty after a refused replacement Close, so any later use reports
    // kErrorInvalidHandle.
    if (!inner_) return Status::Error(kErrorInvalidHandle);
    if (onDrive_ && owner_->vanished()) return NotReady();
    // With diskSpace 10 and n 25, Consume sets fits to 10 and leaves 0: the 10 bytes are written
    // and then kErrorDiskFull is returned. An error from the inner append takes precedence.
    uint64_t fits = n;
    bool all = owner_->Consume(n, &fits);
    Status s = inner_->Append(data, static_cast<size_t>(fits));
    if (!s.ok()) return s;
    return all ? Status::Ok() : Status::Error(kErrorDiskFull);
  }
  Status SetModifiedTime(int64_t t) override {
    if (!inner_) return Status::Error(kErrorInvalidHandle);
    return onDrive_ && owner_->CountDriveCall() ? NotReady() : inner_->SetModifiedTime(t);
  }
  Status Close() override {
    // A replacement is put in place at Close, so closing counts as a drive call and as a rename,
    // sharing renames and failRenameAt with RenameFile. On refusal the inner file is destroyed
    // without its Close being called.
    if (replacement_) {
      // A replacement that is not put in place goes, as the platform's does.
      Status refused;
      if (onDrive_ && owner_->CountDriveCall())
        refused = NotReady();
      else if (++owner_->renames == owner_->failRenameAt)
        refused = Status::Error(owner_->failCode);
      if (!refused.ok()) {
        inner_.reset();
        return refused;
      }
    }
    if (!inner_) return Status::Error(kErrorInvalidHandle);
    Status s = inner_->Close();
    // A close that succeeds after the drive vanished still reports kErrorNotReady; this check
    // counts no call.
    return s.ok() && onDrive_ && owner_->vanished() ? NotReady() : s;
  }

 private:
  std::unique_ptr<WritableFile> inner_;
  FaultPlatform* owner_;
  bool onDrive_;
  bool replacement_;
};

}  // namespace

bool FaultPlatform::OnVanishDrive(const std::string& path) {
  std::string full;
  // The first character of the full path is taken as its drive letter; a vanishDrive of 0 turns
  // the fault off.
  return vanishDrive != 0 && target()->FullPath(path, &full).ok() &&
         std::toupper(static_cast<unsigned char>(full[0])) ==
             std::toupper(static_cast<unsigned char>(vanishDrive));
}

bool FaultPlatform::Gone(const std::string& path) {
  return OnVanishDrive(path) && CountDriveCall();
}

bool FaultPlatform::CountDriveCall() {
  // The count comes before the comparison. With vanishAfter 2, calls one and two pass and the
  // third and every later one fail, since vanished_ is never cleared.
  if (++driveCalls > vanishAfter) vanished_ = true;
  return vanished_;
}

bool FaultPlatform::Consume(uint64_t bytes, uint64_t* fits) {
  *fits = bytes;
  // A negative budget means no limit: everything fits and nothing is taken. Otherwise the budget
  // stops at zero.
  if (diskSpace < 0) return true;
  *fits = std::min<uint64_t>(bytes, static_cast<uint64_t>(diskSpace));
  diskSpace -= static_cast<int64_t>(*fits);
  return *fits == bytes;
}

Status FaultPlatform::SetCurrentFolder(const std::string& p) {
  return Gone(p) ? NotReady() : target()->SetCurrentFolder(p);
}
Status FaultPlatform::GetAttributes(const std::string& p, uint32_t* a) {
  return Gone(p) ? NotReady() : target()->GetAttributes(p, a);
}
bool FaultPlatform::IsFolder(const std::string& p) { return !Gone(p) && target()->IsFolder(p); }
bool FaultPlatform::IsFile(const std::string& p) { return !Gone(p) && target()->IsFile(p); }
Status FaultPlatform::GetFileInfo(const std::string& p, FileInfo* i) {
  return Gone(p) ? NotReady() : target()->GetFileInfo(p, i);
}
Status FaultPlatform::SetAttributes(const std::string& p, uint32_t a) {
  return Gone(p) ? NotReady() : target()->SetAttributes(p, a);
}
Status FaultPlatform::ListDirectory(const std::string& f, const std::string& m,
                                    std::vector<DirEntry>* e) {
  return Gone(f) ? NotReady() : target()->ListDirectory(f, m, e);
}
Status FaultPlatform::MakeFolder(const std::string& p) {
  if (Gone(p)) return NotReady();
  // The counter moves only after Gone has passed, so a call refused for a vanished drive is not
  // counted here.
  if (++makeFolders == failMakeFolderAt) return Status::Error(failCode);
  return target()->MakeFolder(p);
}
Status FaultPlatform::RemoveFolder(const std::string& p) {
  return Gone(p) ? NotReady() : target()->RemoveFolder(p);
}
Status FaultPlatform::RemoveFile(const std::string& p) {
  return Gone(p) ? NotReady() : target()->RemoveFile(p);
}
Status FaultPlatform::RenameFile(const std::string& f, const std::string& t, bool r) {
  // The target is checked only when the source passes; each Gone counts only when its path lies on
  // vanishDrive.
  if (Gone(f) || Gone(t)) return NotReady();
  if (++renames == failRenameAt) return Status::Error(failCode);
  return target()->RenameFile(f, t, r);
}

Status FaultPlatform::CopyFileTo(const std::string& s, const std::string& t, bool failIfExists,
                                 const std::function<void(uint64_t, uint64_t)>& cb,
                                 FileInfo* sourceInfo) {
  if (Gone(s) || Gone(t)) return NotReady();
  uint32_t attributes = 0;
  // Refused before any byte moves: not a copy that breaks.
  if (failIfExists && target()->GetAttributes(t, &attributes).ok())
    return Status::Error(kErrorFileExists);
  // A copy that breaks leaves nothing of itself, as the platform's does.
  if (++copies == failCopyAt) return Status::Error(failCopyCode);
  // The whole source size is charged before copying. When it does not fit, nothing is taken and
  // the target copy never starts.
  if (diskSpace >= 0) {
    FileInfo info;
    Status st = target()->GetFileInfo(s, &info);
    if (!st.ok()) return st;
    if (info.size > static_cast<uint64_t>(diskSpace)) return Status::Error(kErrorDiskFull);
    diskSpace -= static_cast<int64_t>(info.size);
  }
  return target()->CopyFileTo(s, t, failIfExists, cb, sourceInfo);
}

Status FaultPlatform::CreateFreshFile(const std::string& f, const std::string& p, std::string* n,
                                      std::unique_ptr<WritableFile>* w) {
  if (Gone(f)) return NotReady();
  if (w == nullptr) return target()->CreateFreshFile(f, p, n, nullptr);
  std::unique_ptr<WritableFile> inner;
  Status s = target()->CreateFreshFile(f, p, n, &inner);
  if (!s.ok()) return s;
  *w = std::make_unique<FaultWritable>(std::move(inner), this, OnVanishDrive(f));
  return Status::Ok();
}
Status FaultPlatform::SetModifiedTime(const std::string& p, int64_t t) {
  return Gone(p) ? NotReady() : target()->SetModifiedTime(p, t);
}
Status FaultPlatform::SetPermissions(const std::string& p, uint32_t m) {
  return Gone(p) ? NotReady() : target()->SetPermissions(p, m);
}

Status FaultPlatform::OpenForRead(const std::string& p, std::unique_ptr<ReadableFile>* f) {
  if (Gone(p)) return NotReady();
  if (++opensForRead == failOpenForReadAt) return Status::Error(failCode);
  std::unique_ptr<ReadableFile> inner;
  Status s = target()->OpenForRead(p, &inner);
  if (!s.ok()) return s;
  // Whether the file lies on vanishDrive is fixed at open time; OnVanishDrive counts nothing, so
  // the open costs only the call that Gone made.
  const bool onDrive = OnVanishDrive(p);
  *f = std::make_unique<FaultReadable>(std::move(inner), this, onDrive);
  return Status::Ok();
}

Status FaultPlatform::OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) {
  if (Gone(p)) return NotReady();
  std::unique_ptr<WritableFile> inner;
  Status s = target()->OpenForWrite(p, &inner);
  if (!s.ok()) return s;
  const bool onDrive = OnVanishDrive(p);
  *f = std::make_unique<FaultWritable>(std::move(inner), this, onDrive);
  return Status::Ok();
}

Status FaultPlatform::OpenReplacement(const std::string& p, std::unique_ptr<WritableFile>* f) {
  if (Gone(p)) return NotReady();
  std::unique_ptr<WritableFile> inner;
  Status s = target()->OpenReplacement(p, &inner);
  if (!s.ok()) return s;
  *f = std::make_unique<FaultWritable>(std::move(inner), this, OnVanishDrive(p), true);
  return Status::Ok();
}

DriveType FaultPlatform::DriveTypeOf(const std::string& r) {
  // A drive whose medium is gone keeps its type, as a CD drive without a disc does.
  (void)Gone(r);
  return target()->DriveTypeOf(r);
}
Status FaultPlatform::GetVolumeInfo(const std::string& r, VolumeInfo* i) {
  return Gone(r) ? NotReady() : target()->GetVolumeInfo(r, i);
}
Status FaultPlatform::GetDiskSpace(const std::string& r, uint64_t* f, uint64_t* t) {
  if (Gone(r)) return NotReady();
  Status s = target()->GetDiskSpace(r, f, t);
  // The reported free space is capped at the remaining budget, so callers see the limit that
  // Append and CopyFileTo enforce; the total is left as the target reports it.
  if (s.ok() && diskSpace >= 0) *f = std::min<uint64_t>(*f, static_cast<uint64_t>(diskSpace));
  return s;
}

Status FaultPlatform::LoadModule(const std::string& n, ModuleHandle* m) {
  // Only a name holding a separator or colon is treated as lying on a drive. Its file part, after
  // the last of those, matches failModule with or without an added .DLL, so "foo" matches
  // "FOO.DLL".
  if (n.find_first_of("\\/:") != std::string::npos && Gone(n)) return NotReady();
  std::string file = n.substr(n.find_last_of("\\/:") + 1);
  if (!failModule.empty() && (SameName(file, failModule) || SameName(file + ".DLL", failModule)))
    return Status::Error(kErrorModNotFound);
  return target()->LoadModule(n, m);
}

EntryPoint FaultPlatform::FindEntryPoint(ModuleHandle m, const std::string& n) {
  // The entry point name must match exactly, with case, whichever module is asked.
  if (!missingEntryPoint.empty() && n == missingEntryPoint) return nullptr;
  return target()->FindEntryPoint(m, n);
}

}  // namespace morv
