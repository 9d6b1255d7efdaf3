// The named state that the run's steps hand to one another. Each says who
// writes it and who reads it; the run's own bookkeeping is in RunState.
#pragma once

#include <string>
#include <vector>

namespace morv {

using StringList = std::vector<std::string>;

// The medium's MORVANTEC folder. Written once by DiscoverMedium; read by the
// counting pass, the gathering, the tree copy, and the destination dialog,
// which never writes there.
extern std::string SourceRoot;
// Display name of the edition handled last. Written by CountProductFiles and
// GatherProductFiles; read by CopyGatheredFiles (dialog caption, problems).
extern std::string CurrentProductName;
// Default destination folder name of that edition. Written by
// GatherProductFiles; read by CopyGatheredFiles.
extern std::string DestFolderName;
// 10, 30 or 32: the ORNA base edition found on the medium. Written by
// DiscoverMedium; read by GatherProductFiles for PRIMSKET's default folder.
extern int SuiteMarker;
// Files of the tree edition being copied. Written and read by
// InstallTreeProduct, afresh for each edition.
extern StringList TreeFileList;
// A file was copied, in this run or an earlier one. Set by both copies,
// never reset; read by InstallRun for the outcome.
extern bool AnyFileCopied;
// "Créer raccourcis" is offered at the end. Cleared by InstallRun; set by
// CopyGatheredFiles and by InstallRun after the MIRALD editions; read by
// InstallRun.
extern bool ShortcutsOffered;

// Installed folder (trailing backslash) of an edition that has a shortcut
// program; empty until the run sets it. Written by InstallRun after each
// edition; read by the shortcut step. Throws std::out_of_range for any
// other code.
std::string& InstalledDir(int code);

// Back to the start-up values (SuiteMarker 10, everything else empty/false).
void ResetGlobals();

}  // namespace morv
