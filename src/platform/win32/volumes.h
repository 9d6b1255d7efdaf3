// Drive types, volume information, free space and network names, from the
// system, with no critical-error box for a drive without medium.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/win32/system_calls.h"

namespace morv::win32 {

// The system's two free-space queries; tests give others.
struct SpaceQueries {
  decltype(&GetDiskFreeSpaceExW) extended = GetDiskFreeSpaceExW;
  decltype(&GetDiskFreeSpaceW) clusters = GetDiskFreeSpaceW;
};

// As Platform::DriveTypeOf, GetVolumeInfo, GetDiskSpace and
// GetNetworkConnection, for the drive at root ("X:\" or "X:").
DriveType DriveTypeOf(const std::string& root);
Status GetVolumeInfo(const std::string& root, VolumeInfo* info);
Status GetDiskSpace(const std::string& root, uint64_t* freeBytes, uint64_t* totalBytes,
                    const SpaceQueries& queries = {});
Status GetClusterSize(const std::string& root, uint64_t* bytes);
Status GetNetworkConnection(const std::string& drive, std::string* name);

}  // namespace morv::win32
