#include "platform/win_path.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

constexpr uint32_t kAllDrives = (1u << 26) - 1;

// The canonical form of path parsed against folders, or "error N".
std::string Parsed(std::string_view path, const CurrentFolders& folders,
                   uint32_t mapped = kAllDrives, bool refuseDevices = true) {
  WinPath w;
  Status s = ParseWinPath(path, folders, mapped, refuseDevices, &w);
  if (!s.ok()) return "error " + std::to_string(s.code());
  return w.Canonical() + (w.trailingSeparator ? " (trailing)" : "");
}

TEST(WinPath, AbsoluteAndRelativeAgainstTheCurrentFolders) {
  CurrentFolders folders;
  EXPECT_EQ(Parsed("x", folders), "C:\\x");
  folders.Enter("E:\\e1");
  folders.Enter("D:\\work\\sub");
  EXPECT_EQ(folders.current(), "D:\\work\\sub");

  EXPECT_EQ(Parsed("c:/A//b/./c/../", folders), "C:\\A\\b (trailing)");
  EXPECT_EQ(Parsed("C:\\", folders), "C:\\");
  EXPECT_EQ(Parsed("f.txt", folders), "D:\\work\\sub\\f.txt");
  EXPECT_EQ(Parsed("..\\g", folders), "D:\\work\\g");
  EXPECT_EQ(Parsed("..\\..\\..\\..\\x", folders), "D:\\x");
  EXPECT_EQ(Parsed("\\top.txt", folders), "D:\\top.txt");
  EXPECT_EQ(Parsed(".", folders), "D:\\work\\sub");
  // "X:name" starts from the drive's own last folder, else its root.
  EXPECT_EQ(Parsed("e:x", folders), "E:\\e1\\x");
  EXPECT_EQ(Parsed("E:", folders), "E:\\e1");
  EXPECT_EQ(Parsed("F:y", folders), "F:\\y");
  EXPECT_EQ(folders.OnDrive('f'), "F:\\");
  EXPECT_EQ(folders.OnDrive('1'), "");

  WinPath w;
  ASSERT_TRUE(ParseWinPath("C:\\Été\\a b.txt", folders, kAllDrives, true, &w).ok());
  EXPECT_EQ(w.drive, 'C');
  EXPECT_EQ(w.parts, (std::vector<std::string>{"Été", "a b.txt"}));
  EXPECT_FALSE(w.trailingSeparator);
}

// A CD copied to a server, a desktop redirected there: shares are roots as
// drives are, and the long forms stand for the paths they hold.
TEST(WinPath, SharesAndLongForms) {
  CurrentFolders folders;
  EXPECT_EQ(Parsed("\\\\serveur\\cd", folders), "\\\\serveur\\cd\\");
  EXPECT_EQ(Parsed("//serveur/cd/MORVANTEC/../x.txt", folders), "\\\\serveur\\cd\\x.txt");
  EXPECT_EQ(Parsed("\\\\serveur\\cd\\..\\..\\x", folders), "\\\\serveur\\cd\\x");
  EXPECT_EQ(Parsed("\\\\?\\C:\\a\\b", folders), "C:\\a\\b");
  EXPECT_EQ(Parsed("\\\\?\\unc\\serveur\\cd\\a", folders), "\\\\serveur\\cd\\a");
  // A share current: relative names below it, "\x" at its root, and
  // each drive keeps its own last folder.
  folders.Enter("D:\\d");
  folders.Enter("\\\\serveur\\logiciels\\cd");
  EXPECT_EQ(Parsed("MORVANTEC", folders, 1u << 2), "\\\\serveur\\logiciels\\cd\\MORVANTEC");
  EXPECT_EQ(Parsed("\\MORVANTEC", folders), "\\\\serveur\\logiciels\\MORVANTEC");
  EXPECT_EQ(Parsed("D:x", folders), "D:\\d\\x");
  // A start-up folder not understood: relative names land nowhere.
  folders.Forget();
  EXPECT_EQ(Parsed("\\MORVANTEC", folders), "error 3");
  EXPECT_EQ(Parsed("MORVANTEC", folders), "error 3");
  EXPECT_EQ(Parsed("C:\\MORVANTEC", folders), "C:\\MORVANTEC");
}

// A stray space typed after a folder's name names the folder Windows makes.
TEST(WinPath, NamesTrimmedAsWindowsTrimsThem) {
  CurrentFolders folders;
  EXPECT_EQ(Parsed("C:\\Jeux\\Volare ", folders), "C:\\Jeux\\Volare");
  EXPECT_EQ(Parsed("C:\\Jeux\\Volare. .", folders), "C:\\Jeux\\Volare");
  EXPECT_EQ(Parsed("C:\\Jeux\\ ", folders), "C:\\Jeux");
  EXPECT_EQ(Parsed("C:\\a.\\b.txt.", folders), "C:\\a\\b.txt");
  EXPECT_EQ(Parsed("C:\\a..\\b", folders), "C:\\a..\\b");
  // Before a separator, only the one period goes.
  EXPECT_EQ(Parsed("C:\\Volare \\x", folders), "C:\\Volare \\x");
  EXPECT_EQ(Parsed("C:\\Volare \\", folders), "C:\\Volare  (trailing)");
}

TEST(WinPath, RefusedNamesAndDrives) {
  CurrentFolders folders;
  EXPECT_EQ(Parsed("", folders), "error 123");
  for (const char* bad : {"a<b", "a>b", "a|b", "a?", "*.*", "a\"b", "a\tb", "C:\\a:b", "1:\\x"})
    EXPECT_EQ(Parsed(bad, folders), "error 123") << bad;
  for (const char* bad : {"\\\\", "\\\\server", "\\\\server\\", "\\\\\\share", "\\\\s\\\\x"})
    EXPECT_EQ(Parsed(bad, folders), "error 53") << bad;
  EXPECT_EQ(Parsed("\\\\.\\C:", folders), "error 123");

  // Unmapped letters, whether named or reached through the current folder.
  const uint32_t cOnly = 1u << 2;
  EXPECT_EQ(Parsed("Q:\\x", folders, cOnly), "error 15");
  EXPECT_EQ(Parsed("q:x", folders, cOnly), "error 15");
  EXPECT_EQ(Parsed("x", folders, cOnly), "C:\\x");
  folders.Enter("Q:\\");
  EXPECT_EQ(Parsed("x", folders, cOnly), "error 15");

  // Device names open a device in any folder where the system has them.
  for (const char* device : {"C:\\d\\CON", "C:\\d\\nul.txt", "C:\\com1.zip", "C:\\LPT9", "aux ."})
    EXPECT_EQ(Parsed(device, folders), "error 123") << device;
  EXPECT_EQ(Parsed("C:\\d\\nul.txt", folders, kAllDrives, false), "C:\\d\\nul.txt");
  for (const char* name : {"C:\\CONSOLE", "C:\\com0", "C:\\COM10", "C:\\nulle.txt", "C:\\x.con"})
    EXPECT_EQ(Parsed(name, folders), name);
}

}  // namespace
}  // namespace morv
