// Links read back by lnkinfo (libyal's liblnk), where the machine has it.
#include <gtest/gtest.h>

#include <string>

#include "installer/sample_shell_link.h"
#include "installer/shell_link.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/shell.h"

namespace morv {
namespace {

// An independent reader of the format, where the machine has one.
TEST(ShellLinkTest, IndependentReaderFindsTargetAndWorkingFolder) {
  if (!HaveTool("lnkinfo")) GTEST_SKIP() << "lnkinfo missing";
  TempDrives drives;
  const std::string path = drives.root() + "/sample.lnk";
  WriteHostFile(path, BuildShellLink(SampleShellLink()));
  const std::string text = ShOutput("lnkinfo " + Quote(path));
  EXPECT_NE(text.find("Local path\t\t\t: C:\\MORVANTEC\\T_VOLARE Démo\\T_VOLARE.exe"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Working directory\t\t: C:\\MORVANTEC\\T_VOLARE Démo"), std::string::npos);
  EXPECT_NE(text.find("Volume label\t\t\t: système"), std::string::npos);
}

}  // namespace
}  // namespace morv
