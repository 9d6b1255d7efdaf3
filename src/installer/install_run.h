// The installation run behind "Continuer": counting, then every selected
// edition in catalogue order, flat or as a tree with its archives.
#pragma once

#include <string>

#include "installer/globals.h"

namespace morv {

class TMF;

void InstallRun(TMF& mf);
void CountProductFiles(TMF& mf, int code);
void GatherProductFiles(TMF& mf, int code);
void CopyGatheredFiles(TMF& mf);
void InstallTreeProduct(TMF& mf, const std::string& name);

// True when the last run installed files of the edition's own folder into
// InstalledDir(code); the shortcut step points only at such editions.
bool ProductInstalled(int code);

// Files and folders of the last run that could not be installed, one line each.
const StringList& RunProblems();

extern const char* const kInterruptedText;    // "Installation interrompue. "
extern const char* const kRunFailureText;     // "Problème d'installation."
extern const char* const kPartialCopyText;    // outcome when some copies failed
extern const char* const kNothingCopiedText;  // outcome when every copy failed
extern const char* const kNoDialogText;       // "Continuer" without a destination dialog
extern const char* const kStoppedText;        // first line of what a stopped run tells

}  // namespace morv
