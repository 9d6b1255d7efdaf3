/*
 * Exercises file handling through Windows paths on the POSIX platform. Host names that are not
 * UTF-8 are listed, opened, copied and mapped back as Windows-1252 text, and names holding a
 * backslash or colon show them as private-use characters. Copies keep the source's mode bits
 * exactly, a copy stopped by the file size limit reports kErrorDiskFull and leaves no file, and a
 * rename may cross file systems.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/testing/temp_drives.h"
#include "support/files.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

TEST(Names, NonUtf8NamesShownAsWindows1252) {
  TempDrives t;
  Platform& p = t.platform();
  std::string folder = t.Host("C:\\");
  std::ofstream(folder + "/caf\xe9.txt") << "latin";
  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory("C:\\", "*.txt", &list).ok());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "café.txt");
  EXPECT_EQ(ReadInPieces(p, "C:\\café.txt"), "latin");
  EXPECT_EQ(ReadInPieces(p, "C:\\CAFÉ.TXT"), "latin");
  ASSERT_TRUE(p.CopyFileTo("C:\\café.txt", "C:\\copie.txt", false, nullptr, nullptr).ok());
  EXPECT_EQ(t.ReadFile("C:\\copie.txt"), "latin");
  // The copy succeeds when the target is named in another case, and the Latin-1 name stays on
  // disk.
  ASSERT_TRUE(p.CopyFileTo("C:\\copie.txt", "C:\\CAFÉ.txt", false, nullptr, nullptr).ok());
  EXPECT_TRUE(fs::exists(folder + "/caf\xe9.txt"));
  std::string win;
  ASSERT_TRUE(p.FromHostPath(folder + "/caf\xe9.txt", &win).ok());
  EXPECT_EQ(win, "C:\\café.txt");

  // A name holding characters Windows forbids cannot split a path.
  std::ofstream(folder + "/a\\..\\b:c") << "odd";
  ASSERT_TRUE(p.ListDirectory("C:\\", "a*", &list).ok());
  ASSERT_EQ(list.size(), 1u);
  // Each forbidden character shows as 0xF000 plus its code: '\' (0x5C) becomes U+F05C and ':'
  // (0x3A) becomes U+F03A.
  EXPECT_EQ(list[0].name, "a\uF05C..\uF05Cb\uF03Ac");
  EXPECT_EQ(ReadInPieces(p, "C:\\" + list[0].name), "odd");
  // The mapped characters match in another case like any other name.
  EXPECT_EQ(ReadInPieces(p, "C:\\A\uF05C..\uF05CB\uF03AC"), "odd");
}

// Modes, a write limit met half-way, and the temporary folder.
TEST(Files, ModesWriteLimitAndTempFolder) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\src\\a.txt", "nouveau");
  ASSERT_TRUE(p.MakeFolder("C:\\dst").ok());
  // Modes come across whatever the umask would have made of them.
  for (mode_t mode : {0600, 0640, 0666, 0755}) {
    ASSERT_EQ(chmod(t.Host("C:\\src\\a.txt").c_str(), mode), 0);
    const std::string copy = "C:\\dst\\m" + std::to_string(mode) + ".txt";
    ASSERT_TRUE(p.CopyFileTo("C:\\src\\a.txt", copy, true, nullptr, nullptr).ok());
    struct stat st;
    ASSERT_EQ(stat(t.Host(copy).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }

  // A file size limit stands in for a full disk: the copy that meets it
  // fails as one, leaving nothing.
  std::string big(1 << 20, 'x');
  t.WriteFile("C:\\src\\big.bin", big);
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
  const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // 64 KiB, well under the 1 MiB source.
  small.rlim_cur = 64 << 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status full = p.CopyFileTo("C:\\src\\big.bin", "C:\\dst\\big.bin", true, nullptr, nullptr);
  // The limit and the handler are restored before any expectation, so later tests run without
  // them.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(full.code(), kErrorDiskFull);
  EXPECT_FALSE(fs::exists(t.Host("C:\\dst") + "/big.bin"));

  std::string w;
  ASSERT_TRUE(p.FromHostPath(t.options().tempFolder, &w).ok());
  EXPECT_EQ(p.TempFolder(), w + "\\");
  t.WriteFile("C:\\f.bin", "f");
  ASSERT_TRUE(p.SetPermissions("C:\\f.bin", 0751).ok());
  struct stat st;
  ASSERT_EQ(stat(t.Host("C:\\f.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

TEST(Files, MovesAcrossFileSystems) {
  TempDrives t;
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // /dev/shm is usually a tmpfs, so R: sits on another file system than C:, where a plain
  // rename(2) gives EXDEV.
  std::string shm = (fs::path("/dev/shm") / fs::path(t.root()).filename()).string();
  fs::create_directories(shm);
  t.MapDrive('R', shm);
  t.WriteFile("C:\\a.txt", "moved");
  Status s = t.platform().RenameFile("C:\\a.txt", "R:\\b.txt", false);
  EXPECT_TRUE(s.ok()) << s.code();
  EXPECT_EQ(t.ReadFile("R:\\b.txt"), "moved");
  EXPECT_FALSE(fs::exists(t.Host("C:\\") + "/a.txt"));
  fs::remove_all(shm);
}

}  // namespace
}  // namespace morv
