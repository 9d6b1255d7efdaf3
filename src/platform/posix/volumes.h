// Drive types, volume information, free space and network names of the
// POSIX platform's drives, from the mount table and statvfs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/posix/drive_table.h"

namespace morv::posix {

// As Platform::DriveTypeOf, GetVolumeInfo, GetDiskSpace and
// GetNetworkConnection, for the drive at root ("X:\" or "X:").
DriveType DriveTypeOf(DriveTable& drives, const std::string& root);
Status GetVolumeInfo(DriveTable& drives, const std::string& root, VolumeInfo* info);
Status GetDiskSpace(DriveTable& drives, const std::string& root, uint64_t* freeBytes,
                    uint64_t* totalBytes);
Status GetClusterSize(DriveTable& drives, const std::string& root, uint64_t* bytes);
Status GetNetworkConnection(DriveTable& drives, const std::string& drive, std::string* name);

}  // namespace morv::posix
