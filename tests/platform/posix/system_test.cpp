/*
 * Exercises the POSIX platform against a throwaway drive set from TempDrives. It covers DOS
 * attributes kept in the user.DOSATTRIB extended attribute, mount table parsing and drive
 * classification from a fake sysfs, volume labels and readiness, the XDG desktop folder, and
 * built-in modules. Tests call through Platform and then check the host file, xattr or folder
 * directly, or call the posix helpers on files written under t.root().
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/attributes.h"
#include "platform/posix/desktop.h"
#include "platform/posix/mounts.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

TEST(Attributes, DosAttribExtendedAttribute) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\f.txt", "x");
  std::string host = t.Host("C:\\f.txt");
  // A first write probes for user extended attributes; filesystems without them skip the test
  // instead of failing it.
  if (setxattr(host.c_str(), "user.DOSATTRIB", "0x0", 3, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  // Samba keeps binary data after a zero byte.
  const char samba[] = "0x26\0\x03\x00\x01";
  // sizeof counts the implicit final zero, so every byte after the embedded zero is stored; only
  // the hex text before the first zero is expected to count.
  ASSERT_EQ(setxattr(host.c_str(), "user.DOSATTRIB", samba, sizeof samba, 0), 0);
  uint32_t a = 0;
  // The upper-case path still finds f.txt, so lookups ignore case.
  ASSERT_TRUE(p.GetAttributes("C:\\F.TXT", &a).ok());
  EXPECT_EQ(a, kAttrHidden | kAttrSystem | kAttrArchive);

  ASSERT_TRUE(p.SetAttributes("C:\\f.txt", kAttrHidden | kAttrReadOnly | kAttrDirectory).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\f.txt", &a).ok());
  // The directory bit is dropped for a file. Read-only survives, but the next checks show it lives
  // in the owner-write permission bit while the xattr holds only hidden.
  EXPECT_EQ(a, kAttrHidden | kAttrReadOnly);
  char buf[32];
  ssize_t n = getxattr(host.c_str(), "user.DOSATTRIB", buf, sizeof buf);
  ASSERT_GT(n, 2);
  EXPECT_EQ(posix::ParseDosAttrib(std::string_view(buf, static_cast<size_t>(n))), kAttrHidden);
  EXPECT_EQ(fs::status(host).permissions() & fs::perms::owner_write, fs::perms::none);

  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory("C:\\", "f.txt", &list).ok());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].attributes, kAttrHidden | kAttrReadOnly);

  // Clearing everything removes the attribute and makes the file writable.
  ASSERT_TRUE(p.SetAttributes("C:\\f.txt", 0).ok());
  // A negative return means the attribute was removed, not rewritten as zero.
  EXPECT_LT(getxattr(host.c_str(), "user.DOSATTRIB", buf, sizeof buf), 0);
  ASSERT_TRUE(p.GetAttributes("C:\\f.txt", &a).ok());
  EXPECT_EQ(a, kAttrNormal);
  ASSERT_TRUE(p.SetAttributes("C:\\f.txt", 0).ok());

  // Without the 0x prefix, or with no digits after it, the parse gives 0. An upper-case prefix is
  // accepted and text after a zero byte is ignored; the length 9 keeps that zero inside the view.
  EXPECT_EQ(posix::ParseDosAttrib("20"), 0u);
  EXPECT_EQ(posix::ParseDosAttrib("0x"), 0u);
  EXPECT_EQ(posix::ParseDosAttrib(std::string_view("0X21\0junk", 9)), 0x21u);
}

TEST(Mounts, TypesNamesAndLabels) {
  // Lines in mountinfo layout: mount point fifth, optional tags, a lone "-", then type and source;
  // "\040" is the kernel's octal escape for a space.
  const char* text =
      "22 1 253:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "30 22 0:25 / /tmp rw shared:5 - tmpfs tmpfs rw\n"
      "31 22 11:0 / /media/MORVANTEC\\040CD ro - iso9660 /dev/sr0 ro\n"
      "32 22 0:40 / /mnt/share rw - cifs //serveur/partage rw\n"
      "33 22 0:41 / /mnt/nfs rw shared:7 master:2 - nfs4 nas:/export rw\n"
      "34 22 8:17 / /media/cle rw - vfat /dev/sdb1 rw\n"
      "35 22 0:42 / /mnt/ssh rw - fuse.sshfs moi@hote:/ rw\n"
      "broken line\n"
      "36 22 7:0 / /media/MORVANTEC\\040CD ro - udf /dev/loop0 ro\n";
  auto mounts = posix::ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 8u);
  EXPECT_EQ(mounts[2].mountPoint, "/media/MORVANTEC CD");

  TempDrives t;
  std::string sys = t.root() + "/sys";
  // A partition of a removable disk, as sysfs lays it out.
  fs::create_directories(sys + "/devices/sdb/sdb1");
  std::ofstream(sys + "/devices/sdb/removable") << "1\n";
  fs::create_directories(sys + "/dev/block");
  fs::create_directory_symlink(sys + "/devices/sdb/sdb1", sys + "/dev/block/8:17");
  fs::create_directories(sys + "/devices/vda");
  std::ofstream(sys + "/devices/vda/removable") << "0\n";
  fs::create_directory_symlink(sys + "/devices/vda", sys + "/dev/block/253:0");

  auto type = [&](const std::string& path) {
    const auto* m = posix::MountFor(mounts, path);
    return m ? posix::ClassifyMount(*m, sys) : DriveType::Unknown;
  };
  EXPECT_EQ(type("/home/u"), DriveType::Fixed);
  EXPECT_EQ(type("/tmp/x"), DriveType::RamDisk);
  // "/tmpfoo" shares a prefix with /tmp but not a path component, so it falls to "/".
  EXPECT_EQ(type("/tmpfoo"), DriveType::Fixed);
  // Mounted over: the later mount wins.
  EXPECT_EQ(type("/media/MORVANTEC CD/MORVANTEC"), DriveType::CdRom);
  EXPECT_EQ(posix::MountFor(mounts, "/media/MORVANTEC CD")->fsType, "udf");
  EXPECT_EQ(type("/mnt/share/a"), DriveType::Remote);
  EXPECT_EQ(type("/mnt/nfs"), DriveType::Remote);
  EXPECT_EQ(type("/mnt/ssh"), DriveType::Remote);
  EXPECT_EQ(type("/media/cle/x"), DriveType::Removable);
  // A cifs source's slashes become a backslash UNC name; an nfs source is returned unchanged.
  EXPECT_EQ(posix::NetworkName(*posix::MountFor(mounts, "/mnt/share")), "\\\\serveur\\partage");
  EXPECT_EQ(posix::NetworkName(*posix::MountFor(mounts, "/mnt/nfs")), "nas:/export");

  std::string byLabel = t.root() + "/by-label";
  fs::create_directories(byLabel);
  std::ofstream(t.root() + "/sr0") << "";
  // By-label link names escape spaces as "\x20"; DeviceLabel decodes the name of the link whose
  // target is the given device, else returns empty.
  fs::create_symlink(t.root() + "/sr0", byLabel + "/MORVANTEC\\x20CD");
  EXPECT_EQ(posix::DeviceLabel(t.root() + "/sr0", byLabel), "MORVANTEC CD");
  EXPECT_EQ(posix::DeviceLabel(t.root() + "/other", byLabel), "");
}

// A drive's volume facts come from its folder and the mount table.
TEST(Volumes, FolderAndMountTable) {
  TempDrives t;
  Platform& p = t.platform();
  std::string d = t.MapDrive('D');
  std::ofstream(d + "/.windows-label") << "MORVANTEC\n";
  VolumeInfo info;
  ASSERT_TRUE(p.GetVolumeInfo("D:\\", &info).ok());
  EXPECT_EQ(info.label, "MORVANTEC");
  ASSERT_TRUE(p.GetVolumeInfo("C:\\", &info).ok());
  EXPECT_EQ(info.label, "");
  uint64_t freeBytes = 0, total = 0;
  std::string net;
  fs::remove_all(d);
  // With its folder removed the drive reads as not ready, like one without a medium.
  EXPECT_EQ(p.GetVolumeInfo("D:\\", &info).code(), kErrorNotReady);
  EXPECT_EQ(p.GetDiskSpace("D:\\", &freeBytes, &total).code(), kErrorNotReady);

  // The drive type comes from the table of the drive's mount.
  std::string table = t.root() + "/mountinfo";
  std::ofstream(table) << "1 0 0:1 / / rw - ext4 /dev/x rw\n"
                       << "2 1 0:2 / " << t.root() << "/drive_n rw - cifs //srv/pub rw\n";
  PosixOptions o = t.options();
  o.mountInfo = table;
  auto q = NewPosixPlatform(o);
  t.MapDrive('N');
  EXPECT_EQ(q->DriveTypeOf("N:\\"), DriveType::Remote);
  ASSERT_TRUE(q->GetNetworkConnection("N:", &net).ok());
  EXPECT_EQ(net, "\\\\srv\\pub");
  EXPECT_EQ(q->DriveTypeOf("C:\\"), DriveType::Fixed);
}

TEST(Desktop, FromUserDirsElseHomeDesktop) {
  TempDrives t;
  Platform& p = t.platform();
  std::string path;
  ASSERT_TRUE(p.DesktopFolder(&path).ok());
  // With no user-dirs.dirs the desktop is home/Desktop, created on demand.
  EXPECT_TRUE(fs::is_directory(t.options().home + "/Desktop"));
  std::string host;
  ASSERT_TRUE(p.ToHostPath(path, &host).ok());
  EXPECT_EQ(host, t.options().home + "/Desktop");

  fs::create_directories(t.options().xdgConfigHome);
  // The comment line and other keys are skipped; "$HOME" in the desktop entry expands to the home
  // folder.
  std::ofstream(t.options().xdgConfigHome + "/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\n"
      << "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
      << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
  ASSERT_TRUE(p.DesktopFolder(&path).ok());
  ASSERT_TRUE(p.ToHostPath(path, &host).ok());
  EXPECT_EQ(host, t.options().home + "/Bureau");
  EXPECT_TRUE(fs::is_directory(host));

  std::ofstream(t.options().xdgConfigHome + "/user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"" << t.root() << "/ailleurs\"\n";
  // An absolute entry is taken as written; the home argument plays no part.
  EXPECT_EQ(posix::XdgDesktopDir(t.options().xdgConfigHome + "/user-dirs.dirs", "/h"),
            t.root() + "/ailleurs");
  std::ofstream(t.options().xdgConfigHome + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"relatif\"\n";
  // A relative entry is refused and gives an empty string.
  EXPECT_EQ(posix::XdgDesktopDir(t.options().xdgConfigHome + "/user-dirs.dirs", "/h"), "");
}

// Its address is what FindEntryPoint must hand back.
void Exported() {}

// A path names a built-in module only where its file is.
TEST(Modules, BuiltinByExistingPath) {
  TempDrives t;
  Platform& p = t.platform();
  RegisterBuiltinModule({"TESTMOD.DLL", {{"Exported", &Exported}}});
  ModuleHandle m = nullptr;
  t.WriteFile("C:\\other.dll", "MZ");
  // An unregistered name is not loaded even though its file exists, and a registered name is not
  // loaded while its file is missing.
  EXPECT_EQ(p.LoadModule("C:\\other.dll", &m).code(), kErrorModNotFound);
  EXPECT_EQ(p.LoadModule("C:\\lib\\testmod.dll", &m).code(), kErrorModNotFound);
  t.WriteFile("C:\\lib\\TestMod.dll", "MZ");
  // The file was written as TestMod.dll, so the name matches regardless of case, while ModulePath
  // gives back the path as it was asked for.
  ASSERT_TRUE(p.LoadModule("C:\\lib\\testmod.dll", &m).ok());
  EXPECT_EQ(p.ModulePath(m), "C:\\lib\\testmod.dll");
  EXPECT_EQ(p.FindEntryPoint(m, "Exported"), &Exported);
  p.UnloadModule(m);
}

}  // namespace
}  // namespace morv
