/*
 * Checks how the platform maps drive letters onto host folders through TempDrives: which letters
 * exist, how an unmapped letter fails, how the current folder and each drive's own folder resolve
 * relative and drive-relative paths, and what volume queries report. Each test builds its own
 * TempDrives and maps letters with MapDrive, either onto a fresh folder or onto a host folder it
 * names. It writes files through the fixture, then queries the Platform that the fixture hands
 * out.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

TEST(Drives, MappedLettersAndUnmappedOnes) {
  TempDrives t;
  Platform& p = t.platform();
  t.MapDrive('D');
  t.WriteFile("D:\\x\\y.txt", "y");
  // C: exists without a MapDrive call, so bits 2 (C) and 3 (D) are set, bit n standing for letter
  // 'A'+n; bit 16 is Q, which is not mapped here.
  const uint32_t bits = p.LogicalDrives();
  EXPECT_TRUE(bits & (1u << 2));
  EXPECT_TRUE(bits & (1u << 3));
  EXPECT_FALSE(bits & (1u << 16));
  EXPECT_EQ(p.DriveTypeOf("D:\\"), DriveType::Fixed);
  uint32_t attrs = 0;
  // Both the drive letter and every path part are matched without regard to case.
  EXPECT_TRUE(p.GetAttributes("d:\\X\\Y.TXT", &attrs).ok());

  // A letter with no mapping is refused alike by every call.
  EXPECT_EQ(p.GetAttributes("Q:\\a", &attrs).code(), kErrorInvalidDrive);
  std::string full;
  EXPECT_EQ(p.FullPath("q:\\a", &full).code(), kErrorInvalidDrive);
  EXPECT_EQ(p.SetCurrentFolder("Q:\\").code(), kErrorInvalidDrive);
  std::unique_ptr<WritableFile> w;
  EXPECT_EQ(p.OpenForWrite("Q:\\a", &w).code(), kErrorInvalidDrive);
  std::vector<DirEntry> list;
  EXPECT_EQ(p.ListDirectory("Q:\\", "*", &list).code(), kErrorInvalidDrive);
  EXPECT_EQ(p.DriveTypeOf("Q:\\"), DriveType::NoRootDir);
  VolumeInfo info;
  EXPECT_EQ(p.GetVolumeInfo("Q:\\", &info).code(), kErrorInvalidDrive);
  uint64_t freeBytes = 0, total = 0;
  EXPECT_EQ(p.GetDiskSpace("Q:\\", &freeBytes, &total).code(), kErrorInvalidDrive);
}

TEST(Drives, CurrentFolderStaysAsSet) {
  TempDrives t;
  Platform& p = t.platform();
  // A fresh TempDrives starts at the root of C:.
  EXPECT_EQ(p.CurrentFolder(), "C:\\");
  t.WriteFile("C:\\Cd\\MORVANTEC\\licence.txt", "x");
  // D: stands for a folder of C:; the current folder keeps the D: path.
  t.MapDrive('D', t.Host("C:\\Cd"));
  ASSERT_TRUE(p.SetCurrentFolder("d:\\MORVANTEC\\").ok());
  // The lower-case letter comes back upper-cased and the trailing backslash is dropped.
  EXPECT_EQ(p.CurrentFolder(), "D:\\MORVANTEC");
  uint32_t a = 0;
  ASSERT_TRUE(p.GetAttributes("licence.txt", &a).ok());
  // The process's own working folder moved with it.
  EXPECT_TRUE(std::ifstream("licence.txt").good());

  std::string full;
  ASSERT_TRUE(p.FullPath("..\\.\\x\\\\y/z\\", &full).ok());
  EXPECT_EQ(full, "D:\\x\\y\\z");
  // A leading backslash starts at the root of the current drive.
  ASSERT_TRUE(p.FullPath("\\a", &full).ok());
  EXPECT_EQ(full, "D:\\a");
  // Climbing above the root stays at the root instead of failing.
  ASSERT_TRUE(p.FullPath("..\\..\\..", &full).ok());
  EXPECT_EQ(full, "D:\\");
  // "|" is refused, and so is a colon beyond the one after a drive letter.
  EXPECT_EQ(p.FullPath("a|b", &full).code(), kErrorInvalidName);
  EXPECT_EQ(p.FullPath("a:b:c", &full).code(), kErrorInvalidName);

  // Each drive keeps its own current folder for "X:name".
  ASSERT_TRUE(p.SetCurrentFolder("C:\\Cd").ok());
  // The switch to C: leaves D:'s own folder untouched, so "D:licence.txt" resolves against
  // D:\MORVANTEC.
  EXPECT_EQ(p.DriveCurrentFolder('d'), "D:\\MORVANTEC");
  ASSERT_TRUE(p.FullPath("D:licence.txt", &full).ok());
  EXPECT_EQ(full, "D:\\MORVANTEC\\licence.txt");
  // A letter whose folder was never set reports its root.
  EXPECT_EQ(p.DriveCurrentFolder('S'), "S:\\");

  // A file gives kErrorDirectory, a missing last part kErrorFileNotFound and a missing parent
  // kErrorPathNotFound; none of the three moves the current folder.
  EXPECT_EQ(p.SetCurrentFolder("C:\\Cd\\MORVANTEC\\licence.txt").code(), kErrorDirectory);
  EXPECT_EQ(p.SetCurrentFolder("C:\\Cd\\absent").code(), kErrorFileNotFound);
  EXPECT_EQ(p.SetCurrentFolder("C:\\absent\\absent").code(), kErrorPathNotFound);
  EXPECT_EQ(p.CurrentFolder(), "C:\\Cd");
}

TEST(Drives, SameFileThroughAnotherDriveAndCase) {
  TempDrives drives;
  // MapDrive returns the host folder it used, so E: can be mapped onto the same folder as D:.
  const std::string medium = drives.MapDrive('d');
  drives.WriteFile("D:\\MORVANTEC\\a.txt", "x");
  drives.MapDrive('e', medium);
  Platform& sys = drives.platform();
  // Both letters reach one host file, so the match holds across letters and case; a missing file
  // compares unequal rather than failing.
  EXPECT_TRUE(sys.SameFile("D:\\MORVANTEC\\a.txt", "e:\\morvantec\\A.TXT"));
  drives.WriteFile("D:\\MORVANTEC\\b.txt", "x");
  EXPECT_FALSE(sys.SameFile("D:\\MORVANTEC\\a.txt", "D:\\MORVANTEC\\b.txt"));
  EXPECT_FALSE(sys.SameFile("D:\\MORVANTEC\\a.txt", "D:\\MORVANTEC\\missing.txt"));
}

TEST(Volumes, LabelSpaceAndConnection) {
  TempDrives t;
  Platform& p = t.platform();
  t.MapDrive('D');
  VolumeInfo info;
  ASSERT_TRUE(p.GetVolumeInfo("D:\\", &info).ok());
  EXPECT_FALSE(info.fileSystem.empty());
  EXPECT_TRUE(info.casePreserved);
  uint64_t freeBytes = 0, total = 0;
  ASSERT_TRUE(p.GetDiskSpace("C:\\", &freeBytes, &total).ok());
  EXPECT_GT(total, 0u);
  EXPECT_LE(freeBytes, total);
  uint64_t cluster = 0;  // a power of two a sector or more long
  ASSERT_TRUE(p.GetClusterSize("C:\\", &cluster).ok());
  // x & (x - 1) clears the lowest set bit, so it is zero only for a power of two.
  EXPECT_TRUE(cluster >= 512 && (cluster & (cluster - 1)) == 0) << cluster;
  EXPECT_EQ(p.GetClusterSize("Q:\\", &cluster).code(), kErrorInvalidDrive);
  std::string net;
  // A local drive has no network connection behind it.
  EXPECT_EQ(p.GetNetworkConnection("C:", &net).code(), kErrorNotConnected);
  EXPECT_NE(p.DriveTypeOf("C:\\"), DriveType::NoRootDir);
}

}  // namespace
}  // namespace morv
