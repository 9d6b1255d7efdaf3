// What the archive component shows for a message its empty table has no
// text for.
#pragma once

#include <string>

#include "archive/archive_messages.h"

namespace morv {

inline std::string MessageFallback(int id) { return kMissingMessageText + std::to_string(id); }

}  // namespace morv
