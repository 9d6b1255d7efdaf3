#include "installer/file_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "forms/testing/scripted_port.h"
#include "platform/testing/fault_platform.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

uint32_t AttributesOf(Platform& sys, const std::string& path) {
  uint32_t attributes = 0;
  EXPECT_TRUE(sys.GetAttributes(path, &attributes).ok()) << path;
  return attributes;
}

std::vector<DirEntry> Temporaries(Platform& sys, const std::string& folder) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(sys.ListDirectory(folder, "*.tmp", &entries).ok());
  return entries;
}

TEST(CopyOneFileTest, MarksClearedAndARefusedReplacementLeavesNothingBehind) {
  TempDrives drives;
  Platform& sys = drives.platform();
  ScriptedPort port;
  const Services s{sys, port};
  drives.MapDrive('D');
  drives.WriteFile("D:\\CD\\marque.dat", "marqué");
  drives.WriteFile("D:\\CD\\simple.dat", "simple");
  drives.WriteFile("D:\\CD\\lecture.dat", "nouvelle version");
  ASSERT_TRUE(sys.SetAttributes("D:\\CD\\marque.dat",
                                kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive)
                  .ok());
  ASSERT_TRUE(sys.SetAttributes("D:\\CD\\lecture.dat", kAttrReadOnly).ok());
  drives.WriteFile("C:\\Dest\\lecture.dat", "version gardée");
  ASSERT_TRUE(sys.SetAttributes("C:\\Dest\\lecture.dat", kAttrReadOnly).ok());

  // Every mark of the CD goes; a plain file stays plain. (Windows marks
  // every file written for archiving.)
  EXPECT_TRUE(CopyOneFile(s, "marque.dat", "D:\\CD", "C:\\Dest\\").ok());
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\marque.dat"), "marqué");
  EXPECT_EQ(AttributesOf(sys, "C:\\Dest\\marque.dat") & (kAttrReadOnly | kAttrHidden | kAttrSystem),
            0u);
  EXPECT_TRUE(CopyOneFile(s, "simple.dat", "D:\\CD", "C:\\Dest").ok());
  EXPECT_EQ(AttributesOf(sys, "C:\\Dest\\simple.dat") & (kAttrReadOnly | kAttrHidden), 0u);
  // A file there under another case is the same file: replaced, not doubled,
  // whether the folder's names were read before it came or not.
  drives.WriteFile("C:\\Dest\\MARQUE.DAT", "ancienne");
  std::ofstream(drives.Host("C:\\Dest") + "/SIMPLE.DAT") << "ancienne";
  ASSERT_EQ(std::remove((drives.Host("C:\\Dest") + "/simple.dat").c_str()), 0);
  EXPECT_TRUE(CopyOneFile(s, "marque.dat", "D:\\CD", "C:\\Dest\\").ok());
  EXPECT_TRUE(CopyOneFile(s, "simple.dat", "D:\\CD", "C:\\Dest\\").ok());
  std::vector<DirEntry> entries;
  ASSERT_TRUE(sys.ListDirectory("C:\\Dest", "*.dat", &entries).ok());
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\SIMPLE.DAT"), "simple");

  // A read-only file in the way is not replaced, and the read-only copy
  // made beside it does not stay.
  EXPECT_FALSE(CopyOneFile(s, "lecture.dat", "D:\\CD", "C:\\Dest").ok());
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\lecture.dat"), "version gardée");
  EXPECT_TRUE(Temporaries(sys, "C:\\Dest").empty());
  EXPECT_EQ(drives.ReadFile("D:\\CD\\lecture.dat"), "nouvelle version");
}

TEST(CopyOneFileTest, LargeFilesKeepTheirTimeAndAFullDiskKeepsTheOldFile) {
  TempDrives drives;
  Platform& sys = drives.platform();
  ScriptedPort port;
  const Services s{sys, port};
  drives.MapDrive('D');
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
  drives.WriteFile("D:\\CD\\gros.bin", big);
  ASSERT_TRUE(sys.SetModifiedTime("D:\\CD\\gros.bin", 1081846800).ok());
  ASSERT_TRUE(sys.SetAttributes("D:\\CD\\gros.bin", kAttrReadOnly | kAttrArchive).ok());
  ASSERT_TRUE(sys.MakeFolder("C:\\Dest").ok());

  EXPECT_TRUE(CopyOneFile(s, "gros.bin", "D:\\CD", "C:\\Dest").ok());
  EXPECT_TRUE(drives.ReadFile("C:\\Dest\\gros.bin") == big);
  FileInfo info;
  ASSERT_TRUE(sys.GetFileInfo("C:\\Dest\\gros.bin", &info).ok());
  EXPECT_EQ(info.modified, 1081846800);
  EXPECT_EQ(info.attributes & kAttrReadOnly, 0u);

  // The disk fills half-way through a newer version: the old one stays.
  drives.WriteFile("C:\\Dest\\gros.bin", "version gardée");
  FaultPlatform faults(&drives.platform());
  faults.diskSpace = 1536 * 1024;
  const Services full{faults, port};
  EXPECT_EQ(CopyOneFile(full, "gros.bin", "D:\\CD", "C:\\Dest").code(), kErrorDiskFull);
  // And a new file that does not fit leaves no half of itself.
  ASSERT_TRUE(sys.MakeFolder("C:\\Neuf").ok());
  faults.diskSpace = 1536 * 1024;
  EXPECT_EQ(CopyOneFile(full, "gros.bin", "D:\\CD", "C:\\Neuf").code(), kErrorDiskFull);
  uint32_t attributes = 0;
  EXPECT_EQ(sys.GetAttributes("C:\\Neuf\\gros.bin", &attributes).code(), kErrorFileNotFound);
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\gros.bin"), "version gardée");
  EXPECT_TRUE(Temporaries(sys, "C:\\Dest").empty());
}

}  // namespace
}  // namespace morv
