// The POSIX platform's class, for its own files: files.cpp makes its calls
// on files and folders, posix_platform.cpp the others, each through the part
// that knows the matter. The program sees only posix_platform.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/attributes.h"
#include "platform/posix/desktop.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/local_time.h"
#include "platform/posix/modules.h"
#include "platform/posix/name_resolver.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/text.h"
#include "platform/posix/volumes.h"
#include "platform/win_path.h"

namespace morv::posix {

class PosixPlatform final : public Platform {
 public:
  explicit PosixPlatform(const PosixOptions& options);

  std::string CurrentFolder() override { return names_.folders().current(); }
  Status SetCurrentFolder(const std::string& path) override;
  std::string DriveCurrentFolder(char letter) override { return names_.folders().OnDrive(letter); }
  Status FullPath(const std::string& path, std::string* full) override {
    WinPath w;
    Status s = names_.Parse(path, &w);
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

  uint32_t LogicalDrives() override {
    drives_.Refresh();
    return drives_.mapped();
  }
  DriveType DriveTypeOf(const std::string& root) override {
    return posix::DriveTypeOf(drives_, root);
  }
  Status GetVolumeInfo(const std::string& root, VolumeInfo* info) override {
    return posix::GetVolumeInfo(drives_, root, info);
  }
  Status GetDiskSpace(const std::string& root, uint64_t* freeBytes, uint64_t* totalBytes) override {
    return posix::GetDiskSpace(drives_, root, freeBytes, totalBytes);
  }
  Status GetClusterSize(const std::string& root, uint64_t* bytes) override {
    return posix::GetClusterSize(drives_, root, bytes);
  }
  Status GetNetworkConnection(const std::string& drive, std::string* name) override {
    return posix::GetNetworkConnection(drives_, drive, name);
  }

  Status DesktopFolder(std::string* path) override {
    std::string desktop;
    Status s = DesktopHostFolder(options_.xdgConfigHome, options_.home, &desktop);
    return s.ok() ? names_.FromHost(desktop, path) : s;
  }
  Status AddDesktopLauncher(const std::string& linkPath, const std::string& name,
                            const std::string& target, const std::string& workingDir) override {
    std::string link, work;
    if (Status s = names_.ToHost(linkPath, &link); !s.ok()) return s;
    if (!names_.ToHost(workingDir, &work).ok()) work.clear();
    return WriteLauncher(link, name, drives_.prefix(), target, work);
  }
  Status SaveShellLink(const std::string&, const std::string&, const std::string&,
                       const std::string&, uint32_t) override {
    return Status::Error(kErrorNotSupported);
  }
  Status ToHostPath(const std::string& path, std::string* host) override {
    return names_.ToHost(path, host);
  }
  Status FromHostPath(const std::string& host, std::string* path) override {
    return names_.FromHost(host, path);
  }
  std::string ProgramFolder() override;
  uint64_t TickCount() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  }
  int64_t LocalTimeToEpoch(const CivilTime& local) override { return zone_.ToEpoch(local); }

  Status LoadModule(const std::string& name, ModuleHandle* module) override {
    return modules_.Load(name, module);
  }
  EntryPoint FindEntryPoint(ModuleHandle module, const std::string& name) override {
    return modules_.Find(module, name);
  }
  void UnloadModule(ModuleHandle module) override { modules_.Unload(module); }
  std::string ModulePath(ModuleHandle module) override {
    const Modules::Loaded* m = modules_.Get(module);
    if (m == nullptr) return std::string();
    return m->path.empty() ? ProgramFolder() + "\\" + m->module.name : m->path;
  }

  int CompareNames(const std::string& a, const std::string& b) override {
    return text_.Compare(a, b);
  }
  std::string NameSortKey(const std::string& name) override { return text_.SortKey(name); }
  std::string FoldCase(const std::string& text) override { return text_.Fold(text); }
  std::string DecodeCodePage(unsigned codePage, std::string_view bytes) override {
    return text_.Decode(codePage, bytes);
  }

 private:
  // Resolves path and finds a folder there: 267 when a file is.
  Status ExistingFolder(const std::string& path, Resolved* r);
  // Opens an existing file for reading, by its exact name first: a stat of
  // the name beforehand would walk the same path once more. -1 with *s set
  // (or r telling what is missing) when it cannot be opened.
  int OpenExisting(const std::string& path, Resolved* r, Status* s);
  // in: the source opened for reading, closed here; replacing says to may
  // be there. A target that appears meanwhile is replaced, or refused with
  // 80 under failIfExists. attributes receives the source's attribute word.
  // replacingEmpty: to is there and empty.
  Status CopyHost(int in, const struct stat& fromSt, const std::string& to, bool replacing,
                  bool failIfExists, const std::function<void(uint64_t, uint64_t)>& onSlice,
                  uint32_t* attributes = nullptr, bool replacingEmpty = false);
  // Creates a new file in hostFolder under a name NextFreshName gives and no
  // file bears; -1 with errno.
  int CreateFresh(const std::string& hostFolder, const std::string& prefix, std::string* name);

  const PosixOptions options_;
  TextServices text_;
  DriveTable drives_;
  NameResolver names_;
  DosAttributes attributes_;
  // The process's, 0777 when unknown (every copy then sets its mode).
  const mode_t umask_;
  // Devices whose file system refused cloning once.
  std::unordered_set<dev_t> noClone_;
  Modules modules_;
  LocalZone zone_;
};

}  // namespace morv::posix
