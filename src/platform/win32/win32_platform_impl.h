// The Win32 platform's class, for its own files and tests: files.cpp makes
// its calls on files and folders, win32_platform.cpp the others, each
// through the part that knows the matter. The program sees only
// win32_platform.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/local_time.h"
#include "platform/win32/modules.h"
#include "platform/win32/paths.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/text.h"
#include "platform/win32/volumes.h"
#include "platform/win32/win32_platform.h"
#include "platform/win_path.h"

namespace morv::win32 {

// Implements Platform by forwarding: names and text go to text_, paths and current folders to
// paths_, modules to modules_, and volume queries to the free functions of volumes.h.
class Win32Platform final : public Platform {
 public:
  // wine: copies go by slices of their own, since Wine's CopyFileExW never
  // calls its progress routine.
  explicit Win32Platform(bool wine);

  // The current folder is the one paths_ records, set by the constructor and by SetCurrentFolder,
  // not read back from the system on each call.
  std::string CurrentFolder() override { return paths_.folders().current(); }
  Status SetCurrentFolder(const std::string& path) override;
  std::string DriveCurrentFolder(char letter) override { return paths_.folders().OnDrive(letter); }
  // Only parses: nothing on disk is touched, and full is written only when the parse succeeds, in
  // the canonical "C:\a\b" or "\\server\share\a" form.
  Status FullPath(const std::string& path, std::string* full) override {
    WinPath w;
    Status s = paths_.Parse(path, &w);
    if (s.ok()) *full = w.Canonical();
    return s;
  }

  // Files and folders: files.cpp.
  Status GetFileInfo(const std::string& path, FileInfo* info) override;
  bool IsFolder(const std::string& path) override;
  bool IsFile(const std::string& path) override;
  Status SetAttributes(const std::string& path, uint32_t attributes) override;
  Status ListDirectory(const std::string& folder, const std::string& mask,
                       std::vector<DirEntry>* entries) override;
  Status MakeFolder(const std::string& path) override;
  Status RemoveFolder(const std::string& path) override;
  Status RemoveFile(const std::string& path) override;
  Status RenameFile(const std::string& from, const std::string& to, bool replace) override;
  Status CopyFileTo(const std::string& source, const std::string& target, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& onSlice,
                    FileInfo* sourceInfo) override;
  Status CreateFreshFile(const std::string& folder, const std::string& prefix, std::string* name,
                         std::unique_ptr<WritableFile>* file) override;
  std::string TempFolder() override;
  Status SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch) override;
  Status SetPermissions(const std::string& path, uint32_t mode) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  Status OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file) override;
  Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  Status OpenReplacement(const std::string& path, std::unique_ptr<WritableFile>* file) override;

  // Bit 0 stands for A:, bit 2 for C:, and so on.
  uint32_t LogicalDrives() override { return GetLogicalDrives(); }
  DriveType DriveTypeOf(const std::string& root) override { return win32::DriveTypeOf(root); }
  Status GetVolumeInfo(const std::string& root, VolumeInfo* info) override {
    return win32::GetVolumeInfo(root, info);
  }
  // Passes no SpaceQueries, so the defaults call the system's own GetDiskFreeSpaceExW and
  // GetDiskFreeSpaceW.
  Status GetDiskSpace(const std::string& root, uint64_t* freeBytes, uint64_t* totalBytes) override {
    return win32::GetDiskSpace(root, freeBytes, totalBytes);
  }
  Status GetClusterSize(const std::string& root, uint64_t* bytes) override {
    return win32::GetClusterSize(root, bytes);
  }
  Status GetNetworkConnection(const std::string& drive, std::string* name) override {
    return win32::GetNetworkConnection(drive, name);
  }

  Status DesktopFolder(std::string* path) override;
  Status AddDesktopLauncher(const std::string&, const std::string&, const std::string&,
                            const std::string&) override {
    return Status::Ok();  // a shell link starts its program by itself
  }
  Status SaveShellLink(const std::string& linkPath, const std::string& target,
                       const std::string& workingDir, const std::string& description,
                       uint32_t showCommand) override;
  // Windows paths are already the host's, so both directions copy the path unchanged and never
  // fail.
  Status ToHostPath(const std::string& path, std::string* host) override {
    *host = path;
    return Status::Ok();
  }
  Status FromHostPath(const std::string& host, std::string* path) override {
    *path = host;
    return Status::Ok();
  }
  std::string ProgramFolder() override { return win32::ProgramFolder(); }
  // Milliseconds since the system started, in 64 bits, so it does not wrap after about 49.7 days
  // as a 32-bit count does.
  uint64_t TickCount() override { return GetTickCount64(); }
  int64_t LocalTimeToEpoch(const CivilTime& local) override {
    return win32::LocalTimeToEpoch(local);
  }

  // Module handles come from and go back to modules_, which the constructor builds over paths_.
  Status LoadModule(const std::string& name, ModuleHandle* module) override {
    return modules_.Load(name, module);
  }
  EntryPoint FindEntryPoint(ModuleHandle module, const std::string& name) override {
    return modules_.Find(module, name);
  }
  void UnloadModule(ModuleHandle module) override { modules_.Unload(module); }
  std::string ModulePath(ModuleHandle module) override { return modules_.Path(module); }

  // Returns -1, 0 or 1, using the same locale and collation flags as NameSortKey.
  int CompareNames(const std::string& a, const std::string& b) override {
    return text_.Compare(a, b);
  }
  std::string NameSortKey(const std::string& name) override { return text_.SortKey(name); }
  // ASCII text is folded without a system call; other text through the invariant locale and the
  // full-fold table.
  std::string FoldCase(const std::string& text) override { return text_.Fold(text); }
  // Only pages 850 and 1252 are honoured; any other number decodes as 1252, and empty bytes give
  // an empty string.
  std::string DecodeCodePage(unsigned codePage, std::string_view bytes) override {
    return text_.Decode(codePage, bytes);
  }

 private:
  // Parses path and finds a folder there: 267 when a file is.
  Status ExistingFolder(const std::string& path, WinPath* w);
  // Copies in slices by reading and writing, for Wine.
  Status CopyBySlices(const std::wstring& from, const std::wstring& to, bool failIfExists,
                      DWORD attributes, const std::function<void(uint64_t, uint64_t)>& onSlice);

  // Members are built in this order: text_ picks its locale first, then paths_, which modules_
  // receives in the constructor's initializer list, so paths_ must stay declared above modules_.
  TextServices text_;
  Paths paths_;
  const bool wine_;
  Modules modules_;
};

}  // namespace morv::win32
