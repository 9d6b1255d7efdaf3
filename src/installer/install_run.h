// The installation run behind "Continuer": counting, then every selected
// edition in catalogue order, flat or as a tree with its archives.
#pragma once

#include <string>

#include "installer/globals.h"
#include "installer/run_state.h"

namespace morv {

class TMF;

// The steps take the main window, whose lists and dialog they use, and the
// run's bookkeeping, which they fill.
void InstallRun(TMF& mf, RunState& run);
void CountProductFiles(TMF& mf, int code);
void GatherProductFiles(TMF& mf, RunState& run, int code);
void CopyGatheredFiles(TMF& mf, RunState& run);
void InstallTreeProduct(TMF& mf, RunState& run, const std::string& name);

extern const char* const kInterruptedText;    // "Installation interrompue. "
extern const char* const kRunFailureText;     // "Problème d'installation."
extern const char* const kPartialCopyText;    // outcome when some copies failed
extern const char* const kNothingCopiedText;  // outcome when every copy failed
extern const char* const kNoDialogText;       // "Continuer" without a destination dialog
extern const char* const kStoppedText;        // first line of what a stopped run tells

}  // namespace morv
