/*
 * Answers drive and volume queries for a root given as "X:\", "X:" or a network share, each
 * through DriveOfRoot, which checks the root and builds the system's form of it ending in a
 * backslash. Every query that touches the drive runs under QuietErrors, so an empty reader fails
 * with an error code instead of a dialog. DriveTypeOf and GetNetworkConnection ask DriveOfRoot not
 * to probe the medium; the other queries first make it check that the root answers.
 */
#include "platform/win32/volumes.h"

#include <cctype>

#include "platform/win32/system_calls.h"
// After <windows.h>, which it needs.
#include <winnetwk.h>

namespace morv::win32 {

namespace {

// "X:\" or "\\server\share\" for root; with medium, 21 when the
// drive's root cannot be reached (Wine answers volume queries for a letter
// whose folder is gone), 53 when the share's cannot.
Status DriveOfRoot(const std::string& root, std::wstring* native, bool medium = true) {
  // A share gets its trailing backslash added when missing: "\\srv\data" becomes "\\srv\data\".
  if (root.starts_with("\\\\")) {
    *native = Widen(root.back() == '\\' ? root : root + "\\");
    const QuietErrors quiet;
    if (medium && GetFileAttributesW(native->c_str()) == INVALID_FILE_ATTRIBUTES)
      return Status::Error(kErrorBadNetPath);
    return Status::Ok();
  }
  if (root.size() < 2 || root[1] != ':' || !std::isalpha(static_cast<unsigned char>(root[0])))
    return Status::Error(kErrorInvalidName);
  // The letter becomes a bit index into GetLogicalDrives' mask: "d:" gives 3, tested as 1u << 3,
  // and a clear bit means no such drive.
  const int letter = std::toupper(static_cast<unsigned char>(root[0])) - 'A';
  if ((GetLogicalDrives() & (1u << letter)) == 0) return Status::Error(kErrorInvalidDrive);
  *native = {static_cast<wchar_t>('A' + letter), L':', L'\\'};
  if (medium) {
    const QuietErrors quiet;
    if (GetFileAttributesW(native->c_str()) == INVALID_FILE_ATTRIBUTES)
      return Status::Error(kErrorNotReady);
  }
  return Status::Ok();
}

}  // namespace

DriveType DriveTypeOf(const std::string& root) {
  std::wstring native;
  // Any root DriveOfRoot refuses, a malformed name included, reads as a drive with no root folder
  // rather than as an error.
  if (!DriveOfRoot(root, &native, false).ok()) return DriveType::NoRootDir;
  const QuietErrors quiet;
  const UINT type = GetDriveTypeW(native.c_str());
  // The system's numbers up to DRIVE_RAMDISK pass through as the enum's value; anything above
  // becomes Unknown.
  return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::Unknown;
}

Status GetVolumeInfo(const std::string& root, VolumeInfo* info) {
  std::wstring native;
  Status s = DriveOfRoot(root, &native);
  if (!s.ok()) return s;
  const QuietErrors quiet;
  wchar_t label[MAX_PATH + 1], fileSystem[MAX_PATH + 1];
  DWORD serial = 0, longest = 0, flags = 0;
  if (!GetVolumeInformationW(native.c_str(), label, MAX_PATH + 1, &serial, &longest, &flags,
                             fileSystem, MAX_PATH + 1)) {
    // Some servers (and Wine) answer no volume query for a share that is
    // there all the same: a volume without a label.
    if (native[0] != L'\\') return LastError();
    *info = VolumeInfo();
    // info is reset to a default VolumeInfo, so no field from an earlier call survives.
    return Status::Ok();
  }
  info->label = Narrow(label);
  info->fileSystem = Narrow(fileSystem);
  info->serial = serial;
  // Only these two flags of the file system's flag word are kept.
  info->casePreserved = (flags & FILE_CASE_PRESERVED_NAMES) != 0;
  info->caseSensitive = (flags & FILE_CASE_SENSITIVE_SEARCH) != 0;
  return Status::Ok();
}

Status GetDiskSpace(const std::string& root, uint64_t* freeBytes, uint64_t* totalBytes,
                    const SpaceQueries& queries) {
  std::wstring native;
  Status s = DriveOfRoot(root, &native);
  if (!s.ok()) return s;
  const QuietErrors quiet;
  ULARGE_INTEGER available, total;
  if (queries.extended(native.c_str(), &available, &total, nullptr)) {
    *freeBytes = available.QuadPart;
    *totalBytes = total.QuadPart;
    return Status::Ok();
  }
  // Some network file systems answer only the older query, in clusters.
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!queries.clusters(native.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                        &clusters))
    return LastError();
  // Cluster size is sectors times bytes per sector in 64 bits: 8 sectors of 512 bytes make 4096,
  // and 1,000,000 free clusters then give 4,096,000,000 bytes, close to the most a DWORD holds.
  const uint64_t cluster = uint64_t(sectorsPerCluster) * bytesPerSector;
  *freeBytes = cluster * freeClusters;
  *totalBytes = cluster * clusters;
  return Status::Ok();
}

Status GetClusterSize(const std::string& root, uint64_t* bytes) {
  std::wstring native;
  Status s = DriveOfRoot(root, &native);
  if (!s.ok()) return s;
  const QuietErrors quiet;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceW(native.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &clusters))
    return LastError();
  *bytes = uint64_t(sectorsPerCluster) * bytesPerSector;
  return Status::Ok();
}

Status GetNetworkConnection(const std::string& drive, std::string* name) {
  std::wstring native;
  Status s = DriveOfRoot(drive, &native, false);
  if (!s.ok()) return s;
  // WNetGetConnectionW takes the local name without its backslash, so "D:\" becomes "D:".
  native.pop_back();  // "X:"
  std::wstring remote(MAX_PATH, L'\0');
  DWORD size = static_cast<DWORD>(remote.size());
  DWORD e = WNetGetConnectionW(native.c_str(), remote.data(), &size);
  // A buffer too small reports the needed size in size; the buffer grows once and the call is
  // repeated.
  if (e == ERROR_MORE_DATA) {
    remote.resize(size);
    e = WNetGetConnectionW(native.c_str(), remote.data(), &size);
  }
  // A remembered but unavailable connection still fills in its remote name, so name is set even
  // though the returned status carries the error.
  if (e == NO_ERROR || e == ERROR_CONNECTION_UNAVAIL) *name = Narrow(remote.c_str());
  return e == NO_ERROR ? Status::Ok() : Status::Error(e);
}

}  // namespace morv::win32
