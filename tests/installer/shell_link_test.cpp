/*
 * Checks the bytes `BuildShellLink` makes from `SampleShellLink`, reading fields at fixed offsets
 * with little-endian helpers and following the offsets stored inside the link-info block. The
 * link's text conversions are checked separately. A final test reads a link back and refuses every
 * truncated copy of it.
 */
#include "installer/shell_link.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/sample_shell_link.h"

namespace morv {
namespace {

// Little-endian: byte `at+3` ends up highest, so bytes 4C 00 00 00 read as 0x4C. `at()` throws
// past the end instead of reading out of range.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
  return v;
}

uint16_t U16(const std::string& b, size_t at) {
  return uint16_t(static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1))
                                                             << 8);
}

// Reads up to the next NUL. With none, `find` gives npos and `substr` takes the rest of the
// string.
std::string CString(const std::string& b, size_t at) { return b.substr(at, b.find('\0', at) - at); }

TEST(ShellLinkTest, LayoutFieldByField) {
  const std::string b = BuildShellLink(SampleShellLink());
  EXPECT_EQ(U32(b, 0), 0x4Cu);
  EXPECT_EQ(b.substr(4, 16),
            std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  const uint32_t flags = U32(b, 20);
  EXPECT_EQ(flags, 0x02u | 0x10u | 0x80u);  // link info, working folder, Unicode; no name
  // These equal `fileAttributes` (0x20) and `fileSize` (4096) from `SampleShellLink`.
  EXPECT_EQ(U32(b, 24), 0x20u);
  EXPECT_EQ(U32(b, 52), 4096u);
  EXPECT_EQ(U32(b, 60), 5u);  // show command

  const size_t info = 76;
  const uint32_t infoSize = U32(b, info);
  ASSERT_EQ(U32(b, info + 4), 0x24u);
  EXPECT_EQ(U32(b, info + 8), 1u);  // volume ID and local base path
  // Offsets inside the link-info block are relative to its start, so each is added to `info` (or
  // to `volume` for the label).
  const size_t volume = info + U32(b, info + 12);
  EXPECT_EQ(U32(b, volume + 4), 3u);  // fixed drive
  EXPECT_EQ(U32(b, volume + 8), 0x1234ABCDu);
  EXPECT_EQ(CString(b, volume + U32(b, volume + 12)), "syst\xE8me");
  // The narrow path is expected in Windows-1252, as `ToWindows1252` produces.
  EXPECT_EQ(CString(b, info + U32(b, info + 16)), "C:\\MORVANTEC\\T_VOLARE D\xE9mo\\T_VOLARE.exe");
  EXPECT_EQ(U32(b, info + 20), 0u);
  EXPECT_EQ(CString(b, info + U32(b, info + 24)), "");
  const size_t wide = info + U32(b, info + 28);
  EXPECT_EQ(b.substr(wide, ToUtf16Le(SampleShellLink().target).size()),
            ToUtf16Le(SampleShellLink().target));

  // The string data follows the link-info block. Its count is in UTF-16 units, hence two bytes
  // each.
  const size_t strings = info + infoSize;
  const uint16_t count = U16(b, strings);
  EXPECT_EQ(b.substr(strings + 2, count * 2u), ToUtf16Le(SampleShellLink().workingDir));
  EXPECT_EQ(U32(b, strings + 2 + count * 2u), 0u);  // terminal block
  // Nothing may follow the terminal block.
  EXPECT_EQ(b.size(), strings + 2 + count * 2u + 4);
}

TEST(ShellLinkTest, TextConversions) {
  // Characters without a Windows-1252 form become '?'.
  EXPECT_EQ(ToWindows1252("Démo € œ 中"), "D\xE9mo \x80 \x9C ?");
  // A character beyond the BMP becomes a four-byte surrogate pair, low byte first.
  EXPECT_EQ(ToUtf16Le("é𝄞"), std::string("\xE9\x00\x34\xD8\x1E\xDD", 6));
  // A byte that is no UTF-8 is read as Windows-1252 rather than dropped.
  EXPECT_EQ(ToUtf16Le("\x80"), std::string("\xAC\x20", 2));
}

TEST(ShellLinkTest, ReaderTakesBackWhatTheWriterWrote) {
  ShellLink link = SampleShellLink();
  link.description = "Démo 𝄞";
  const std::string bytes = BuildShellLink(link);
  ShellLink back;
  ASSERT_TRUE(ReadShellLink(bytes, &back));
  EXPECT_EQ(back.target, link.target);
  EXPECT_EQ(back.workingDir, link.workingDir);
  EXPECT_EQ(back.description, link.description);
  EXPECT_EQ(back.showCommand, 5u);
  EXPECT_EQ(back.volumeLabel, link.volumeLabel);
  EXPECT_EQ(back.driveSerial, link.driveSerial);
  // Cut anywhere, it is refused, never read past its end.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(ReadShellLink(bytes.substr(0, n), &back));
}

}  // namespace
}  // namespace morv
