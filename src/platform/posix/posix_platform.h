// The platform on Linux and other POSIX systems: drive letters follow Wine's
// dosdevices folder, names are found without regard to case. A letter with
// no mapping fails with 15 everywhere; one whose link dangles, with 21.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace morv {

struct PosixOptions {
  std::string winePrefix;  // empty: $WINEPREFIX, else ~/.wine
  // Host path; empty: the logical working folder ($PWD when it names the
  // same folder as getcwd(), else getcwd()).
  std::string startFolder;
  std::string programFolder;  // host path; empty: folder of /proc/self/exe
  std::string xdgConfigHome;  // empty: $XDG_CONFIG_HOME, else home + "/.config"
  std::string home;           // empty: $HOME
  std::string tempFolder;     // host path; empty: $TMPDIR, else /tmp
  std::string mountInfo = "/proc/self/mountinfo";
};

std::unique_ptr<Platform> NewPosixPlatform(const PosixOptions& options = {});

}  // namespace morv
