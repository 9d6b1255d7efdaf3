// Windows paths to host paths: parsing against the current folder, then each
// name looked up exactly, else without regard to case through a table of
// each folder's names, kept while the folder's time stamp stays the same.
#pragma once

#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/text.h"
#include "platform/win_path.h"

namespace morv::posix {

// Where a Windows path lands on the host.
struct Resolved {
  WinPath win;
  std::string host;
  bool exists = false;
  bool parentMissing = false;  // a folder on the way is missing or is a file
  struct stat st {};
  bool isFolder() const { return exists && S_ISDIR(st.st_mode); }
  bool readOnly() const { return exists && (st.st_mode & S_IWUSR) == 0; }
  Status Missing() const {
    return Status::Error(parentMissing ? kErrorPathNotFound : kErrorFileNotFound);
  }
};

// The names of one folder, by their case-folded display form.
struct FolderNames {
  timespec mtime{};
  // Read within a clock tick of the folder's last change: a change in the
  // same tick would keep the time stamp, so a miss reads the folder again.
  bool recheck = false;
  std::unordered_map<std::string, std::string> byFolded;  // folded display name -> on-disk name
};

// The host path of components below root, built in place: this runs for
// every path of every call.
std::string ExactHost(const std::string& root, const std::vector<std::string>& parts);

class NameResolver {
 public:
  NameResolver(DriveTable& drives, TextServices& text) : drives_(drives), text_(text) {}
  NameResolver(const NameResolver&) = delete;
  NameResolver& operator=(const NameResolver&) = delete;

  DriveTable& drives() { return drives_; }
  // The current folder, and the one each drive had last.
  const CurrentFolders& folders() const { return folders_; }
  // Makes win current; host is the folder it stands for, where the process
  // now works.
  void Enter(const std::string& win, const std::string& host);

  // Takes path apart; refresh false when the same call has just refreshed
  // the drive table: one look at dosdevices per call is enough. Unmapped
  // letters fail with kErrorInvalidDrive.
  Status Parse(const std::string& path, WinPath* out, bool refresh = true);
  // Finds where path lands. A missing name is no failure: r tells whether
  // it exists and, if not, whether a folder on the way is missing. Fails
  // as Parse does, with kErrorNotReady for a drive whose folder is gone,
  // with kErrorInvalidName for a file's name followed by a separator.
  // expectNew: the last name is most likely missing, so its folder's table
  // is asked first and the name itself is not looked at on disk.
  Status Resolve(const std::string& path, Resolved* r, bool refresh = true, bool expectNew = false);
  // The host path of a relative path below the current folder, or empty
  // for any other ("\x", "C:x", a part that ends in a period or a space, a
  // trailing separator).
  std::string BelowCurrent(const std::string& path) const;

  // The on-disk spelling of name in folder, found without regard to case;
  // folderStat, when given, is a fresh stat of folder. Null when none.
  const std::string* FindOnDisk(const std::string& folder, const std::string& name,
                                const struct stat* folderStat = nullptr);
  // Keep the tables right after a change made here, without reading the
  // folder again. restat false when a NoteAdded in the same folder follows:
  // it brings the table up to the folder's time stamp, one stat for both.
  void NoteAdded(const std::string& host);
  void NoteRemoved(const std::string& host, bool restat = true);
  // A table read whole by a listing of folder.
  void Store(const std::string& folder, FolderNames table);

  // The host path of a Windows path, found or not; fails as Resolve does.
  Status ToHost(const std::string& path, std::string* host);
  // The Windows path of a host path (relative: to the current folder);
  // kErrorPathNotFound when no drive holds it.
  Status FromHost(const std::string& host, std::string* path);

 private:
  // Resolve for a path below the current folder, made in the folder the
  // platform entered, as Windows finds relative names through its handle on
  // the current folder: no look at the drive table. False when the full
  // walk must decide.
  bool ResolveBelowCurrent(const std::string& host, Resolved* r, bool expectNew);
  // Resolve's walk from the drive's folder, one component at a time, once
  // the exact path was missing; root is the drive's folder, exact the path
  // as spelled below it.
  Status Walk(const std::string& path, const std::string& root, const std::string& exact,
              Resolved* r);

  DriveTable& drives_;
  TextServices& text_;
  CurrentFolders folders_;
  std::string currentHost_;  // the host folder the current folder stood for when entered
  std::unordered_map<std::string, FolderNames> names_;
  HeldFolder lastWritten_;  // the folder a file was last added to
};

}  // namespace morv::posix
