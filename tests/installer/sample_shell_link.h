// The link the link tests write: a program on C: in a folder with an accent,
// on a labelled volume.
#pragma once

#include "installer/shell_link.h"

namespace morv {

inline ShellLink SampleShellLink() {
  ShellLink link;
  link.target = "C:\\MORVANTEC\\T_VOLARE Démo\\T_VOLARE.exe";
  link.workingDir = "C:\\MORVANTEC\\T_VOLARE Démo";
  link.volumeLabel = "système";
  link.driveSerial = 0x1234ABCD;
  link.fileSize = 4096;
  link.fileAttributes = 0x20;
  return link;
}

}  // namespace morv
