// Everything the installer asks of the operating system, behind one
// interface. Paths above this layer use Windows syntax only (drive letter,
// colon, backslashes) and UTF-8 text; an implementation maps them onto its
// own file system. Failures carry the error codes Windows reports, since the
// installer's messages quote them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// Windows error codes used by the installer and its messages.
enum WinError : uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidDrive = 15,
  kErrorNotSameDevice = 17,
  kErrorNoMoreFiles = 18,
  kErrorWriteProtect = 19,
  kErrorNotReady = 21,
  kErrorCrc = 23,
  kErrorSeek = 25,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorGenFailure = 31,
  kErrorSharingViolation = 32,
  kErrorHandleEof = 38,
  kErrorNotSupported = 50,
  kErrorBadNetPath = 53,
  kErrorUnexpectedNetwork = 59,
  kErrorNetNameDeleted = 64,
  kErrorBadNetName = 67,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInvalidName = 123,
  kErrorModNotFound = 126,
  kErrorProcNotFound = 127,
  kErrorDirNotEmpty = 145,
  kErrorBadPathname = 161,
  kErrorAlreadyExists = 183,
  kErrorFilenameExcedRange = 206,
  kErrorDirectory = 267,
  kErrorIoDevice = 1117,
  kErrorDeviceNotConnected = 1167,
  kErrorConnectionUnavailable = 1201,
  kErrorNoNetOrBadPath = 1203,
  kErrorNetworkUnreachable = 1231,
  kErrorNotConnected = 2250,
  kErrorNotAReparsePoint = 4390,
  // The system's shell objects failing without a Win32 error; bit 29 marks
  // a code of the program's own, which no system code carries.
  kErrorShellFailure = 0x20000001,
};

// The French reason for an error code, as a Windows system in French words
// it ("espace insuffisant sur le disque" for 112); a general one for a code
// this list does not hold.
const char* ErrorReason(uint32_t code);

// Result of a platform call: success, or the Windows error code.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(uint32_t code) { return Status(code == 0 ? kErrorGenFailure : code); }
  bool ok() const { return code_ == 0; }
  uint32_t code() const { return code_; }
  bool operator==(const Status& other) const = default;

 private:
  explicit Status(uint32_t code) : code_(code) {}
  uint32_t code_ = 0;
};

// File attribute bits, as Windows numbers them.
enum FileAttr : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolumeLabel = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
};

// Drive types, as GetDriveType reports them.
enum class DriveType : uint32_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

struct DirEntry {
  std::string name;  // as stored, UTF-8 (bytes that are not UTF-8 read as Windows-1252)
  uint32_t attributes = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

struct FileInfo {
  uint32_t attributes = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

// A wall-clock date and time; month and day from 1.
struct CivilTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct VolumeInfo {
  std::string label;
  std::string fileSystem;
  uint32_t serial = 0;
  bool casePreserved = true;
  bool caseSensitive = false;
};

class ReadableFile {
 public:
  ReadableFile() = default;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  virtual ~ReadableFile() = default;

  // Reads up to n bytes at the current position; *got is 0 at the end.
  virtual Status Read(void* buffer, size_t n, size_t* got) = 0;
  // Moves the position to offset bytes from the start. Seeking past the end is allowed.
  virtual Status Seek(uint64_t offset) = 0;
  virtual Status Size(uint64_t* size) = 0;
  // Size and time stamp of the open file as it was opened, without looking
  // its path up again; 50 where the handle cannot tell them.
  virtual Status Stamp(uint64_t* /*size*/, int64_t* /*modified*/) {
    return Status::Error(kErrorNotSupported);
  }
};

class WritableFile {
 public:
  WritableFile() = default;
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;
  virtual ~WritableFile() = default;

  // Writes all n bytes or fails (112 when the disk is full).
  virtual Status Append(const void* data, size_t n) = 0;
  // Sets the time stamp through the handle, after the last Append; 50 where
  // the handle cannot.
  virtual Status SetModifiedTime(int64_t /*secondsSinceEpoch*/) {
    return Status::Error(kErrorNotSupported);
  }
  // Flushes and closes; a failure here means the data may not be on disk.
  virtual Status Close() = 0;
};

// A loaded module; entry points are plain function addresses.
using ModuleHandle = void*;
using EntryPoint = void (*)();

// Table of entry points that a module built into the program exports.
struct BuiltinModule {
  std::string name;  // compared without regard to case, e.g. "XTRDLL.DLL"
  std::vector<std::pair<std::string, EntryPoint>> exports;
};

// Every call takes Windows paths (absolute, or relative to the current
// folder) and reports failure as the Windows error code. Besides the codes
// named below, any call may fail with kErrorInvalidName for a name that
// cannot be a path, kErrorInvalidDrive for a drive letter with no mapping,
// kErrorNotReady for a drive without medium, kErrorAccessDenied when the
// system refuses, and the system's own code for anything else.
class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // --- Current folder -----------------------------------------------------
  // The current folder in canonical form: no trailing backslash except for a
  // drive root ("C:\").
  virtual std::string CurrentFolder() = 0;
  // Makes path (absolute or relative, trailing backslash allowed) current.
  // Fails with kErrorFileNotFound or kErrorPathNotFound when it is missing,
  // kErrorDirectory when it names a file; the current folder then stays.
  virtual Status SetCurrentFolder(const std::string& path) = 0;
  // The folder that "X:" stands for: the last current folder on that drive,
  // else its root.
  virtual std::string DriveCurrentFolder(char letter) = 0;
  // Absolute, canonical form of path: relative parts resolved against the
  // current folder, "." and ".." applied, separators made single. Touches no
  // disk; fails only with kErrorInvalidName or kErrorInvalidDrive.
  virtual Status FullPath(const std::string& path, std::string* full) = 0;

  // --- Files and folders --------------------------------------------------
  // Attributes (FileAttr bits) of a file or folder. Fails with
  // kErrorFileNotFound, or kErrorPathNotFound when a folder on the way is
  // missing. Both systems read them with the rest of GetFileInfo.
  virtual Status GetAttributes(const std::string& path, uint32_t* attributes) {
    FileInfo info;
    Status s = GetFileInfo(path, &info);
    if (s.ok()) *attributes = info.attributes;
    return s;
  }
  // Attributes, size and time stamp; fails as GetAttributes does.
  virtual Status GetFileInfo(const std::string& path, FileInfo* info) = 0;
  // Whether path names a folder: the folder bit of GetAttributes, without
  // the cost of reading the other attributes. False on any failure.
  virtual bool IsFolder(const std::string& path) = 0;
  // Whether path names a file, not a folder, also without reading attributes.
  virtual bool IsFile(const std::string& path) = 0;
  // Sets read-only, hidden, system and archive; other bits are ignored.
  // Fails as GetAttributes does when path is missing.
  virtual Status SetAttributes(const std::string& path, uint32_t attributes) = 0;
  // Entries of folder whose names match mask (Windows wildcard rules, "*.*"
  // matches every name). "." and ".." are reported in every folder but a
  // drive root, as Windows does. A mask that matches nothing gives an empty
  // list and success. Order is the file system's. Fails with
  // kErrorPathNotFound when folder is missing, kErrorDirectory for a file.
  virtual Status ListDirectory(const std::string& folder, const std::string& mask,
                               std::vector<DirEntry>* entries) = 0;
  // Creates one folder. Fails with kErrorAlreadyExists when the name exists
  // (folder or file), kErrorPathNotFound when the parent is missing.
  virtual Status MakeFolder(const std::string& path) = 0;
  // Removes an empty folder. Fails with kErrorDirectory for a file,
  // kErrorDirNotEmpty when it holds entries, kErrorSharingViolation for the
  // current folder.
  virtual Status RemoveFolder(const std::string& path) = 0;
  // Removes a file. Fails with kErrorAccessDenied for a folder or a
  // read-only file, kErrorFileNotFound when missing.
  virtual Status RemoveFile(const std::string& path) = 0;
  // Renames a file or folder. An existing target fails with
  // kErrorAlreadyExists, or with replace is replaced atomically (a folder or
  // read-only target fails with kErrorAccessDenied). A folder cannot move to
  // another drive (kErrorNotSameDevice); a file is copied and removed.
  virtual Status RenameFile(const std::string& from, const std::string& to, bool replace) = 0;
  // Copies source to target with its time stamp and attributes, in slices;
  // after each slice onSlice(done, total) is called so that the caller can
  // repaint. With failIfExists a target already there, in any spelling, is
  // left alone and the copy fails with kErrorFileExists; otherwise it is
  // overwritten, except a read-only or folder target (kErrorAccessDenied) or
  // the source itself (kErrorSharingViolation). A copy that fails leaves no
  // target behind (kErrorDiskFull when the disk fills). sourceInfo, when
  // given, receives what GetFileInfo told of the source.
  virtual Status CopyFileTo(const std::string& source, const std::string& target, bool failIfExists,
                            const std::function<void(uint64_t, uint64_t)>& onSlice,
                            FileInfo* sourceInfo) = 0;
  // Creates a new file in folder, exclusively, under a name no file bears:
  // the first three characters of prefix, a hexadecimal number, ".tmp".
  // Returns its name and, when file is given, keeps it open for writing.
  // Fails with kErrorPathNotFound when folder is missing, kErrorDirectory
  // when it is a file, kErrorFileExists when no free name is found.
  virtual Status CreateFreshFile(const std::string& folder, const std::string& prefix,
                                 std::string* name, std::unique_ptr<WritableFile>* file) = 0;
  // The folder for temporary files, with a trailing backslash.
  virtual std::string TempFolder() = 0;
  // Sets the modification time; fails as GetAttributes does when missing.
  virtual Status SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch) = 0;
  // Sets the POSIX permission bits (0755 …) where the platform has them;
  // succeeds without effect elsewhere.
  virtual Status SetPermissions(const std::string& path, uint32_t mode) = 0;
  // True when a and b name one existing file, whatever drive or case spells
  // them; false when either is missing.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // Opens an existing file for reading. Fails as GetAttributes does when it
  // is missing, with kErrorAccessDenied for a folder.
  virtual Status OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file) = 0;
  // Opens for writing, creating or truncating the file. Fails with
  // kErrorPathNotFound when its folder is missing, kErrorAccessDenied for a
  // folder or a read-only file.
  virtual Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) = 0;
  // A new version of path: Close() puts it in place at once, over the file
  // there in whatever case it is spelled, which stays whole until then;
  // destroyed unclosed, it goes and leaves path as it was. Fails with 3 when
  // the folder is missing, 5 when path is a folder or read-only.
  virtual Status OpenReplacement(const std::string& path, std::unique_ptr<WritableFile>* file) = 0;

  // --- Drives and volumes ---------------------------------------------------
  // Bit 0 = A: … bit 25 = Z: for every drive letter that is mapped.
  virtual uint32_t LogicalDrives() = 0;
  // The type of the drive whose root is "X:\"; DriveType::NoRootDir when the
  // letter is not mapped. Never fails.
  virtual DriveType DriveTypeOf(const std::string& root) = 0;
  // Label, file system and case rules of the volume at root ("X:\"); an
  // unreadable label is empty, not a failure. Fails with kErrorNotReady
  // when the drive has no medium, kErrorInvalidDrive when unmapped.
  virtual Status GetVolumeInfo(const std::string& root, VolumeInfo* info) = 0;
  // Free and total bytes of the volume at root; fails as GetVolumeInfo does.
  virtual Status GetDiskSpace(const std::string& root, uint64_t* freeBytes,
                              uint64_t* totalBytes) = 0;
  // The size of the volume's allocation unit, which every file's size is
  // rounded up to on it; fails as GetVolumeInfo does.
  virtual Status GetClusterSize(const std::string& root, uint64_t* bytes) = 0;
  // Network name of a remote drive ("X:"); fails with kErrorNotConnected
  // when it is not remote, and with kErrorConnectionUnavailable, the name
  // given all the same, for a remembered connection whose server is away.
  virtual Status GetNetworkConnection(const std::string& drive, std::string* name) = 0;

  // --- Desktop and host -----------------------------------------------------
  // The current user's desktop folder, created when missing; fails with the
  // system's code when it can be neither found nor made.
  virtual Status DesktopFolder(std::string* path) = 0;
  // Puts beside the shell link at linkPath what the host needs to start
  // target from the desktop: on Linux a freedesktop launcher that starts it
  // with Wine. Succeeds without effect where shell links start programs
  // themselves.
  virtual Status AddDesktopLauncher(const std::string& linkPath, const std::string& name,
                                    const std::string& target, const std::string& workingDir) = 0;
  // Writes the shell link file linkPath, replacing one of that name, through
  // the system's own shell link object. Fails with kErrorNotSupported where
  // the system has none: the caller then writes the file itself.
  virtual Status SaveShellLink(const std::string& linkPath, const std::string& target,
                               const std::string& workingDir, const std::string& description,
                               uint32_t showCommand) = 0;
  // The native path that a Windows path stands for, and back; the identity
  // where the two are one. FromHostPath fails with kErrorPathNotFound when no
  // drive holds the path.
  virtual Status ToHostPath(const std::string& path, std::string* host) = 0;
  virtual Status FromHostPath(const std::string& host, std::string* path) = 0;
  // The folder of the running program (Windows syntax, no trailing backslash).
  virtual std::string ProgramFolder() = 0;
  // Milliseconds from an arbitrary, fixed origin; never goes back.
  virtual uint64_t TickCount() = 0;
  // Seconds since 1970-01-01 UTC of a wall-clock time in the user's time
  // zone, under the offset in force at that moment (archive stamps are
  // local time). Fields outside their range carry over, as in mktime.
  virtual int64_t LocalTimeToEpoch(const CivilTime& local) = 0;

  // --- Modules ---------------------------------------------------------------
  // Loads a module by bare name (the program's folder and the system's, never
  // the current folder) or by path; fails with kErrorModNotFound.
  virtual Status LoadModule(const std::string& name, ModuleHandle* module) = 0;
  // Null when the module does not export name.
  virtual EntryPoint FindEntryPoint(ModuleHandle module, const std::string& name) = 0;
  virtual void UnloadModule(ModuleHandle module) = 0;
  // The full path the module was loaded from.
  virtual std::string ModulePath(ModuleHandle module) = 0;

  // --- Text ------------------------------------------------------------------
  // Order of two names in a listing: without regard to case, accented
  // letters beside their base letters, a blank before punctuation. <0, 0, >0.
  virtual int CompareNames(const std::string& a, const std::string& b) = 0;
  // A byte string whose plain byte order is the CompareNames order, for
  // sorting many names.
  virtual std::string NameSortKey(const std::string& name) = 0;
  // Full Unicode case folding ("É" and "é" fold alike).
  virtual std::string FoldCase(const std::string& text) = 0;
  // Text in code page 850 or 1252 (the OEM and ANSI pages of a French
  // Windows) as UTF-8.
  virtual std::string DecodeCodePage(unsigned codePage, std::string_view bytes) = 0;
};

// Forwards every call to another platform, so that a test wrapper overrides
// only what it breaks.
class PlatformWrapper : public Platform {
 public:
  explicit PlatformWrapper(Platform* target) : target_(target) {}
  Platform* target() const { return target_; }

 protected:
  // For a wrapper that stands for one platform, then another.
  void Retarget(Platform* target) { target_ = target; }

 public:
  std::string CurrentFolder() override { return target_->CurrentFolder(); }
  Status SetCurrentFolder(const std::string& p) override { return target_->SetCurrentFolder(p); }
  std::string DriveCurrentFolder(char l) override { return target_->DriveCurrentFolder(l); }
  Status FullPath(const std::string& p, std::string* f) override { return target_->FullPath(p, f); }
  Status GetAttributes(const std::string& p, uint32_t* a) override {
    return target_->GetAttributes(p, a);
  }
  Status GetFileInfo(const std::string& p, FileInfo* i) override {
    return target_->GetFileInfo(p, i);
  }
  Status SetAttributes(const std::string& p, uint32_t a) override {
    return target_->SetAttributes(p, a);
  }
  Status ListDirectory(const std::string& f, const std::string& m,
                       std::vector<DirEntry>* e) override {
    return target_->ListDirectory(f, m, e);
  }
  bool IsFolder(const std::string& p) override { return target_->IsFolder(p); }
  bool IsFile(const std::string& p) override { return target_->IsFile(p); }
  Status MakeFolder(const std::string& p) override { return target_->MakeFolder(p); }
  Status RemoveFolder(const std::string& p) override { return target_->RemoveFolder(p); }
  Status RemoveFile(const std::string& p) override { return target_->RemoveFile(p); }
  Status RenameFile(const std::string& f, const std::string& t, bool r) override {
    return target_->RenameFile(f, t, r);
  }
  Status CopyFileTo(const std::string& s, const std::string& t, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& cb, FileInfo* info) override {
    return target_->CopyFileTo(s, t, failIfExists, cb, info);
  }
  Status CreateFreshFile(const std::string& f, const std::string& p, std::string* n,
                         std::unique_ptr<WritableFile>* w) override {
    return target_->CreateFreshFile(f, p, n, w);
  }
  std::string TempFolder() override { return target_->TempFolder(); }
  Status SetModifiedTime(const std::string& p, int64_t t) override {
    return target_->SetModifiedTime(p, t);
  }
  Status SetPermissions(const std::string& p, uint32_t m) override {
    return target_->SetPermissions(p, m);
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    return target_->SameFile(a, b);
  }
  Status OpenForRead(const std::string& p, std::unique_ptr<ReadableFile>* f) override {
    return target_->OpenForRead(p, f);
  }
  Status OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    return target_->OpenForWrite(p, f);
  }
  Status OpenReplacement(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    return target_->OpenReplacement(p, f);
  }
  uint32_t LogicalDrives() override { return target_->LogicalDrives(); }
  DriveType DriveTypeOf(const std::string& r) override { return target_->DriveTypeOf(r); }
  Status GetVolumeInfo(const std::string& r, VolumeInfo* i) override {
    return target_->GetVolumeInfo(r, i);
  }
  Status GetDiskSpace(const std::string& r, uint64_t* f, uint64_t* t) override {
    return target_->GetDiskSpace(r, f, t);
  }
  Status GetClusterSize(const std::string& r, uint64_t* b) override {
    return target_->GetClusterSize(r, b);
  }
  Status GetNetworkConnection(const std::string& d, std::string* n) override {
    return target_->GetNetworkConnection(d, n);
  }
  Status DesktopFolder(std::string* p) override { return target_->DesktopFolder(p); }
  Status AddDesktopLauncher(const std::string& l, const std::string& n, const std::string& t,
                            const std::string& w) override {
    return target_->AddDesktopLauncher(l, n, t, w);
  }
  Status SaveShellLink(const std::string& l, const std::string& t, const std::string& w,
                       const std::string& d, uint32_t s) override {
    return target_->SaveShellLink(l, t, w, d, s);
  }
  Status ToHostPath(const std::string& p, std::string* h) override {
    return target_->ToHostPath(p, h);
  }
  Status FromHostPath(const std::string& h, std::string* p) override {
    return target_->FromHostPath(h, p);
  }
  std::string ProgramFolder() override { return target_->ProgramFolder(); }
  uint64_t TickCount() override { return target_->TickCount(); }
  int64_t LocalTimeToEpoch(const CivilTime& t) override { return target_->LocalTimeToEpoch(t); }
  Status LoadModule(const std::string& n, ModuleHandle* m) override {
    return target_->LoadModule(n, m);
  }
  EntryPoint FindEntryPoint(ModuleHandle m, const std::string& n) override {
    return target_->FindEntryPoint(m, n);
  }
  void UnloadModule(ModuleHandle m) override { target_->UnloadModule(m); }
  std::string ModulePath(ModuleHandle m) override { return target_->ModulePath(m); }
  int CompareNames(const std::string& a, const std::string& b) override {
    return target_->CompareNames(a, b);
  }
  std::string NameSortKey(const std::string& n) override { return target_->NameSortKey(n); }
  std::string FoldCase(const std::string& t) override { return target_->FoldCase(t); }
  std::string DecodeCodePage(unsigned cp, std::string_view b) override {
    return target_->DecodeCodePage(cp, b);
  }

 private:
  Platform* target_;
};

// The platform of this process, for the extraction library's C entry points,
// which no caller can hand one; everything else is handed its platform. The
// program entry sets it; SetSys returns the one it replaces.
Platform& Sys();
Platform* SetSys(Platform* platform);

// Modules built into the program that LoadModule resolves by bare name.
void RegisterBuiltinModule(BuiltinModule module);
const BuiltinModule* FindBuiltinModule(const std::string& bareName);

// The names CreateFreshFile tries, on every system: the first three
// characters of prefix, a hexadecimal number, ".tmp". A tag drawn once per
// process and a count: no other program or run comes up with the name, so
// the exclusive creation needs no look-up before it.
std::string NextFreshName(const std::string& prefix);
// Names tried before CreateFreshFile gives up.
constexpr int kFreshNameTries = 100;

}  // namespace morv
