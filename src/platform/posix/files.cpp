// Calls on files and folders, on the host paths the name resolver finds,
// keeping its folder tables right as names come and go.
#include "platform/posix/posix_platform_impl.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/open_files.h"
#include "platform/posix/system_calls.h"

namespace morv::posix {

namespace {

// Small enough that a slice ends well within a repaint period even when the
// disk holds writes back.
constexpr uint64_t kSlice = 4u << 20;
constexpr size_t kBuffer = 1u << 20;

}  // namespace

// Folders report size 0, and the modification time is given in whole seconds.
Status PosixPlatform::GetFileInfo(const std::string& path, FileInfo* info) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  // May read the DOS xattr, one extra system call unless the device is known to refuse xattrs.
  info->attributes = attributes_.Of(r.host, r.st);
  info->size = r.isFolder() ? 0 : static_cast<uint64_t>(r.st.st_size);
  info->modified = r.st.st_mtim.tv_sec;
  return Status::Ok();
}

bool PosixPlatform::IsFolder(const std::string& path) {
  Resolved r;
  // Any resolve error counts as not a folder.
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
  // Emptied first; every error return comes before any entry is added, so a failed call leaves
  // entries empty.
  entries->clear();
  Resolved r;
  Status s = names_.Resolve(folder, &r);
  if (!s.ok()) return s;
  if (!r.exists) return Status::Error(kErrorPathNotFound);
  if (!r.isFolder()) return Status::Error(kErrorDirectory);
  DIR* dir = opendir(r.host.c_str());
  if (!dir) return FromErrno(errno);
  // An empty mask lists everything. The mask is folded once here and compared with each folded
  // name.
  const std::string folded = text_.Fold(mask.empty() ? "*" : mask);
  auto add = [&](const std::string& name, const std::string& host, const struct stat& st) {
    DirEntry e;
    e.name = name;
    e.attributes = attributes_.Of(host, st);
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    e.modified = st.st_mtim.tv_sec;
    entries->push_back(std::move(e));
  };
  // At a drive or share root, which has no parts, neither . nor .. is listed.
  if (!r.win.parts.empty()) {
    struct stat parent;
    if (text_.Matches(folded, ".")) add(".", r.host, r.st);
    // .. carries the stat of the host parent and is left out if that stat fails.
    if (text_.Matches(folded, "..") && stat(ParentHost(r.host).c_str(), &parent) == 0)
      add("..", ParentHost(r.host), parent);
  }
  // The same pass refreshes the folder's name table.
  FolderNames table;
  table.mtime = r.st.st_mtim;
  // A folder changed only moments ago is marked for recheck, so its table is not trusted on the
  // time stamp alone.
  table.recheck = RecentlyChanged(r.st.st_mtim);
  while (dirent* d = readdir(dir)) {
    if (!std::strcmp(d->d_name, ".") || !std::strcmp(d->d_name, "..")) continue;
    std::string name = text_.DisplayName(d->d_name);
    std::string key = text_.Fold(name);
    // Every name enters the table, matched or not, so the table stays complete for later lookups.
    // When two host names fold alike, emplace keeps the first.
    table.byFolded.emplace(key, d->d_name);
    if (!text_.MatchesFolded(folded, key)) continue;
    struct stat st;
    // stat follows symlinks. A dangling link falls back to lstat so it is still listed, and an
    // entry that vanished meanwhile is skipped.
    if (fstatat(dirfd(dir), d->d_name, &st, 0) != 0 &&
        fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    add(name, JoinHost(r.host, d->d_name), st);
  }
  closedir(dir);
  // Replaces the cached table for this folder, which saves a separate scan.
  names_.Store(r.host, std::move(table));
  return Status::Ok();
}

Status PosixPlatform::MakeFolder(const std::string& path) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (r.exists) return Status::Error(kErrorAlreadyExists);
  if (r.parentMissing) return Status::Error(kErrorPathNotFound);
  if (mkdir(r.host.c_str(), 0777) != 0) return FromErrno(errno, true);
  // The parent's name table learns the new name without a rescan.
  names_.NoteAdded(r.host);
  return Status::Ok();
}

Status PosixPlatform::RemoveFolder(const std::string& path) {
  Resolved r;
  Status s = ExistingFolder(path, &r);
  if (!s.ok()) return s;
  // Windows refuses to remove a folder that is current.
  if (text_.Fold(r.win.Canonical()) == text_.Fold(names_.folders().current()))
    return Status::Error(kErrorSharingViolation);
  // rmdir removes only an empty folder; otherwise its errno is mapped to a status.
  if (rmdir(r.host.c_str()) != 0) return FromErrno(errno);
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
  if (unlink(r.host.c_str()) != 0) return FromErrno(errno);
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
  // Same device and inode means both names lead to one file, as when a rename only changes case
  // and the target was matched without regard to case.
  if (b.exists && b.st.st_dev == a.st.st_dev && b.st.st_ino == a.st.st_ino) {
    // The same file under another case: only the case changes.
    target = JoinHost(ParentHost(b.host), b.win.parts.back());
    if (target == a.host) return Status::Ok();
  } else if (b.exists) {
    if (!replace) return Status::Error(kErrorAlreadyExists);
    if (b.isFolder() || b.readOnly()) return Status::Error(kErrorAccessDenied);
  }
  // Without replace, RENAME_NOREPLACE makes the kernel itself refuse an existing target, even one
  // that appeared after the check above.
  int rc = replace
               ? rename(a.host.c_str(), target.c_str())
               : renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  // EINVAL here means the flag is unsupported; a plain rename follows, which relies on the
  // existence check above alone.
  if (rc != 0 && !replace && errno == EINVAL) rc = rename(a.host.c_str(), target.c_str());
  // Across devices a file is copied and then the source is unlinked; a folder is refused instead.
  if (rc != 0 && errno == EXDEV) {
    if (a.isFolder()) return Status::Error(kErrorNotSameDevice);
    int in = RetryOpen(a.host.c_str(), O_RDONLY);
    if (in < 0) return FromErrno(errno);
    // CopyHost takes ownership of in and closes it on every path.
    s = CopyHost(in, a.st, target, b.exists, false, nullptr);
    if (!s.ok()) return s;
    names_.NoteAdded(target);
    // If unlink fails, the copy is kept and both files remain.
    if (unlink(a.host.c_str()) != 0) return FromErrno(errno);
    names_.NoteRemoved(a.host);
    return Status::Ok();
  }
  if (rc != 0) return FromErrno(errno);
  names_.NoteRemoved(a.host, ParentHost(a.host) != ParentHost(target));
  names_.NoteAdded(target);
  return Status::Ok();
}

// Opens an existing file for reading and tries three ways in turn: a host path below the current
// folder, then the exact spelling under the drive's known folder, then a full resolve. Returns the
// descriptor, or -1 with *s set; *s stays ok with -1 when the file does not exist.
int PosixPlatform::OpenExisting(const std::string& path, Resolved* r, Status* s) {
  *r = Resolved();
  // An empty result means no shortcut; a failed open here falls through to the slower ways.
  if (const std::string below = names_.BelowCurrent(path); !below.empty()) {
    *s = names_.Parse(path, &r->win, false);
    if (!s->ok()) return -1;
    int fd = RetryOpen(below.c_str(), O_RDONLY);
    if (fd >= 0 && fstat(fd, &r->st) == 0) {
      r->host = below;
      r->exists = true;
      return fd;
    }
    // r is reset so the later attempts start from nothing.
    if (fd >= 0) close(fd);
    *r = Resolved();
  }
  *s = names_.Parse(path, &r->win);
  if (!s->ok()) return -1;
  static const std::string kNone;
  // KnownFolder touches no disk; a drive that is unmapped or not yet resolved gives an empty root
  // and skips this step.
  const std::string& root = r->win.drive != 0 ? names_.drives().KnownFolder(r->win.drive) : kNone;
  // Skipped for a root and for paths ending in a separator, which name folders.
  if (!root.empty() && !r->win.parts.empty() && !r->win.trailingSeparator) {
    std::string exact = ExactHost(root, r->win.parts);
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
  // A failed open after a successful resolve becomes an error status.
  if (fd < 0) *s = FromErrno(errno);
  return fd;
}

// Copies the open file in to host path to and takes ownership of in, closing it on every return.
// The target is created exclusively unless replacing. Then the data is copied in slices, the time
// stamp and DOS xattr are copied, and the mode is set. A copy that fails after its target was
// opened is unlinked.
Status PosixPlatform::CopyHost(int in, const struct stat& st, const std::string& to, bool replacing,
                               bool failIfExists,
                               const std::function<void(uint64_t, uint64_t)>& onSlice,
                               uint32_t* attributes, bool replacingEmpty) {
  // A new file is made with its final mode, so that most copies need no
  // chmod; writable by its owner until its attributes are set.
  const mode_t mode = st.st_mode & 0777;
  // A 0444 source is created as 0644 so the data can be written, then set back to 0444 at the end.
  int out = replacing ? -1 : RetryOpen(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode | S_IWUSR);
  if (out < 0 && errno == EEXIST && failIfExists) {
    close(in);
    return Status::Error(kErrorFileExists);
  }
  // A new file carries no xattrs to clear; one that appeared meanwhile is
  // replaced as before.
  bool chmodNeeded = replacing || ((mode | S_IWUSR) & ~umask_) != mode;
  // A target that appeared since the caller looked is replaced as though replacing had been asked,
  // unless failIfExists already refused it above.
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
    return FromErrno(e);
  }
  // clone is passed in and out; if it comes back false, the source device is remembered and later
  // copies from it start with clone off.
  bool clone = !noClone_.count(st.st_dev);
  Status s = CopyData(in, out, static_cast<uint64_t>(st.st_size), kSlice, kBuffer, onSlice, &clone);
  if (!clone) noClone_.insert(st.st_dev);
  char buf[kDosAttribSize];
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
  // EINTR from close is not treated as a failure.
  if (close(out) != 0 && s.ok() && errno != EINTR) s = FromErrno(errno);
  // A half-written copy is worse than none.
  if (!s.ok()) unlink(to.c_str());
  // The attribute word is built from the source's stat and the DOS value read in Copy, so no
  // second lookup is needed.
  if (s.ok() && attributes != nullptr) *attributes = AttributeWord(st, buf, n);
  return s;
}

Status PosixPlatform::CopyFileTo(const std::string& source, const std::string& target,
                                 bool failIfExists,
                                 const std::function<void(uint64_t, uint64_t)>& onSlice,
                                 FileInfo* sourceInfo) {
  Resolved a, b;
  Status s;
  const int in = OpenExisting(source, &a, &s);
  // -1 with an ok status means the source does not exist.
  if (in < 0) return !s.ok() ? s : a.Missing();
  // Closes in, since CopyHost never received it on these paths.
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
  // An existing empty target is reopened without truncation.
  s = CopyHost(in, a.st, b.host, b.exists, failIfExists, onSlice, &attributes,
               b.exists && b.st.st_size == 0);
  // Only a newly made name is added; a replaced one is already in the table.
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
  // A separator is added except at a root, where parts is empty.
  const std::string winFolder = r.win.Canonical() + (r.win.parts.empty() ? "" : "\\");
  std::string fileName;
  const int fd = CreateFresh(r.host, prefix, &fileName);
  // EEXIST after every try means no free name was found.
  if (fd < 0) return errno == EEXIST ? Status::Error(kErrorFileExists) : FromErrno(errno);
  names_.NoteAdded(JoinHost(r.host, fileName));
  *name = winFolder + fileName;
  // Without file, the descriptor is closed and only the empty file and its name remain.
  if (file != nullptr)
    *file = NewWritableFile(fd);
  else
    close(fd);
  return Status::Ok();
}

int PosixPlatform::CreateFresh(const std::string& hostFolder, const std::string& prefix,
                               std::string* name) {
  // Up to kFreshNameTries names are tried. Any error other than EEXIST ends the search at once,
  // and running out of tries leaves errno at EEXIST.
  for (int tries = 0; tries < kFreshNameTries; ++tries) {
    *name = NextFreshName(prefix);
    const int fd =
        RetryOpen(JoinHost(hostFolder, *name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string PosixPlatform::TempFolder() {
  std::string win;
  if (!names_.FromHost(options_.tempFolder, &win).ok()) return "C:\\";
  return win.back() == '\\' ? win : win + "\\";
}

Status PosixPlatform::SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  // Only the modification time changes, set to whole seconds.
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(secondsSinceEpoch), 0}};
  if (utimensat(AT_FDCWD, r.host.c_str(), times, 0) != 0) return FromErrno(errno);
  return Status::Ok();
}

Status PosixPlatform::SetPermissions(const std::string& path, uint32_t mode) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (!r.exists) return r.Missing();
  // Only the permission, setuid, setgid and sticky bits of mode are used.
  if (chmod(r.host.c_str(), static_cast<mode_t>(mode & 07777)) != 0) return FromErrno(errno);
  return Status::Ok();
}

bool PosixPlatform::SameFile(const std::string& a, const std::string& b) {
  std::string ha, hb;
  struct stat sa, sb;
  // Any conversion or stat failure gives false. stat follows symlinks, so a link and its target
  // compare equal.
  return names_.ToHost(a, &ha).ok() && names_.ToHost(b, &hb).ok() && stat(ha.c_str(), &sa) == 0 &&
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
  *file = NewReadableFile(fd, r.st);
  return Status::Ok();
}

Status PosixPlatform::OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) {
  Resolved r;
  Status s = names_.Resolve(path, &r);
  if (!s.ok()) return s;
  if (r.parentMissing) return Status::Error(kErrorPathNotFound);
  if (r.isFolder() || r.readOnly()) return Status::Error(kErrorAccessDenied);
  // An existing file is truncated, and a missing one is created under its own name.
  int fd = RetryOpen(r.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return FromErrno(errno);
  if (!r.exists) names_.NoteAdded(r.host);
  *file = NewWritableFile(fd);
  return Status::Ok();
}

Status PosixPlatform::OpenReplacement(const std::string& path,
                                      std::unique_ptr<WritableFile>* file) {
  Resolved r;
  // Unlike OpenForWrite, nothing is opened at path when it exists: the data goes to a fresh file
  // beside it, handed to NewReplacementFile together with the path it is meant for.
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
      *file = NewReplacementFile(fd, r.host, "", placed);
      return Status::Ok();
    }
    // EEXIST means the file appeared after the resolve, so it is handled as an existing target.
    if (errno != EEXIST) return FromErrno(errno);
  }
  const std::string folder = ParentHost(r.host);
  std::string name;
  // The fresh name is built from the target's base name in the target's own folder.
  const int fd = CreateFresh(folder, BaseHost(r.host), &name);
  if (fd < 0) return errno == EEXIST ? Status::Error(kErrorFileExists) : FromErrno(errno);
  *file = NewReplacementFile(fd, JoinHost(folder, name), r.host, placed);
  return Status::Ok();
}

}  // namespace morv::posix
