// Drive letters as Wine maps them: links "a:" … "z:" in the prefix's
// dosdevices folder; without them C: is the prefix's drive_c and Z: is "/".
// The table is read again only when dosdevices changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/posix/mounts.h"
#include "platform/posix/system_calls.h"
#include "platform/win_path.h"

namespace morv::posix {

class DriveTable {
 public:
  // prefix: the Wine prefix, absolute, without a trailing slash; mountInfo:
  // the mount table's file (/proc/self/mountinfo).
  DriveTable(std::string prefix, std::string mountInfo);
  DriveTable(const DriveTable&) = delete;
  DriveTable& operator=(const DriveTable&) = delete;

  const std::string& prefix() const { return prefix_; }
  // Reads dosdevices again when its time stamp changed, or when the last
  // reading was too close to a change to be trusted: one stat otherwise.
  void Refresh();
  // Bit 0 = A: … bit 25 = Z:, as of the last Refresh.
  uint32_t mapped() const { return mapped_; }
  // The resolved folder of a letter as last seen, without a look at the
  // disk; empty when unmapped or not yet found.
  const std::string& KnownFolder(char letter) const { return drives_[letter - 'A'].folder; }
  // The folder a letter stands for, resolved: kErrorInvalidDrive when
  // unmapped, kErrorNotReady when its folder is missing (the default C: is
  // made then). refresh false when the caller has just refreshed.
  Status Folder(char letter, std::string* folder, bool refresh = true);
  // Folder for a root written "X:", "X:\" or "\\server\share\";
  // kErrorInvalidName otherwise.
  Status FolderOfRoot(const std::string& root, std::string* folder);
  // The folder a network share ("\\server\share") stands for, resolved:
  // Wine's link dosdevices/unc/server/share, the two names found without
  // regard to case; kErrorBadNetPath when there is none.
  Status ShareFolder(const std::string& share, std::string* folder) const;
  // The folder of the root of w, a drive or a share.
  Status RootFolder(const WinPath& w, std::string* folder, bool refresh = true) {
    return w.drive != 0 ? Folder(w.drive, folder, refresh) : ShareFolder(w.share, folder);
  }
  // The drive that holds an absolute host path: the one whose link is the
  // longest prefix of the path as written, else whose resolved folder is
  // the longest prefix of the path resolved. *chosen is the path so
  // compared, *length the part of it the drive's folder covers.
  // kErrorPathNotFound when no drive holds it.
  Status Locate(const std::string& absolute, char* letter, std::string* chosen, size_t* length);
  // The mount that holds folder; false when the mount table has none.
  bool MountOf(const std::string& folder, MountEntry* mount) const;

 private:
  struct Drive {
    bool mapped = false;
    bool createOnUse = false;  // the prefix's default drive_c
    std::string link;          // what the letter stands for, unresolved
    std::string folder;        // resolved; empty while the target is missing
  };

  std::string prefix_;
  std::string mountInfo_;
  std::string dosdevicesPath_;  // looked at on every call
  HeldFolder dosdevices_;
  Drive drives_[26];
  uint32_t mapped_ = 0;
  bool loaded_ = false;
  timespec dosdevicesTime_{};
  bool settled_ = false;  // read once its time stamp was old enough to trust
};

}  // namespace morv::posix
