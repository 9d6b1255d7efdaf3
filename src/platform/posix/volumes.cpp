/*
 * Answers the platform's volume questions for a Windows drive root. Each entry point first maps
 * the root to a host folder through the DriveTable and fails with that status when there is none.
 * The drive type and network name come from the folder's mount entry, and sizes come from statvfs.
 * A .windows-label or .windows-serial file kept in the drive's folder overrides the label or
 * serial that the mount would give.
 */
#include "platform/posix/volumes.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/posix/mounts.h"
#include "platform/posix/system_calls.h"

namespace morv::posix {

DriveType DriveTypeOf(DriveTable& drives, const std::string& root) {
  std::string folder;
  // A root with no folder reports NoRootDir rather than an error. A UNC root is remote whatever it
  // is mounted on, and a folder with no mount entry counts as fixed.
  if (!drives.FolderOfRoot(root, &folder).ok()) return DriveType::NoRootDir;
  if (root.starts_with("\\\\")) return DriveType::Remote;
  MountEntry m;
  if (!drives.MountOf(folder, &m)) return DriveType::Fixed;
  return ClassifyMount(m, "/sys");
}

Status GetVolumeInfo(DriveTable& drives, const std::string& root, VolumeInfo* info) {
  std::string folder;
  Status s = drives.FolderOfRoot(root, &folder);
  if (!s.ok()) return s;
  struct statvfs sv;
  if (statvfs(folder.c_str(), &sv) != 0) return FromErrno(errno);
  *info = VolumeInfo();
  MountEntry m;
  bool mounted = drives.MountOf(folder, &m);
  std::ifstream label(JoinHost(folder, ".windows-label"));
  // The first line of .windows-label wins over any label taken from the mount; trailing CR and LF
  // are stripped so that a file written on Windows gives the same name.
  if (label && std::getline(label, info->label)) {
    while (!info->label.empty() && (info->label.back() == '\r' || info->label.back() == '\n'))
      info->label.pop_back();
  } else if (mounted) {
    // For a CD file system the label is read from the ISO image. The fuseiso table in the user's
    // home is passed along, or an empty path when no home is found. Failing that, the device's
    // entry under /dev/disk/by-label supplies the label.
    if (IsCdFs(m.fsType)) {
      const passwd* pw = getpwuid(getuid());
      const std::string fuseisoTable = pw ? std::string(pw->pw_dir) + "/.mtab.fuseiso" : "";
      info->label = IsoVolumeLabel(CdImageOf(m, fuseisoTable));
    }
    if (info->label.empty()) info->label = DeviceLabel(m.source, "/dev/disk/by-label");
  }
  info->fileSystem = WindowsFsName(mounted ? m.fsType : "");
  // The serial defaults to the low 32 bits of the file system id; the first line of
  // .windows-serial, read as hex, replaces it, and a line with no hex digits gives 0.
  info->serial = static_cast<uint32_t>(sv.f_fsid);
  std::ifstream serial(JoinHost(folder, ".windows-serial"));
  std::string hex;
  if (serial && std::getline(serial, hex))
    info->serial = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
  return Status::Ok();
}

namespace {

// The file system's figures for the volume at root.
Status StatVolume(DriveTable& drives, const std::string& root, struct statvfs* sv) {
  std::string folder;
  Status s = drives.FolderOfRoot(root, &folder);
  if (!s.ok()) return s;
  return statvfs(folder.c_str(), sv) == 0 ? Status::Ok() : FromErrno(errno);
}

}  // namespace

Status GetDiskSpace(DriveTable& drives, const std::string& root, uint64_t* freeBytes,
                    uint64_t* totalBytes) {
  struct statvfs sv;
  // Free space counts the blocks an unprivileged user may still use (f_bavail), times the fragment
  // size: 1000 blocks of 4096 bytes give 4096000.
  if (Status s = StatVolume(drives, root, &sv); !s.ok()) return s;
  *freeBytes = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
  *totalBytes = static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize;
  return Status::Ok();
}

Status GetClusterSize(DriveTable& drives, const std::string& root, uint64_t* bytes) {
  struct statvfs sv;
  if (Status s = StatVolume(drives, root, &sv); !s.ok()) return s;
  *bytes = sv.f_frsize;
  return Status::Ok();
}

Status GetNetworkConnection(DriveTable& drives, const std::string& drive, std::string* name) {
  std::string folder;
  Status s = drives.FolderOfRoot(drive, &folder);
  if (!s.ok()) return s;
  MountEntry m;
  if (!drives.MountOf(folder, &m) || !IsRemoteFs(m.fsType))
    return Status::Error(kErrorNotConnected);
  *name = NetworkName(m);
  return Status::Ok();
}

}  // namespace morv::posix
