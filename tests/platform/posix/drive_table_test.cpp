#include "platform/posix/drive_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace morv::posix {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t Bit(char letter) { return 1u << (letter - 'A'); }

// A Wine prefix of its own in a temporary folder.
class DriveTableTest : public ::testing::Test {
 protected:
  DriveTableTest() {
    std::string tmpl = (fs::temp_directory_path() / "morv-table-XXXXXX").string();
    root_ = fs::canonical(mkdtemp(tmpl.data())).string();
    prefix_ = root_ + "/prefix";
    fs::create_directories(prefix_);
  }
  ~DriveTableTest() override { fs::remove_all(root_); }

  std::string Folder(const std::string& name) {
    fs::create_directories(root_ + "/" + name);
    return root_ + "/" + name;
  }
  void Link(const std::string& name, const std::string& target) {
    fs::create_directories(prefix_ + "/dosdevices");
    fs::remove(prefix_ + "/dosdevices/" + name);
    fs::create_symlink(target, prefix_ + "/dosdevices/" + name);
  }
  // The folder of a letter, or "error N".
  static std::string FolderOf(DriveTable& table, char letter) {
    std::string folder;
    Status s = table.Folder(letter, &folder);
    return s.ok() ? folder : "error " + std::to_string(s.code());
  }

  std::string root_, prefix_;
};

TEST_F(DriveTableTest, DefaultsForCAndZ) {
  DriveTable table(prefix_, "/proc/self/mountinfo");
  table.Refresh();
  EXPECT_EQ(table.mapped(), Bit('C') | Bit('Z'));
  // drive_c is made when first needed, so that C:\ can always be written.
  EXPECT_EQ(table.KnownFolder('C'), "");
  EXPECT_EQ(FolderOf(table, 'c'), prefix_ + "/drive_c");
  EXPECT_TRUE(fs::is_directory(prefix_ + "/drive_c"));
  EXPECT_EQ(FolderOf(table, 'Z'), "/");
  EXPECT_EQ(FolderOf(table, 'D'), "error 15");
  EXPECT_EQ(FolderOf(table, '1'), "error 15");
  std::string folder;
  EXPECT_EQ(table.FolderOfRoot("Z", &folder).code(), kErrorInvalidName);

  // Links of their own replace both defaults; a C: link to nowhere is a
  // drive without medium, not one to create.
  Link("c:", root_ + "/nowhere");
  Link("z:", Folder("zed"));
  EXPECT_EQ(FolderOf(table, 'C'), "error 21");
  EXPECT_FALSE(fs::exists(root_ + "/nowhere"));
  EXPECT_EQ(FolderOf(table, 'Z'), root_ + "/zed");
  EXPECT_EQ(table.mapped(), Bit('C') | Bit('Z'));
}

TEST_F(DriveTableTest, DevicesBesideDriveLinksAreNoDrives) {
  Link("d:", Folder("d"));
  Link("D::", "/dev/null");
  Link("com1", "/dev/null");
  Link("ab:", Folder("ab"));
  Link("1:", Folder("one"));
  Link("e:", "/dev/null");  // a letter is a drive whatever it points at
  DriveTable table(prefix_, "/proc/self/mountinfo");
  table.Refresh();
  EXPECT_EQ(table.mapped(), Bit('C') | Bit('D') | Bit('E') | Bit('Z'));
  EXPECT_EQ(FolderOf(table, 'D'), root_ + "/d");
  EXPECT_EQ(FolderOf(table, 'E'), "error 21");
}

TEST_F(DriveTableTest, FollowsLinksChangedBehindIt) {
  Link("d:", Folder("first"));
  // Old enough that the reading is trusted until dosdevices changes again.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  DriveTable table(prefix_, "/proc/self/mountinfo");
  EXPECT_EQ(FolderOf(table, 'D'), root_ + "/first");
  EXPECT_EQ(FolderOf(table, 'D'), root_ + "/first");

  Link("d:", Folder("second"));
  Link("f:", Folder("third"));
  EXPECT_EQ(FolderOf(table, 'D'), root_ + "/second");
  EXPECT_EQ(FolderOf(table, 'F'), root_ + "/third");

  // The folder gone: no medium; back again: found without a new link.
  fs::remove(root_ + "/third");
  EXPECT_EQ(FolderOf(table, 'F'), "error 21");
  Folder("third");
  EXPECT_EQ(FolderOf(table, 'F'), root_ + "/third");

  // dosdevices itself gone: the defaults.
  fs::remove_all(prefix_ + "/dosdevices");
  EXPECT_EQ(FolderOf(table, 'D'), "error 15");
  EXPECT_EQ(FolderOf(table, 'C'), prefix_ + "/drive_c");
}

TEST_F(DriveTableTest, LocatesHostPathsAndTheirMounts) {
  const std::string c = Folder("c");
  Link("c:", c);
  Link("s:", Folder("c/sub"));
  const std::string mountInfo = root_ + "/mountinfo";
  std::ofstream(mountInfo) << "22 1 253:0 / / rw - ext4 /dev/vda rw\n"
                           << "31 22 11:0 / " << c << "/sub ro - iso9660 /dev/sr0 ro\n";
  DriveTable table(prefix_, mountInfo);

  char letter = 0;
  std::string chosen;
  size_t length = 0;
  // The longest folder wins, whether reached through the link or not.
  ASSERT_TRUE(table.Locate(c + "/sub/x", &letter, &chosen, &length).ok());
  EXPECT_EQ(letter, 'S');
  EXPECT_EQ(chosen.substr(length), "/x");
  ASSERT_TRUE(table.Locate(prefix_ + "/dosdevices/s:/x/../y", &letter, &chosen, &length).ok());
  EXPECT_EQ(letter, 'S');
  EXPECT_EQ(chosen.substr(length), "/y");
  ASSERT_TRUE(table.Locate(c + "/other", &letter, &chosen, &length).ok());
  EXPECT_EQ(letter, 'C');
  ASSERT_TRUE(table.Locate("/etc", &letter, &chosen, &length).ok());
  EXPECT_EQ(letter, 'Z');
  EXPECT_EQ(length, 0u);

  MountEntry m;
  ASSERT_TRUE(table.MountOf(c + "/sub/deeper", &m));
  EXPECT_EQ(m.fsType, "iso9660");
  ASSERT_TRUE(table.MountOf(c, &m));
  EXPECT_EQ(m.fsType, "ext4");
}

}  // namespace
}  // namespace morv::posix
