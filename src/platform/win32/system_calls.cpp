/*
 * Converts between FILETIME ticks and seconds since 1970, and fills the platform's file
 * information from the system's attribute data.
 */
#include "platform/win32/system_calls.h"

#include <algorithm>

namespace morv::win32 {

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kEpochSeconds = 11644473600;  // from 1601-01-01 to 1970-01-01

}  // namespace

int64_t EpochFromTicks(uint64_t ticks) {
  // Integer division drops any fraction of a second.
  const int64_t seconds = static_cast<int64_t>(ticks / kTicksPerSecond);
  return seconds - kEpochSeconds;
}

uint64_t TicksFromEpoch(int64_t seconds) {
  // Times before 1601 are clamped to tick 0.
  return static_cast<uint64_t>(std::max<int64_t>(seconds + kEpochSeconds, 0)) * kTicksPerSecond;
}

FileInfo InfoOf(const WIN32_FILE_ATTRIBUTE_DATA& d) {
  FileInfo info;
  info.attributes = Attributes(d.dwFileAttributes);
  // A folder keeps the default size of FileInfo.
  if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    info.size = (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  info.modified = EpochFromTicks(Ticks(d.ftLastWriteTime));
  return info;
}

}  // namespace morv::win32
