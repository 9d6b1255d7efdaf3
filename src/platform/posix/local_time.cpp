#include "platform/posix/local_time.h"

#include <cstdlib>
#include <ctime>

namespace morv::posix {

// mktime looks at the zone file again on every call, a system call per
// archive entry; localtime_r does not, so the zone is loaded again only when
// TZ changes.
int64_t LocalZone::ToEpoch(const CivilTime& local) {
  const char* tz = std::getenv("TZ");
  if (!loaded_ || set_ != (tz != nullptr) || (tz != nullptr && zone_ != tz)) {
    tzset();
    loaded_ = true;
    set_ = tz != nullptr;
    zone_ = tz != nullptr ? tz : "";
  }
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  const time_t wall = timegm(&tm);
  // The offset in force at the stamp, from a first guess taken at the stamp
  // read as UTC; the second look settles stamps near a change of offset.
  time_t t = wall;
  for (int i = 0; i < 2; ++i) {
    std::tm at{};
    if (localtime_r(&t, &at) == nullptr) break;
    t = wall - at.tm_gmtoff;
  }
  return int64_t(t);
}

}  // namespace morv::posix
