// Start-up: where the medium is, its licence and the editions it holds.
#pragma once

#include <string>
#include <vector>

#include "installer/services.h"

namespace morv {

extern const char* const kMissingFilesText;  // "Fichiers absents : abandon de la procédure."

struct Discovery {
  std::string licenceText;        // UTF-8, every line break (CR LF, CR or LF) as "\n"
  std::vector<int> presentCodes;  // catalogue codes whose folder is present, in the order found
};

// Sets SourceRoot and SuiteMarker, loads the licence, finds the editions.
// Throws on any failure (missing MORVANTEC folder or licence above all).
Discovery DiscoverMedium(const Services& s);

// DiscoverMedium inside the start-up guard: on failure shows
// kMissingFilesText in a confirmation box with OK, asks the UI to terminate
// and returns false.
bool RunStartupDiscovery(const Services& s, Discovery* out);

}  // namespace morv
