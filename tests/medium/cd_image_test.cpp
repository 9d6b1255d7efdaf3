// A CD image, mounted by the kernel or through fuseiso, is a CD-ROM drive
// with the image's own volume label, and its files are read-only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/mounts.h"
#include "platform/testing/temp_drives.h"
#include "support/shell.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// An image of folder, made by xorriso as the medium script makes it.
std::string MakeImage(const std::string& folder, const std::string& image, const std::string& label,
                      bool joliet) {
  const std::string command =
      "xorriso -no_rc -report_about FAILURE -local_charset UTF-8 -outdev '" + image + "' -volid '" +
      label + "' -joliet " + (joliet ? "on" : "off") + " -map '" + folder +
      "' / -chmod_r a-w / -- -commit >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("xorriso failed: " + command);
  return image;
}

// Mastering tools write the primary label in upper case; only Joliet keeps case.
void SetPrimaryLabel(const std::string& image, std::string label) {
  label.resize(32, ' ');
  std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(16 * 2048 + 40);
  f.write(label.data(), 32);
  ASSERT_TRUE(f.good());
}

class CdImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("xorriso")) GTEST_SKIP() << "xorriso is missing: run scripts/lib/install-deps.sh";
    content_ = drives_.root() + "/content";
    fs::create_directories(content_ + "/MORVANTEC");
    std::ofstream(content_ + "/MORVANTEC/licence.txt") << "Licence\r\n";
    image_ = MakeImage(content_, drives_.root() + "/cd.iso", "Morvantec été", true);
    SetPrimaryLabel(image_, "MORVANTEC ETE");
  }

  TempDrives drives_;
  std::string content_, image_;
};

TEST_F(CdImage, LabelIsJolietsElseThePrimaryOne) {
  EXPECT_EQ(posix::IsoVolumeLabel(image_), "Morvantec été");
  const std::string plain =
      MakeImage(content_, drives_.root() + "/plain.iso", "MORVANTEC_CD", false);
  EXPECT_EQ(posix::IsoVolumeLabel(plain), "MORVANTEC_CD");
  EXPECT_EQ(posix::IsoVolumeLabel(content_ + "/MORVANTEC/licence.txt"), "");
  EXPECT_EQ(posix::IsoVolumeLabel(drives_.root() + "/absent.iso"), "");
  EXPECT_EQ(posix::IsoVolumeLabel(""), "");
}

TEST_F(CdImage, MountTableNamesTheImageOrDevice) {
  // This kernel may not mount iso9660 here; its mount table line is all the
  // platform reads, and a device reads like the image.
  const std::string folder = drives_.root() + "/cdrom";
  fs::create_directories(folder);
  PosixOptions options;
  options.mountInfo = drives_.root() + "/mountinfo";
  std::ofstream(options.mountInfo)
      << "40 22 7:0 / " << folder << " ro - iso9660 " << image_ << " ro\n";
  TempDrives t(options);
  t.MapDrive('E', folder);
  EXPECT_EQ(t.platform().DriveTypeOf("E:\\"), DriveType::CdRom);
  VolumeInfo info;
  ASSERT_TRUE(t.platform().GetVolumeInfo("E:\\", &info).ok());
  EXPECT_EQ(info.label, "Morvantec été");
  EXPECT_EQ(info.fileSystem, "CDFS");

  // fuseiso's own table: escaped like /etc/mtab, the last line for a mount point wins.
  const std::string table = drives_.root() + "/mtab.fuseiso";
  std::ofstream(table) << "/old.iso /media/MORVANTEC\\040CD fuseiso defaults 0 0\n"
                       << "/images/disque\\0401.iso /media/MORVANTEC\\040CD fuseiso defaults 0 0\n"
                       << "/other.iso /media/other fuseiso defaults 0 0\n";
  posix::MountEntry fuse{"/media/MORVANTEC CD", "fuse.fuseiso", "fuseiso"};
  EXPECT_EQ(posix::CdImageOf(fuse, table), "/images/disque 1.iso");
  fuse.mountPoint = "/media/none";
  EXPECT_EQ(posix::CdImageOf(fuse, table), "");
  EXPECT_EQ(posix::CdImageOf({"/media/cd", "iso9660", "/dev/sr0"}, table), "/dev/sr0");
}

TEST_F(CdImage, FuseisoMountIsACdRomWithItsLabelAndReadOnlyFiles) {
  if (!HaveTool("fuseiso") || !HaveTool("fusermount") || access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "fuseiso or /dev/fuse is missing";
  // Mounted as a user mounts it: fuseiso keeps the image in its own table.
  const std::string mount = drives_.root() + "/mnt";
  fs::create_directories(mount);
  ASSERT_EQ(std::system(("fuseiso '" + image_ + "' '" + mount + "'").c_str()), 0);
  struct Unmount {
    std::string point;
    ~Unmount() {
      if (std::system(("fusermount -u '" + point + "'").c_str()) != 0)
        ADD_FAILURE() << "cannot unmount " << point;
    }
  } unmount{mount};

  Platform& p = drives_.platform();
  drives_.MapDrive('E', mount);
  EXPECT_EQ(p.DriveTypeOf("E:\\"), DriveType::CdRom);
  VolumeInfo info;
  ASSERT_TRUE(p.GetVolumeInfo("E:\\", &info).ok());
  EXPECT_EQ(info.label, "Morvantec été");
  EXPECT_EQ(info.fileSystem, "CDFS");

  uint32_t attributes = 0;
  ASSERT_TRUE(p.GetAttributes("E:\\morvantec\\LICENCE.TXT", &attributes).ok());
  EXPECT_EQ(attributes & kAttrReadOnly, kAttrReadOnly);
  std::unique_ptr<WritableFile> file;
  EXPECT_FALSE(p.OpenForWrite("E:\\MORVANTEC\\licence.txt", &file).ok());
}

}  // namespace
}  // namespace morv
