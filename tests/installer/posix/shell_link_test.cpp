// Links read back by lnkinfo (libyal's liblnk), where the machine has it.
#include <gtest/gtest.h>

#include <string>

#include "installer/shell_link.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/shell.h"

namespace morv {
namespace {

ShellLink Sample() {
  ShellLink link;
  link.target = "C:\\MORVANTEC\\T_VOLARE Démo\\T_VOLARE.exe";
  link.workingDir = "C:\\MORVANTEC\\T_VOLARE Démo";
  link.volumeLabel = "système";
  link.driveSerial = 0x1234ABCD;
  link.fileSize = 4096;
  link.fileAttributes = 0x20;
  return link;
}

// An independent reader of the format, where the machine has one.
TEST(ShellLinkTest, IndependentReaderFindsTargetAndWorkingFolder) {
  if (!HaveTool("lnkinfo")) GTEST_SKIP() << "lnkinfo missing";
  TempDrives drives;
  const std::string path = drives.root() + "/sample.lnk";
  WriteHostFile(path, BuildShellLink(Sample()));
  const std::string text = ShOutput("lnkinfo " + Quote(path));
  EXPECT_NE(text.find("Local path\t\t\t: C:\\MORVANTEC\\T_VOLARE Démo\\T_VOLARE.exe"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Working directory\t\t: C:\\MORVANTEC\\T_VOLARE Démo"), std::string::npos);
  EXPECT_NE(text.find("Volume label\t\t\t: système"), std::string::npos);
}

}  // namespace
}  // namespace morv
