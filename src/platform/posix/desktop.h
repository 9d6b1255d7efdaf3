// The desktop on a freedesktop system: its folder from the XDG user
// directories, and beside each shell link a launcher that starts the
// program with Wine.
#pragma once

#include <string>

#include "platform/platform.h"

namespace morv::posix {

// XDG_DESKTOP_DIR from a user-dirs.dirs file, "$HOME" expanded; empty when
// the file or the line is missing.
std::string XdgDesktopDir(const std::string& userDirsFile, const std::string& home);
// The desktop's host folder (XDG_DESKTOP_DIR, else home/Desktop), created
// when missing.
Status DesktopHostFolder(const std::string& xdgConfigHome, const std::string& home,
                         std::string* folder);
// Writes, whole or not at all, the launcher beside the shell link at
// linkHost ("x.lnk" gets "x.desktop"): it starts target (a Windows path)
// with Wine in workHost under the prefix.
Status WriteLauncher(const std::string& linkHost, const std::string& name,
                     const std::string& prefix, const std::string& target,
                     const std::string& workHost);

}  // namespace morv::posix
