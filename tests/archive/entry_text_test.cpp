#include "archive/entry_text.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

TEST(EntryTextTest, HostsFlagAndModes) {
  TempDrives drives;
  Platform& sys = drives.platform();
  // DOS, OS/2 and NTFS written by version 5.0 use the OEM page.
  EXPECT_EQ(ConvertEntryText(sys, "\x82t\x82", 0, 20, 0), "été");
  EXPECT_EQ(ConvertEntryText(sys, "\x87\x85", 6, 20, 0), "çà");
  EXPECT_EQ(ConvertEntryText(sys, "\x90", 11, 50, 0), "É");
  // Other hosts: valid UTF-8 is kept, anything else is Windows-1252.
  EXPECT_EQ(ConvertEntryText(sys, "\xc9", 11, 63, 0), "É");
  EXPECT_EQ(ConvertEntryText(sys, "\xc3\xa9", 3, 30, 0), "é");
  EXPECT_EQ(ConvertEntryText(sys, "\xe9\x80", 3, 30, 0), "é€");
  // Flag bit 11: UTF-8 whatever the host, and never read as OEM.
  EXPECT_EQ(ConvertEntryText(sys, "\xc3\xa9", 0, 20, kUtf8NameFlag), "é");
  EXPECT_EQ(ConvertEntryText(sys, "\xc3\xa9", 3, 20, kUtf8NameFlag, CodePageMode::Oem), "é");
  EXPECT_EQ(ConvertEntryText(sys, "\xe9", 0, 20, kUtf8NameFlag), "é");
  // Forced modes.
  EXPECT_EQ(ConvertEntryText(sys, "\x82", 3, 30, 0, CodePageMode::Oem), "é");
  EXPECT_EQ(ConvertEntryText(sys, "\x82", 0, 20, 0, CodePageMode::None), "\x82");
  EXPECT_EQ(ConvertEntryText(sys, "plain/a.txt", 0, 20, 0), "plain/a.txt");
}

TEST(EntryTextTest, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("aé€\xf0\x9f\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xc3"));              // cut short
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));          // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xe0\x80\xaf"));      // overlong, three bytes
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xf4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(IsValidUtf8("\xc3("));
}

}  // namespace
}  // namespace morv
