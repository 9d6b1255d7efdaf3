// A real full disk: S: is a 300 kB file system (see on-small-drive.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms/testing/scripted_port.h"
#include "installer/file_copy.h"
#include "installer/install_run_fixture.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

TEST(Win32FullDisk, CopiesAndWritesEndInDiskFullAndKeepTheGoodFile) {
  const char* small = std::getenv("MORV_SMALL_DRIVE");
  ASSERT_NE(small, nullptr) << "run through on-small-drive.sh";
  TempDrives drives;
  Platform& p = drives.platform();
  ScriptedPort port;
  const Services s{p, port};
  drives.MapDrive('S', small);
  const std::string big(1 << 20, 'x');
  drives.WriteFile("C:\\CD\\garde.bin", big);
  drives.WriteFile("S:\\garde.bin", "bonne version");

  // A new file that does not fit leaves nothing.
  EXPECT_EQ(p.CopyFileTo("C:\\CD\\garde.bin", "S:\\neuf.bin", true, nullptr, nullptr).code(),
            kErrorDiskFull);
  uint32_t attributes = 0;
  EXPECT_FALSE(p.GetAttributes("S:\\neuf.bin", &attributes).ok());
  // Nor does a replacement, which leaves the file it would have replaced.
  EXPECT_EQ(CopyOneFile(s, "garde.bin", "C:\\CD", "S:\\").code(), kErrorDiskFull);
  EXPECT_EQ(drives.ReadFile("S:\\garde.bin"), "bonne version");
  std::unique_ptr<WritableFile> w;
  ASSERT_TRUE(p.OpenReplacement("S:\\garde.bin", &w).ok());
  Status st = Status::Ok();
  for (int i = 0; i < 64 && st.ok(); ++i) st = w->Append(big.data(), 16384);
  if (st.ok()) st = w->Close();
  EXPECT_EQ(st.code(), kErrorDiskFull);
  w.reset();
  EXPECT_EQ(drives.ReadFile("S:\\garde.bin"), "bonne version");
  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory("S:\\", "*.*", &list).ok());
  size_t files = 0;
  for (const auto& e : list) files += (e.attributes & kAttrDirectory) == 0;
  EXPECT_EQ(files, 1u);
}

// An edition too large for S:, chosen in the dialog: told before anything
// is written there, with what it needs and what is left.
TEST_F(InstallRunTest, AnEditionTooLargeForTheDriveIsToldBeforehand) {
  const char* small = std::getenv("MORV_SMALL_DRIVE");
  ASSERT_NE(small, nullptr) << "run through on-small-drive.sh";
  drives_.MapDrive('S', small);
  drives_.WriteFile("D:\\MORVANTEC\\T_VOLARE\\gros.bin", std::string(400 << 10, 'x'));
  TakeFolderThenCancel("S:\\T_VOLARE");
  Select({0});
  Run();
  std::string asked;
  for (const auto& box : port_.boxes)
    if (box.request.buttons == BoxButtons::RetryCancel) asked = box.request.text;
  EXPECT_EQ(asked.rfind("Espace insuffisant sur le lecteur S: : « T_VOLARE » demande 1 Mo, il "
                        "reste 0 Mo.",
                        0),
            0u)
      << asked;
  EXPECT_EQ(dialogs_, 2);
  uint32_t attributes = 0;
  EXPECT_FALSE(sys_.GetAttributes("S:\\T_VOLARE\\gros.bin", &attributes).ok());
}

}  // namespace
}  // namespace morv
