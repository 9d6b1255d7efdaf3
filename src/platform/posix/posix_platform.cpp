#include "platform/posix/posix_platform.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/posix/attributes.h"
#include "platform/posix/desktop.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/files.h"
#include "platform/posix/local_time.h"
#include "platform/posix/modules.h"
#include "platform/posix/name_resolver.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/text.h"
#include "platform/posix/volumes.h"

namespace morv {

namespace {

using posix::Env;

// The options with every empty field given its default.
PosixOptions Completed(PosixOptions o) {
  if (o.home.empty()) o.home = Env("HOME");
  if (o.home.empty())
    if (const passwd* pw = getpwuid(getuid())) o.home = pw->pw_dir;
  if (o.xdgConfigHome.empty()) o.xdgConfigHome = Env("XDG_CONFIG_HOME");
  if (o.xdgConfigHome.empty()) o.xdgConfigHome = o.home + "/.config";
  if (o.tempFolder.empty()) o.tempFolder = Env("TMPDIR");
  if (o.tempFolder.empty()) o.tempFolder = "/tmp";
  std::string prefix = o.winePrefix.empty() ? Env("WINEPREFIX") : o.winePrefix;
  if (prefix.empty()) prefix = o.home + "/.wine";
  prefix = std::filesystem::absolute(prefix).lexically_normal().string();
  if (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  o.winePrefix = prefix;
  return o;
}

// The process's umask, read, not set and put back: umask() would change it
// for other threads. 0777 when unknown.
mode_t ReadUmask() {
  mode_t mask = 0777;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 6, "Umask:") == 0)
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return mask;
}

// The front: each service lives in its own part.
class PosixPlatform : public Platform {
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

  Status GetAttributes(const std::string& path, uint32_t* attributes) override {
    FileInfo info;
    Status s = files_.GetFileInfo(path, &info);
    if (s.ok()) *attributes = info.attributes;
    return s;
  }
  Status GetFileInfo(const std::string& p, FileInfo* info) override {
    return files_.GetFileInfo(p, info);
  }
  bool IsFolder(const std::string& p) override { return files_.IsFolder(p); }
  bool IsFile(const std::string& p) override { return files_.IsFile(p); }
  Status SetAttributes(const std::string& p, uint32_t a) override {
    return files_.SetAttributes(p, a);
  }
  Status ListDirectory(const std::string& folder, const std::string& mask,
                       std::vector<DirEntry>* entries) override {
    return files_.ListDirectory(folder, mask, entries);
  }
  Status MakeFolder(const std::string& p) override { return files_.MakeFolder(p); }
  Status RemoveFolder(const std::string& p) override { return files_.RemoveFolder(p); }
  Status RemoveFile(const std::string& p) override { return files_.RemoveFile(p); }
  Status RenameFile(const std::string& from, const std::string& to, bool replace) override {
    return files_.RenameFile(from, to, replace);
  }
  Status CopyFileTo(const std::string& source, const std::string& target, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& onSlice,
                    FileInfo* sourceInfo) override {
    return files_.CopyFileTo(source, target, failIfExists, onSlice, sourceInfo);
  }
  Status CreateFreshFile(const std::string& folder, const std::string& prefix, std::string* name,
                         std::unique_ptr<WritableFile>* file) override {
    return files_.CreateFreshFile(folder, prefix, name, file);
  }
  std::string TempFolder() override;
  Status SetModifiedTime(const std::string& p, int64_t t) override {
    return files_.SetModifiedTime(p, t);
  }
  Status SetPermissions(const std::string& p, uint32_t m) override {
    return files_.SetPermissions(p, m);
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    return files_.SameFile(a, b);
  }
  Status OpenForRead(const std::string& p, std::unique_ptr<ReadableFile>* f) override {
    return files_.OpenForRead(p, f);
  }
  Status OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    return files_.OpenForWrite(p, f);
  }
  Status OpenReplacement(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    return files_.OpenReplacement(p, f);
  }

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
    Status s = posix::DesktopHostFolder(options_.xdgConfigHome, options_.home, &desktop);
    return s.ok() ? names_.FromHost(desktop, path) : s;
  }
  Status AddDesktopLauncher(const std::string& linkPath, const std::string& name,
                            const std::string& target, const std::string& workingDir) override {
    std::string link, work;
    if (Status s = names_.ToHost(linkPath, &link); !s.ok()) return s;
    if (!names_.ToHost(workingDir, &work).ok()) work.clear();
    return posix::WriteLauncher(link, name, drives_.prefix(), target, work);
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
    const posix::Modules::Loaded* m = modules_.Get(module);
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
  const PosixOptions options_;
  posix::TextServices text_;
  posix::DriveTable drives_;
  posix::NameResolver names_;
  posix::DosAttributes attributes_;
  posix::Files files_;
  posix::Modules modules_;
  posix::LocalZone zone_;
};

PosixPlatform::PosixPlatform(const PosixOptions& options)
    : options_(Completed(options)),
      drives_(options_.winePrefix, options_.mountInfo),
      names_(drives_, text_),
      files_(names_, attributes_, text_, ReadUmask()),
      modules_(names_) {
  std::string start = options_.startFolder;
  if (start.empty()) {
    std::string pwd = Env("PWD");
    struct stat a, b;
    if (!pwd.empty() && pwd[0] == '/' && stat(pwd.c_str(), &a) == 0 && stat(".", &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      start = pwd;
    } else {
      char buf[PATH_MAX];
      start = getcwd(buf, sizeof buf) ? buf : "/";
    }
  } else if (chdir(start.c_str()) != 0) {
    start.clear();
  }
  std::string win;
  if (!start.empty() && names_.FromHost(start, &win).ok())
    names_.Enter(win, start);
  else
    (void)SetCurrentFolder("C:\\");
}

Status PosixPlatform::SetCurrentFolder(const std::string& path) {
  posix::Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  if (!r.isFolder()) return Status::Error(kErrorDirectory);
  if (chdir(r.host.c_str()) != 0) return posix::FromErrno(errno);
  names_.Enter(r.win.Canonical(), r.host);
  return Status::Ok();
}

std::string PosixPlatform::TempFolder() {
  std::string win;
  if (!names_.FromHost(options_.tempFolder, &win).ok()) return "C:\\";
  return win.back() == '\\' ? win : win + "\\";
}

std::string PosixPlatform::ProgramFolder() {
  std::string folder = options_.programFolder;
  if (folder.empty()) {
    std::string exe = posix::RealPath("/proc/self/exe");
    folder = exe.empty() ? "/" : posix::ParentHost(exe);
  }
  std::string win;
  if (!names_.FromHost(folder, &win).ok()) return "C:";
  if (win.size() == 3) win.pop_back();  // "C:" for a drive root, no trailing backslash
  return win;
}

}  // namespace

std::unique_ptr<Platform> NewPosixPlatform(const PosixOptions& options) {
  return std::make_unique<PosixPlatform>(options);
}

}  // namespace morv
