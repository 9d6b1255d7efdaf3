#include "installer/file_copy.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/temp_drives.h"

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

  // A read-only file in the way is not replaced, and the read-only copy
  // made beside it does not stay.
  EXPECT_FALSE(CopyOneFile("lecture.dat", "D:\\CD", "C:\\Dest").ok());
  EXPECT_EQ(drives.ReadFile("C:\\Dest\\lecture.dat"), "version gardée");
  EXPECT_TRUE(Temporaries("C:\\Dest").empty());
  EXPECT_EQ(drives.ReadFile("D:\\CD\\lecture.dat"), "nouvelle version");
}

}  // namespace
}  // namespace morv
