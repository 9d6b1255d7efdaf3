// State that the run's steps hand to one another.
#pragma once

#include <string>
#include <vector>

namespace morv {

using StringList = std::vector<std::string>;

extern std::string SourceRoot;          // medium's MORVANTEC folder, set once at start-up
extern std::string CurrentProductName;  // edition handled last by counting or gathering
extern std::string DestFolderName;      // default destination folder name of that edition
extern int SuiteMarker;                 // 10, 30 or 32
extern StringList TreeFileList;         // files of the tree edition being copied
extern bool AnyFileCopied;
extern bool ShortcutsOffered;

// Installed folder (trailing backslash) of an edition that has a shortcut
// program; empty until the run sets it. Throws std::out_of_range for any
// other code.
std::string& InstalledDir(int code);

// Back to the start-up values (SuiteMarker 10, everything else empty/false).
void ResetGlobals();

}  // namespace morv
