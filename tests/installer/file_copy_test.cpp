#include "installer/file_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/fault_platform.h"
#include "platform/testing/temp_drives.h"
#include "support/scoped.h"

namespace morv {
namespace {

uint32_t AttributesOf(const std::string& path) {
  uint32_t attributes = 0;
  EXPECT_TRUE(Sys().GetAttributes(path, &attributes).ok()) << path;
  return attributes;
}

std::vector<DirEntry> Temporaries(const std::string& folder) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(Sys().ListDirectory(folder, "*.tmp", &entries).ok());
  return entries;
}

TEST(CopyOneFileTest, MarksClearedAndARefusedReplacementLeavesNothingBehind) {
  TempDrives drives;
  drives.MapDrive('D');
  drives.WriteFile("D:\\CD\\marque.dat", "marqué");
  drives.WriteFile("D:\\CD\\simple.dat", "simple");
  drives.WriteFile("D:\\CD\\lecture.dat", "nouvelle version");
  ASSERT_TRUE(Sys()
                  .SetAttributes("D:\\CD\\marque.dat",
                                 kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive)
                  .ok());
  ASSERT_TRUE(Sys().SetAttributes("D:\\CD\\lecture.dat", kAttrReadOnly).ok());
  drives.WriteFile("C:\\Dest\\lecture.dat", "version gardée");
  ASSERT_TRUE(Sys().SetAttributes("C:\\Dest\\lecture.dat", kAttrReadOnly).ok());

  // Every mark of the CD goes; a plain file stays plain.
  EXPECT_TRUE(CopyOneFile("marque.dat", "D:\\CD", "C:\\Dest\\").ok());
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\marque.dat"), "marqué");
  EXPECT_EQ(AttributesOf("C:\\Dest\\marque.dat") &
                (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive),
            0u);
  EXPECT_TRUE(CopyOneFile("simple.dat", "D:\\CD", "C:\\Dest").ok());
  EXPECT_EQ(AttributesOf("C:\\Dest\\simple.dat") & (kAttrReadOnly | kAttrHidden), 0u);
  // A file there under another case is the same file: replaced, not doubled,
  // whether the folder's names were read before it came or not.
  drives.WriteFile("C:\\Dest\\MARQUE.DAT", "ancienne");
  std::ofstream(drives.Host("C:\\Dest") + "/SIMPLE.DAT") << "ancienne";
  ASSERT_EQ(std::remove((drives.Host("C:\\Dest") + "/simple.dat").c_str()), 0);
  EXPECT_TRUE(CopyOneFile("marque.dat", "D:\\CD", "C:\\Dest\\").ok());
  EXPECT_TRUE(CopyOneFile("simple.dat", "D:\\CD", "C:\\Dest\\").ok());
  std::vector<DirEntry> entries;
  ASSERT_TRUE(Sys().ListDirectory("C:\\Dest", "*.dat", &entries).ok());
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\SIMPLE.DAT"), "simple");

  // A read-only file in the way is not replaced, and the read-only copy
  // made beside it does not stay.
  EXPECT_FALSE(CopyOneFile("lecture.dat", "D:\\CD", "C:\\Dest").ok());
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\lecture.dat"), "version gardée");
  EXPECT_TRUE(Temporaries("C:\\Dest").empty());
  EXPECT_EQ(drives.ReadFile("D:\\CD\\lecture.dat"), "nouvelle version");
}

TEST(CopyOneFileTest, LargeFilesKeepTheirTimeAndAFullDiskKeepsTheOldFile) {
  TempDrives drives;
  drives.MapDrive('D');
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
  drives.WriteFile("D:\\CD\\gros.bin", big);
  ASSERT_TRUE(Sys().SetModifiedTime("D:\\CD\\gros.bin", 1081846800).ok());
  ASSERT_TRUE(Sys().SetAttributes("D:\\CD\\gros.bin", kAttrReadOnly | kAttrArchive).ok());
  ASSERT_TRUE(Sys().MakeFolder("C:\\Dest").ok());

  EXPECT_TRUE(CopyOneFile("gros.bin", "D:\\CD", "C:\\Dest").ok());
  EXPECT_TRUE(drives.ReadFile("C:\\Dest\\gros.bin") == big);
  FileInfo info;
  ASSERT_TRUE(Sys().GetFileInfo("C:\\Dest\\gros.bin", &info).ok());
  EXPECT_EQ(info.modified, 1081846800);
  EXPECT_EQ(info.attributes & (kAttrReadOnly | kAttrArchive), 0u);

  // The disk fills half-way through a newer version: the old one stays.
  drives.WriteFile("C:\\Dest\\gros.bin", "version gardée");
  FaultPlatform faults(&drives.platform());
  faults.diskSpace = 1536 * 1024;
  {
    ScopedSys full(faults);
    EXPECT_EQ(CopyOneFile("gros.bin", "D:\\CD", "C:\\Dest").code(), kErrorDiskFull);
    // And a new file that does not fit leaves no half of itself.
    ASSERT_TRUE(Sys().MakeFolder("C:\\Neuf").ok());
    faults.diskSpace = 1536 * 1024;
    EXPECT_EQ(CopyOneFile("gros.bin", "D:\\CD", "C:\\Neuf").code(), kErrorDiskFull);
  }
  uint32_t attributes = 0;
  EXPECT_EQ(Sys().GetAttributes("C:\\Neuf\\gros.bin", &attributes).code(), kErrorFileNotFound);
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\gros.bin"), "version gardée");
  EXPECT_TRUE(Temporaries("C:\\Dest").empty());
}

}  // namespace
}  // namespace morv
