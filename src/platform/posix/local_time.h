// Wall-clock times of the user's time zone as seconds since 1970, with the
// zone loaded again only when TZ changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace morv::posix {

class LocalZone {
 public:
  // As Platform::LocalTimeToEpoch.
  int64_t ToEpoch(const CivilTime& local);

 private:
  // The time zone last loaded.
  bool loaded_ = false, set_ = false;
  std::string zone_;
};

}  // namespace morv::posix
