#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

TEST(Drives, LettersFollowDosdevicesAndDefaults) {
  TempDrives t;
  Platform& p = t.platform();
  std::string d = t.MapDrive('D');
  fs::create_symlink(t.root() + "/nowhere", t.options().winePrefix + "/dosdevices/e:");
  // Devices beside the drive links are not drives.
  fs::create_symlink("/dev/null", t.options().winePrefix + "/dosdevices/d::");
  fs::create_symlink("/dev/null", t.options().winePrefix + "/dosdevices/com1");

  uint32_t bits = p.LogicalDrives();
  EXPECT_EQ(bits, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 25));

  std::string host;
  ASSERT_TRUE(p.ToHostPath("d:\\x\\y.txt", &host).ok());
  EXPECT_EQ(host, fs::canonical(d).string() + "/x/y.txt");
  ASSERT_TRUE(p.ToHostPath("Z:\\etc", &host).ok());
  EXPECT_EQ(host, "/etc");

  // A dangling link is a drive whose medium is missing.
  uint32_t attrs = 0;
  EXPECT_EQ(p.GetAttributes("E:\\a", &attrs).code(), kErrorNotReady);
  EXPECT_EQ(p.DriveTypeOf("E:\\"), DriveType::NoRootDir);

  // A host path belongs to the drive with the longest folder.
  fs::create_directories(t.Host("C:\\") + "/sub/deeper");
  t.MapDrive('S', t.Host("C:\\") + "/sub");
  std::string win;
  ASSERT_TRUE(p.FromHostPath(t.Host("C:\\") + "/sub/deeper", &win).ok());
  EXPECT_EQ(win, "S:\\deeper");
  ASSERT_TRUE(p.FromHostPath(t.Host("C:\\") + "/other/new.txt", &win).ok());
  EXPECT_EQ(win, "C:\\other\\new.txt");
  ASSERT_TRUE(p.FromHostPath("/proc/self", &win).ok());
  EXPECT_EQ(win, "Z:\\proc\\" + std::to_string(getpid()));
}

TEST(Drives, DefaultDriveCIsCreatedWhenNeeded) {
  TempDrives t;
  std::string prefix = t.root() + "/other-prefix";
  fs::create_directories(prefix + "/dosdevices");
  PosixOptions o = t.options();
  o.winePrefix = prefix;
  o.startFolder = t.root();
  auto p = NewPosixPlatform(o);
  EXPECT_TRUE(p->LogicalDrives() & (1u << 2));
  ASSERT_TRUE(p->MakeFolder("C:\\MORVANTEC").ok());
  EXPECT_TRUE(fs::is_directory(prefix + "/drive_c/MORVANTEC"));
}

TEST(Drives, PrefixReachedThroughALink) {
  TempDrives t;
  fs::create_directory_symlink(t.options().winePrefix, t.root() + "/linked");
  PosixOptions o = t.options();
  o.winePrefix = t.root() + "/linked";
  o.startFolder.clear();
  auto p = NewPosixPlatform(o);
  ASSERT_TRUE(p->MakeFolder("C:\\Dest").ok());
  ASSERT_TRUE(p->SetCurrentFolder("C:\\Dest").ok());
  EXPECT_EQ(p->CurrentFolder(), "C:\\Dest");
  // getcwd() gives the resolved path, which Z: also covers.
  std::string win;
  ASSERT_TRUE(p->FromHostPath(fs::current_path().string(), &win).ok());
  EXPECT_EQ(win, "C:\\Dest");
  ASSERT_TRUE(p->FromHostPath(t.root() + "/linked/dosdevices/c:/Dest", &win).ok());
  EXPECT_EQ(win, "C:\\Dest");
}

TEST(Drives, StartsFromTheLogicalWorkingFolder) {
  TempDrives t;
  std::string cd = t.MapDrive('D');
  t.MapDrive('E', cd);
  fs::create_directory(cd + "/sub");
  std::string logical = t.options().winePrefix + "/dosdevices/e:/sub";
  ASSERT_EQ(chdir(logical.c_str()), 0);
  std::string saved = getenv("PWD") ? getenv("PWD") : "";
  setenv("PWD", logical.c_str(), 1);
  PosixOptions o = t.options();
  o.startFolder.clear();
  auto p = NewPosixPlatform(o);
  setenv("PWD", saved.c_str(), 1);
  // getcwd() resolves the link; the folder would then be D:\sub.
  EXPECT_EQ(p->CurrentFolder(), "E:\\sub");
  std::string win;
  ASSERT_TRUE(p->FromHostPath(cd + "/sub", &win).ok());
  EXPECT_EQ(win, "D:\\sub");
}

// Relative names are found in the folder made current, as Windows finds
// them through its handle on it, even once the drive letter points
// elsewhere; full paths follow the letter.
TEST(Drives, RelativeNamesStayInTheFolderEntered) {
  TempDrives t;
  Platform& p = t.platform();
  const std::string first = t.MapDrive('D');
  std::ofstream(first + "/a.txt") << "premier";
  ASSERT_TRUE(p.SetCurrentFolder("D:\\").ok());
  const std::string second = t.root() + "/autre";
  fs::create_directories(second);
  std::ofstream(second + "/a.txt") << "second";
  fs::remove(t.options().winePrefix + "/dosdevices/d:");
  fs::create_directory_symlink(second, t.options().winePrefix + "/dosdevices/d:");
  // Read through the platform, as the installer reads.
  auto read = [&](const std::string& path) {
    std::unique_ptr<ReadableFile> f;
    if (!p.OpenForRead(path, &f).ok()) return std::string("<missing>");
    char buf[64];
    size_t got = 0;
    return f->Read(buf, sizeof buf, &got).ok() ? std::string(buf, got) : "<unread>";
  };
  EXPECT_EQ(read("a.txt"), "premier");
  EXPECT_EQ(read("A.TXT"), "premier");
  EXPECT_EQ(read("D:\\a.txt"), "second");
}

}  // namespace
}  // namespace morv
