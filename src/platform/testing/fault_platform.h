// A platform that breaks on request, so that tests reach every failure
// path of the layers above. Knobs are plain public fields; counters show
// how often each faulty call ran.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace morv {

class FaultPlatform : public PlatformWrapper {
 public:
  explicit FaultPlatform(Platform* target) : PlatformWrapper(target) {}

  // The failCopyAt-th CopyFileTo (1-based; 0: none) fails with failCopyCode,
  // as a copy that breaks half-way does.
  int failCopyAt = 0;
  uint32_t failCopyCode = kErrorDiskFull;

  // Bytes that still fit on the disk, for OpenForWrite/Append and copies;
  // negative: no limit. A write that does not fit stores what fits and
  // fails with 112; a copy that does not fit fails with 112 and leaves
  // nothing. GetDiskSpace reports it as the free space.
  int64_t diskSpace = -1;

  // Every call on vanishDrive fails with 21 once vanishAfter calls on that
  // drive have succeeded; reads from files opened on it fail too.
  char vanishDrive = 0;
  int vanishAfter = 0;

  // A module (bare file name, any case) that does not load (126), and an
  // entry point that no module exports.
  std::string failModule;
  std::string missingEntryPoint;

  // The n-th call (1-based; 0: none) of each fails with failCode.
  int failRenameAt = 0;
  int failMakeFolderAt = 0;
  int failOpenForReadAt = 0;
  uint32_t failCode = kErrorAccessDenied;

  // Calls made so far.
  int copies = 0;
  int renames = 0;
  int makeFolders = 0;
  int opensForRead = 0;
  int driveCalls = 0;  // on vanishDrive
  bool vanished() const { return vanished_; }
  // Counts a call on vanishDrive, made through a file open on it too; true
  // once the drive is gone.
  bool CountDriveCall();

  Status SetCurrentFolder(const std::string& p) override;
  Status GetAttributes(const std::string& p, uint32_t* a) override;
  bool IsFolder(const std::string& p) override;
  bool IsFile(const std::string& p) override;
  Status GetFileInfo(const std::string& p, FileInfo* i) override;
  Status SetAttributes(const std::string& p, uint32_t a) override;
  Status ListDirectory(const std::string& f, const std::string& m,
                       std::vector<DirEntry>* e) override;
  Status MakeFolder(const std::string& p) override;
  Status RemoveFolder(const std::string& p) override;
  Status RemoveFile(const std::string& p) override;
  Status RenameFile(const std::string& f, const std::string& t, bool r) override;
  Status CopyFileTo(const std::string& s, const std::string& t, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& cb,
                    FileInfo* sourceInfo) override;
  Status CreateFreshFile(const std::string& f, const std::string& p, std::string* n,
                         std::unique_ptr<WritableFile>* w) override;
  Status SetModifiedTime(const std::string& p, int64_t t) override;
  Status SetPermissions(const std::string& p, uint32_t m) override;
  Status OpenForRead(const std::string& p, std::unique_ptr<ReadableFile>* f) override;
  Status OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) override;
  // Putting a replacement in place counts and fails as a rename.
  Status OpenReplacement(const std::string& p, std::unique_ptr<WritableFile>* f) override;
  DriveType DriveTypeOf(const std::string& r) override;
  Status GetVolumeInfo(const std::string& r, VolumeInfo* i) override;
  Status GetDiskSpace(const std::string& r, uint64_t* f, uint64_t* t) override;
  Status LoadModule(const std::string& n, ModuleHandle* m) override;
  EntryPoint FindEntryPoint(ModuleHandle m, const std::string& n) override;

  // Takes bytes from the disk space; false (and nothing taken beyond what
  // is left) when they do not all fit. Used by the writers.
  bool Consume(uint64_t bytes, uint64_t* fits);

 private:
  // True when path lies on vanishDrive.
  bool OnVanishDrive(const std::string& path);
  // True when path lies on the vanished drive (counts the call).
  bool Gone(const std::string& path);

  bool vanished_ = false;
};

}  // namespace morv
