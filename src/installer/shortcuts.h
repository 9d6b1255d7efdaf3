// Desktop shortcuts of the installed editions.
#pragma once

#include <string>

#include "platform/platform.h"

namespace morv {

// Writes name + ".LNK" on the current user's desktop, a shell link to target
// (a full Windows path) starting in target's folder with show command 5, and
// beside it whatever the host needs to start the program from the desktop.
// An existing file of that name is replaced.
Status CreateDesktopShortcut(Platform& sys, const std::string& target, const std::string& name);

class TMF;
struct RunState;

// "Créer raccourcis": a shortcut for every checked edition whose program the
// last run installed, in catalogue order; failures reported; then the closing
// message, and the window closes.
void CreateProductShortcuts(TMF& mf, const RunState& run);

extern const char* const kFinishedText;  // "Installation terminée. …"

}  // namespace morv
