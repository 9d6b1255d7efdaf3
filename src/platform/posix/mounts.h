// The mount table, read to tell what kind of medium a drive lives on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace morv::posix {

struct MountEntry {
  std::string mountPoint;  // unescaped
  std::string fsType;
  std::string source;  // unescaped
  unsigned major = 0;
  unsigned minor = 0;
};

// Lines in the format of /proc/self/mountinfo; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// The mount that holds path (resolved, absolute): the longest mount point
// that is a prefix of it, the later one when mounted over. Null when none.
const MountEntry* MountFor(const std::vector<MountEntry>& mounts, const std::string& path);
// Drive type of a mount; sysRoot is "/sys" except in tests.
DriveType ClassifyMount(const MountEntry& mount, const std::string& sysRoot);
bool IsCdFs(const std::string& fsType);  // an image mounted through fuseiso too
bool IsRemoteFs(const std::string& fsType);
// The network name Windows would show for a remote mount source.
std::string NetworkName(const MountEntry& mount);
// File-system label of a block device, from /dev/disk/by-label; empty when unknown.
std::string DeviceLabel(const std::string& source, const std::string& byLabelFolder);
// Volume label of an ISO 9660 image or device: the Joliet one where present
// (it keeps case), else the primary one; empty when path holds neither.
std::string IsoVolumeLabel(const std::string& path);
// The image or device a CD mount reads. fuseiso names its file system only
// "fuseiso" in the mount table and keeps the image in its own table,
// .mtab.fuseiso in the home folder the password database gives.
std::string CdImageOf(const MountEntry& mount, const std::string& fuseisoTable);
// Name Windows would give the file system.
std::string WindowsFsName(const std::string& fsType);

}  // namespace morv::posix
