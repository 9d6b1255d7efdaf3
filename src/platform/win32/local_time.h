// Wall-clock times of the user's time zone as seconds since 1970.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace morv::win32 {

// As Platform::LocalTimeToEpoch, under the system's time zone rules.
int64_t LocalTimeToEpoch(const CivilTime& local);

}  // namespace morv::win32
