#include "platform/posix/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "platform/posix/attributes.h"
#include "platform/posix/desktop.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/local_time.h"
#include "platform/posix/mounts.h"
#include "platform/posix/name_resolver.h"
#include "platform/posix/open_files.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/text.h"
#include "platform/posix/volumes.h"
#include "platform/win_path.h"

namespace morv {

namespace fs = std::filesystem;
using posix::Resolved;
using posix::TextServices;

namespace {

using posix::BaseHost;
using posix::Env;
using posix::HeldFolder;
using posix::JoinHost;
using posix::ParentHost;
using posix::RealPath;
using posix::RecentlyChanged;
using posix::RetryOpen;
using posix::SameTime;

// Small enough that a slice ends well within a repaint period even when the
// disk holds writes back.
constexpr uint64_t kSlice = 4u << 20;
constexpr size_t kBuffer = 1u << 20;

struct LoadedModule {
  BuiltinModule module;  // a copy: the registry may grow and move
  std::string path;      // empty for one loaded by bare name: beside the program
};

class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(const PosixOptions& options);

  std::string CurrentFolder() override { return names_.folders().current(); }
  Status SetCurrentFolder(const std::string& path) override;
  std::string DriveCurrentFolder(char letter) override;
  Status FullPath(const std::string& path, std::string* full) override;

  Status GetAttributes(const std::string& path, uint32_t* attributes) override;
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

  uint32_t LogicalDrives() override;
  DriveType DriveTypeOf(const std::string& root) override;
  Status GetVolumeInfo(const std::string& root, VolumeInfo* info) override;
  Status GetDiskSpace(const std::string& root, uint64_t* freeBytes, uint64_t* totalBytes) override;
  Status GetNetworkConnection(const std::string& drive, std::string* name) override;

  Status DesktopFolder(std::string* path) override;
  Status AddDesktopLauncher(const std::string& linkPath, const std::string& name,
                            const std::string& target, const std::string& workingDir) override;
  Status ToHostPath(const std::string& path, std::string* host) override;
  Status FromHostPath(const std::string& host, std::string* path) override;
  std::string ProgramFolder() override;
  uint64_t TickCount() override;
  int64_t LocalTimeToEpoch(const CivilTime& local) override;

  Status LoadModule(const std::string& name, ModuleHandle* module) override;
  EntryPoint FindEntryPoint(ModuleHandle module, const std::string& name) override;
  void UnloadModule(ModuleHandle module) override;
  std::string ModulePath(ModuleHandle module) override;

  int CompareNames(const std::string& a, const std::string& b) override {
    return text_.Compare(a, b);
  }
  std::string NameSortKey(const std::string& name) override { return text_.SortKey(name); }
  std::string FoldCase(const std::string& text) override { return text_.Fold(text); }
  std::string DecodeCodePage(unsigned codePage, std::string_view bytes) override {
    return text_.Decode(codePage, bytes);
  }

 private:
  // Creates a new file in hostFolder under a name no file bears, made of the
  // first three characters of prefix, a number and ".tmp"; -1 with errno.
  int CreateFresh(const std::string& hostFolder, const std::string& prefix, std::string* name);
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

  const PosixOptions options_;
  TextServices text_;
  posix::DriveTable drives_;
  const mode_t umask_;  // 0777 when unknown: every copy sets its mode itself
  posix::NameResolver names_;
  posix::DosAttributes attributes_;
  // Devices whose file system refused cloning once: asking again for every
  // file would only cost a system call each.
  std::unordered_set<dev_t> noClone_;
  posix::LocalZone zone_;
  std::map<ModuleHandle, std::unique_ptr<LoadedModule>> modules_;
};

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

PosixPlatform::PosixPlatform(const PosixOptions& options)
    : options_(Completed(options)),
      drives_(options_.winePrefix, options_.mountInfo),
      umask_(ReadUmask()),
      names_(drives_, text_) {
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
  if (!start.empty() && FromHostPath(start, &win).ok()) {
    names_.Enter(win, start);
  } else {
    (void)SetCurrentFolder("C:\\");
  }
}

std::string PosixPlatform::DriveCurrentFolder(char letter) {
  return names_.folders().OnDrive(letter);
}

Status PosixPlatform::FullPath(const std::string& path, std::string* full) {
  WinPath w;
  Status s = names_.Parse(path, &w);
  if (s.ok()) *full = w.Canonical();
  return s;
}

Status PosixPlatform::SetCurrentFolder(const std::string& path) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  if (!r.isFolder()) return Status::Error(kErrorDirectory);
  if (chdir(r.host.c_str()) != 0) return posix::FromErrno(errno);
  names_.Enter(r.win.Canonical(), r.host);
  return Status::Ok();
}

Status PosixPlatform::GetAttributes(const std::string& path, uint32_t* attributes) {
  FileInfo info;
  Status s = GetFileInfo(path, &info);
  if (s.ok()) *attributes = info.attributes;
  return s;
}

Status PosixPlatform::GetFileInfo(const std::string& path, FileInfo* info) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  info->attributes = attributes_.Of(r.host, r.st);
  info->size = r.isFolder() ? 0 : static_cast<uint64_t>(r.st.st_size);
  info->modified = r.st.st_mtim.tv_sec;
  return Status::Ok();
}

bool PosixPlatform::IsFolder(const std::string& path) {
  Resolved r;
  return names_.Resolve(path, &r).ok() && r.isFolder();
}

bool PosixPlatform::IsFile(const std::string& path) {
  Resolved r;
  return names_.Resolve(path, &r).ok() && r.exists && !r.isFolder();
}

Status PosixPlatform::SetAttributes(const std::string& path, uint32_t attributes) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  return attributes_.Set(r.host, r.st, attributes);
}

Status PosixPlatform::ListDirectory(const std::string& folder, const std::string& mask,
                                    std::vector<DirEntry>* entries) {
  entries->clear();
  Resolved r;
  Status s = names_.Resolve(folder, &r);
  if (!s.ok()) return s;
  if (!r.exists) return Status::Error(kErrorPathNotFound);
  if (!r.isFolder()) return Status::Error(kErrorDirectory);
  DIR* dir = opendir(r.host.c_str());
  if (!dir) return posix::FromErrno(errno);
  const std::string folded = text_.Fold(mask.empty() ? "*" : mask);
  auto add = [&](const std::string& name, const std::string& host, const struct stat& st) {
    DirEntry e;
    e.name = name;
    e.attributes = attributes_.Of(host, st);
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    e.modified = st.st_mtim.tv_sec;
    entries->push_back(std::move(e));
  };
  if (!r.win.parts.empty()) {
    struct stat parent;
    if (text_.Matches(folded, ".")) add(".", r.host, r.st);
    if (text_.Matches(folded, "..") && stat(ParentHost(r.host).c_str(), &parent) == 0)
      add("..", ParentHost(r.host), parent);
  }
  // The same pass refreshes the folder's name table.
  posix::FolderNames table;
  table.mtime = r.st.st_mtim;
  table.recheck = RecentlyChanged(r.st.st_mtim);
  while (dirent* d = readdir(dir)) {
    if (!std::strcmp(d->d_name, ".") || !std::strcmp(d->d_name, "..")) continue;
    std::string name = text_.DisplayName(d->d_name);
    std::string key = text_.Fold(name);
    table.byFolded.emplace(key, d->d_name);
    if (!text_.MatchesFolded(folded, key)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), d->d_name, &st, 0) != 0 &&
        fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    add(name, JoinHost(r.host, d->d_name), st);
  }
  closedir(dir);
  names_.Store(r.host, std::move(table));
  return Status::Ok();
}

Status PosixPlatform::MakeFolder(const std::string& path) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (r.exists) return Status::Error(kErrorAlreadyExists);
  if (r.parentMissing) return Status::Error(kErrorPathNotFound);
  if (mkdir(r.host.c_str(), 0777) != 0) return posix::FromErrno(errno, true);
  names_.NoteAdded(r.host);
  return Status::Ok();
}

Status PosixPlatform::RemoveFolder(const std::string& path) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  if (!r.isFolder()) return Status::Error(kErrorDirectory);
  // Windows refuses to remove a folder that is current.
  if (text_.Fold(r.win.Canonical()) == text_.Fold(names_.folders().current()))
    return Status::Error(kErrorSharingViolation);
  if (rmdir(r.host.c_str()) != 0) return posix::FromErrno(errno);
  names_.NoteRemoved(r.host);
  return Status::Ok();
}

Status PosixPlatform::RemoveFile(const std::string& path) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  // Windows deletes neither a folder nor a read-only file this way.
  if (r.isFolder() || r.readOnly()) return Status::Error(kErrorAccessDenied);
  if (unlink(r.host.c_str()) != 0) return posix::FromErrno(errno);
  names_.NoteRemoved(r.host);
  return Status::Ok();
}

Status PosixPlatform::RenameFile(const std::string& from, const std::string& to, bool replace) {
  Resolved a, b;
  Status s = names_.Resolve(from, &a);
  if (!s.ok()) return s;
  if (!a.exists) return a.Missing();
  s = names_.Resolve(to, &b, false);
  if (!s.ok()) return s;
  if (b.parentMissing) return Status::Error(kErrorPathNotFound);
  std::string target = b.host;
  if (b.exists && b.st.st_dev == a.st.st_dev && b.st.st_ino == a.st.st_ino) {
    // The same file under another case: only the case changes.
    target = JoinHost(ParentHost(b.host), b.win.parts.back());
    if (target == a.host) return Status::Ok();
  } else if (b.exists) {
    if (!replace) return Status::Error(kErrorAlreadyExists);
    if (b.isFolder() || b.readOnly()) return Status::Error(kErrorAccessDenied);
  }
  int rc = replace
               ? rename(a.host.c_str(), target.c_str())
               : renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && !replace && errno == EINVAL) rc = rename(a.host.c_str(), target.c_str());
  if (rc != 0 && errno == EXDEV) {
    if (a.isFolder()) return Status::Error(kErrorNotSameDevice);
    int in = RetryOpen(a.host.c_str(), O_RDONLY);
    if (in < 0) return posix::FromErrno(errno);
    s = CopyHost(in, a.st, target, b.exists, false, nullptr);
    if (!s.ok()) return s;
    names_.NoteAdded(target);
    if (unlink(a.host.c_str()) != 0) return posix::FromErrno(errno);
    names_.NoteRemoved(a.host);
    return Status::Ok();
  }
  if (rc != 0) return posix::FromErrno(errno);
  names_.NoteRemoved(a.host, ParentHost(a.host) != ParentHost(target));
  names_.NoteAdded(target);
  return Status::Ok();
}

int PosixPlatform::OpenExisting(const std::string& path, Resolved* r, Status* s) {
  *r = Resolved();
  if (const std::string below = names_.BelowCurrent(path); !below.empty()) {
    *s = names_.Parse(path, &r->win, false);
    if (!s->ok()) return -1;
    int fd = RetryOpen(below.c_str(), O_RDONLY);
    if (fd >= 0 && fstat(fd, &r->st) == 0) {
      r->host = below;
      r->exists = true;
      return fd;
    }
    if (fd >= 0) close(fd);
    *r = Resolved();
  }
  *s = names_.Parse(path, &r->win);
  if (!s->ok()) return -1;
  const std::string& root = drives_.KnownFolder(r->win.drive);
  if (!root.empty() && !r->win.parts.empty() && !r->win.trailingSeparator) {
    std::string exact = posix::ExactHost(root, r->win.parts);
    int fd = RetryOpen(exact.c_str(), O_RDONLY);
    if (fd >= 0 && fstat(fd, &r->st) == 0) {
      r->host = std::move(exact);
      r->exists = true;
      return fd;
    }
    if (fd >= 0) close(fd);
  }
  *s = names_.Resolve(path, r, false);
  if (!s->ok() || !r->exists) return -1;
  int fd = RetryOpen(r->host.c_str(), O_RDONLY);
  if (fd < 0) *s = posix::FromErrno(errno);
  return fd;
}

Status PosixPlatform::CopyHost(int in, const struct stat& st, const std::string& to, bool replacing,
                               bool failIfExists,
                               const std::function<void(uint64_t, uint64_t)>& onSlice,
                               uint32_t* attributes, bool replacingEmpty) {
  // A new file is made with its final mode, so that most copies need no
  // chmod; writable by its owner until its attributes are set.
  const mode_t mode = st.st_mode & 0777;
  int out = replacing ? -1 : RetryOpen(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode | S_IWUSR);
  if (out < 0 && errno == EEXIST && failIfExists) {
    close(in);
    return Status::Error(kErrorFileExists);
  }
  // A new file carries no xattrs to clear; one that appeared meanwhile is
  // replaced as before.
  bool chmodNeeded = replacing || ((mode | S_IWUSR) & ~umask_) != mode;
  if (out < 0 && (replacing || errno == EEXIST)) {
    replacing = chmodNeeded = true;
    // An empty target (a fresh name made for this copy) is not truncated:
    // ext4 writes a file replaced by truncation back at once when closed.
    const int trunc = replacingEmpty ? 0 : O_TRUNC;
    out = RetryOpen(to.c_str(), O_WRONLY | O_CREAT | trunc, 0666);
  }
  if (out < 0) {
    int e = errno;
    close(in);
    return posix::FromErrno(e);
  }
  bool clone = !noClone_.count(st.st_dev);
  Status s =
      posix::CopyData(in, out, static_cast<uint64_t>(st.st_size), kSlice, kBuffer, onSlice, &clone);
  if (!clone) noClone_.insert(st.st_dev);
  char buf[posix::kDosAttribSize];
  ssize_t n = -1;
  if (s.ok()) {
    // As CopyFile does: same time stamp, same attributes.
    timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    futimens(out, times);
    n = attributes_.Copy(in, out, st.st_dev, replacing, buf);
    // Last: a read-only mode would refuse the xattr.
    if (chmodNeeded) fchmod(out, mode);
  }
  close(in);
  if (close(out) != 0 && s.ok() && errno != EINTR) s = posix::FromErrno(errno);
  // A half-written copy is worse than none.
  if (!s.ok()) unlink(to.c_str());
  if (s.ok() && attributes != nullptr) *attributes = posix::AttributeWord(st, buf, n);
  return s;
}

Status PosixPlatform::CopyFileTo(const std::string& source, const std::string& target,
                                 bool failIfExists,
                                 const std::function<void(uint64_t, uint64_t)>& onSlice,
                                 FileInfo* sourceInfo) {
  Resolved a, b;
  Status s;
  const int in = OpenExisting(source, &a, &s);
  if (in < 0) return !s.ok() ? s : a.Missing();
  auto refuse = [in](uint32_t code) {
    close(in);
    return Status::Error(code);
  };
  if (a.isFolder()) return refuse(kErrorAccessDenied);
  s = names_.Resolve(target, &b, false, failIfExists);
  if (!s.ok()) return refuse(s.code());
  if (b.parentMissing) return refuse(kErrorPathNotFound);
  if (b.exists) {
    if (failIfExists) return refuse(kErrorFileExists);
    if (b.isFolder() || b.readOnly()) return refuse(kErrorAccessDenied);
    // Copying a file over itself would truncate it first.
    if (b.st.st_dev == a.st.st_dev && b.st.st_ino == a.st.st_ino)
      return refuse(kErrorSharingViolation);
  }
  uint32_t attributes = 0;
  s = CopyHost(in, a.st, b.host, b.exists, failIfExists, onSlice, &attributes,
               b.exists && b.st.st_size == 0);
  if (s.ok() && !b.exists) names_.NoteAdded(b.host);
  if (s.ok() && sourceInfo != nullptr)
    *sourceInfo = FileInfo{attributes, static_cast<uint64_t>(a.st.st_size), a.st.st_mtim.tv_sec};
  return s;
}

Status PosixPlatform::CreateFreshFile(const std::string& folder, const std::string& prefix,
                                      std::string* name, std::unique_ptr<WritableFile>* file) {
  Resolved r;
  Status s = names_.Resolve(folder, &r);
  if (!s.ok()) return s;
  if (!r.exists) return Status::Error(kErrorPathNotFound);
  if (!r.isFolder()) return Status::Error(kErrorDirectory);
  const std::string winFolder = r.win.Canonical() + (r.win.parts.empty() ? "" : "\\");
  std::string fileName;
  const int fd = CreateFresh(r.host, prefix, &fileName);
  if (fd < 0) return errno == EEXIST ? Status::Error(kErrorFileExists) : posix::FromErrno(errno);
  names_.NoteAdded(JoinHost(r.host, fileName));
  *name = winFolder + fileName;
  if (file != nullptr)
    *file = posix::NewWritableFile(fd);
  else
    close(fd);
  return Status::Ok();
}

int PosixPlatform::CreateFresh(const std::string& hostFolder, const std::string& prefix,
                               std::string* name) {
  // First three characters, not bytes.
  size_t end = 0;
  for (int chars = 0; end < prefix.size() && chars < 3; ++chars) {
    ++end;
    while (end < prefix.size() && (static_cast<unsigned char>(prefix[end]) & 0xC0) == 0x80) ++end;
  }
  // A tag drawn once per process and a count: no other program or run comes
  // up with the name, so the exclusive open needs no look-up before it.
  static const uint32_t tag = std::random_device()();
  static uint32_t next = 0;
  for (int tries = 0; tries < 100; ++tries) {
    char unique[24];
    std::snprintf(unique, sizeof unique, "%08X%X.tmp", tag, ++next);
    *name = prefix.substr(0, end) + unique;
    const int fd =
        RetryOpen(JoinHost(hostFolder, *name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string PosixPlatform::TempFolder() {
  std::string win;
  if (!FromHostPath(options_.tempFolder, &win).ok()) return "C:\\";
  return win.back() == '\\' ? win : win + "\\";
}

Status PosixPlatform::SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(secondsSinceEpoch), 0}};
  if (utimensat(AT_FDCWD, r.host.c_str(), times, 0) != 0) return posix::FromErrno(errno);
  return Status::Ok();
}

Status PosixPlatform::SetPermissions(const std::string& path, uint32_t mode) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  if (chmod(r.host.c_str(), static_cast<mode_t>(mode & 07777)) != 0) return posix::FromErrno(errno);
  return Status::Ok();
}

bool PosixPlatform::SameFile(const std::string& a, const std::string& b) {
  std::string ha, hb;
  struct stat sa, sb;
  return ToHostPath(a, &ha).ok() && ToHostPath(b, &hb).ok() && stat(ha.c_str(), &sa) == 0 &&
         stat(hb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Status PosixPlatform::OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file) {
  Resolved r;
  Status s;
  const int fd = OpenExisting(path, &r, &s);
  if (fd < 0) return !s.ok() ? s : r.Missing();
  if (r.isFolder()) {
    close(fd);
    return Status::Error(kErrorAccessDenied);
  }
  *file = posix::NewReadableFile(fd, r.st);
  return Status::Ok();
}

Status PosixPlatform::OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (r.parentMissing) return Status::Error(kErrorPathNotFound);
  if (r.isFolder() || r.readOnly()) return Status::Error(kErrorAccessDenied);
  int fd = RetryOpen(r.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return posix::FromErrno(errno);
  if (!r.exists) names_.NoteAdded(r.host);
  *file = posix::NewWritableFile(fd);
  return Status::Ok();
}

Status PosixPlatform::OpenReplacement(const std::string& path,
                                      std::unique_ptr<WritableFile>* file) {
  Resolved r;
  Status s = names_.Resolve(path, &r, true, true);
  if (!s.ok()) return s;
  if (r.parentMissing) return Status::Error(kErrorPathNotFound);
  if (r.isFolder() || r.readOnly()) return Status::Error(kErrorAccessDenied);
  // The folder's table learns only the name put in place, with the one look
  // at the folder that follows it.
  auto placed = [this](const std::string& host) { names_.NoteAdded(host); };
  if (!r.exists) {
    // Nothing to replace: the file is written under its own name, and goes
    // again when it is not closed.
    const int fd = RetryOpen(r.host.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      *file = posix::NewReplacementFile(fd, r.host, "", placed);
      return Status::Ok();
    }
    if (errno != EEXIST) return posix::FromErrno(errno);
  }
  const std::string folder = ParentHost(r.host);
  std::string name;
  const int fd = CreateFresh(folder, BaseHost(r.host), &name);
  if (fd < 0) return errno == EEXIST ? Status::Error(kErrorFileExists) : posix::FromErrno(errno);
  *file = posix::NewReplacementFile(fd, JoinHost(folder, name), r.host, placed);
  return Status::Ok();
}

uint32_t PosixPlatform::LogicalDrives() {
  drives_.Refresh();
  return drives_.mapped();
}

DriveType PosixPlatform::DriveTypeOf(const std::string& root) {
  return posix::DriveTypeOf(drives_, root);
}

Status PosixPlatform::GetVolumeInfo(const std::string& root, VolumeInfo* info) {
  return posix::GetVolumeInfo(drives_, root, info);
}

Status PosixPlatform::GetDiskSpace(const std::string& root, uint64_t* freeBytes,
                                   uint64_t* totalBytes) {
  return posix::GetDiskSpace(drives_, root, freeBytes, totalBytes);
}

Status PosixPlatform::GetNetworkConnection(const std::string& drive, std::string* name) {
  return posix::GetNetworkConnection(drives_, drive, name);
}

Status PosixPlatform::DesktopFolder(std::string* path) {
  std::string desktop;
  Status s = posix::DesktopHostFolder(options_.xdgConfigHome, options_.home, &desktop);
  return s.ok() ? FromHostPath(desktop, path) : s;
}

Status PosixPlatform::AddDesktopLauncher(const std::string& linkPath, const std::string& name,
                                         const std::string& target, const std::string& workingDir) {
  std::string link, work;
  if (Status s = ToHostPath(linkPath, &link); !s.ok()) return s;
  if (!ToHostPath(workingDir, &work).ok()) work.clear();
  return posix::WriteLauncher(link, name, drives_.prefix(), target, work);
}

Status PosixPlatform::ToHostPath(const std::string& path, std::string* host) {
  return names_.ToHost(path, host);
}

Status PosixPlatform::FromHostPath(const std::string& host, std::string* path) {
  return names_.FromHost(host, path);
}

std::string PosixPlatform::ProgramFolder() {
  std::string folder = options_.programFolder;
  if (folder.empty()) {
    std::string exe = RealPath("/proc/self/exe");
    folder = exe.empty() ? "/" : ParentHost(exe);
  }
  std::string win;
  if (!FromHostPath(folder, &win).ok()) return "C:";
  if (win.size() == 3) win.pop_back();  // "C:" for a drive root, no trailing backslash
  return win;
}

uint64_t PosixPlatform::TickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

int64_t PosixPlatform::LocalTimeToEpoch(const CivilTime& local) { return zone_.ToEpoch(local); }

// Modules are built in; a path names one only when the file is there too.
// The current folder is never searched: it is the user's destination.
Status PosixPlatform::LoadModule(const std::string& name, ModuleHandle* module) {
  const BuiltinModule* found = nullptr;
  std::string path;
  if (name.find_first_of("\\/:") == std::string::npos) {
    std::string bare = name.find('.') == std::string::npos ? name + ".DLL" : name;
    // Its path only when asked: finding the program folder costs a dozen
    // system calls, and the extraction loads its library once per entry.
    found = FindBuiltinModule(bare);
  } else {
    Resolved r;
    if (names_.Resolve(name, &r).ok() && r.exists && !r.isFolder() && !r.win.parts.empty()) {
      found = FindBuiltinModule(r.win.parts.back());
      path = r.win.Canonical();
    }
  }
  if (found == nullptr) return Status::Error(kErrorModNotFound);
  auto loaded = std::make_unique<LoadedModule>(LoadedModule{*found, path});
  *module = loaded.get();
  modules_.emplace(loaded.get(), std::move(loaded));
  return Status::Ok();
}

EntryPoint PosixPlatform::FindEntryPoint(ModuleHandle module, const std::string& name) {
  auto it = modules_.find(module);
  if (it == modules_.end()) return nullptr;
  for (const auto& [exportName, entry] : it->second->module.exports)
    if (exportName == name) return entry;
  return nullptr;
}

void PosixPlatform::UnloadModule(ModuleHandle module) { modules_.erase(module); }

std::string PosixPlatform::ModulePath(ModuleHandle module) {
  auto it = modules_.find(module);
  if (it == modules_.end()) return std::string();
  const LoadedModule& m = *it->second;
  return m.path.empty() ? ProgramFolder() + "\\" + m.module.name : m.path;
}

}  // namespace

std::unique_ptr<Platform> NewPosixPlatform(const PosixOptions& options) {
  return std::make_unique<PosixPlatform>(options);
}

}  // namespace morv
