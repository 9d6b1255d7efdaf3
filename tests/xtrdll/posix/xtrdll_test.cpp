// What only a POSIX system has: Unix modes and links, and the zone in TZ.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/shell.h"
#include "xtrdll/xtrdll_fixture.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// Whatever mode an entry made on Unix carries, the file it leaves can be
// replaced by the next installation and carries no setuid, setgid or sticky
// bit; a symbolic link comes out as a file holding its text, and a link
// already in the way is replaced, never followed.
TEST_F(XtrDllTest, UnixModesLeaveReplaceableFilesAndLinksStayText) {
  Python(
      "import zipfile\n"
      "z=zipfile.ZipFile('modes.zip','w')\n"
      "for n,m in [('lecture.txt',0o444),('prog',0o555),('moi.txt',0o400),('suid',0o4755),"
      "('tout',0o7777),('normal.txt',0o644)]:\n"
      " i=zipfile.ZipInfo(n)\n"
      " i.create_system=3\n"
      " i.external_attr=(0o100000|m)<<16\n"
      " z.writestr(i,n)\n"
      "i=zipfile.ZipInfo('lien')\n"
      "i.create_system=3\n"
      "i.external_attr=0o120777<<16\n"
      "z.writestr(i,'../dehors.txt')\n"
      "z.close()",
      host_ / "zips");
  // Info-ZIP stores a link as a link with -y.
  fs::create_directories(host_ / "src");
  WriteHostFile(host_ / "src" / "cible.txt", "cible");
  fs::create_symlink("../../dehors.txt", host_ / "src" / "lien2");
  Sh("cd " + Quote(host_ / "src") + " && chmod 444 cible.txt && zip -q -y " +
     Quote(Zip("links.zip")) + " cible.txt lien2");
  WriteHostFile(host_ / "dehors.txt", "à garder");
  fs::create_symlink(host_ / "dehors.txt", host_ / "out" / "lien");

  const std::map<std::string, mode_t> execs = {
      {"lecture.txt", 0}, {"prog", 0111}, {"moi.txt", 0},   {"suid", 0111}, {"tout", 0111},
      {"normal.txt", 0},  {"lien", 0},    {"cible.txt", 0}, {"lien2", 0}};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    for (const char* zip : {"modes.zip", "links.zip"}) {
      Job j;
      j.archive = std::string("D:\\zips\\") + zip;
      EXPECT_EQ(j.Run(), zip == std::string("modes.zip") ? 7 : 2) << zip;
      EXPECT_EQ(j.rec.Count(kActionSkipped), 0) << zip;
    }
    for (const auto& [name, exec] : execs) {
      struct stat st {};
      ASSERT_EQ(lstat((host_ / "out" / name).c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
      EXPECT_EQ(st.st_mode & 07000, 0u) << name;
      EXPECT_NE(st.st_mode & S_IWUSR, 0u) << name;
      EXPECT_EQ(st.st_mode & 0111, exec) << name;
      uint32_t attributes = 0;
      ASSERT_TRUE(drives_.platform().GetAttributes("D:\\out\\" + name, &attributes).ok());
      EXPECT_EQ(attributes & kAttrReadOnly, 0u) << name;
    }
  }
  EXPECT_EQ(ReadHostFile(host_ / "out" / "lien"), "../dehors.txt");
  EXPECT_EQ(ReadHostFile(host_ / "out" / "lien2"), "../../dehors.txt");
  EXPECT_EQ(ReadHostFile(host_ / "dehors.txt"), "à garder");
}

// Stamps are local time in the zone in force at each request, also when TZ
// changes between requests without a tzset call; near a change of offset too.
TEST_F(XtrDllTest, StampsFollowTheZoneOfEachRequest) {
  const std::vector<std::pair<std::string, std::tm>> stamps = {
      {"ete.txt", {30, 0, 12, 14, 6, 124, 0, 0, -1, 0, nullptr}},
      {"hiver.txt", {10, 30, 8, 15, 0, 124, 0, 0, -1, 0, nullptr}},
      // Either side of the spring change in Paris and in New York.
      {"avant.txt", {0, 30, 1, 31, 2, 124, 0, 0, -1, 0, nullptr}},
      {"apres.txt", {0, 30, 3, 31, 2, 124, 0, 0, -1, 0, nullptr}},
      {"matin.txt", {0, 30, 1, 10, 2, 124, 0, 0, -1, 0, nullptr}},
      {"midi.txt", {0, 0, 12, 10, 2, 124, 0, 0, -1, 0, nullptr}},
  };
  std::string script = "import zipfile\nz=zipfile.ZipFile('t.zip','w')\n";
  for (const auto& [name, tm] : stamps)
    script += "z.writestr(zipfile.ZipInfo('" + name + "',(" + std::to_string(tm.tm_year + 1900) +
              "," + std::to_string(tm.tm_mon + 1) + "," + std::to_string(tm.tm_mday) + "," +
              std::to_string(tm.tm_hour) + "," + std::to_string(tm.tm_min) + "," +
              std::to_string(tm.tm_sec) + ")),'x')\n";
  Python(script, host_ / "zips");

  const char* before = std::getenv("TZ");
  const std::optional<std::string> saved =
      before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  for (const char* zone : {"Europe/Paris", "America/New_York", "UTC", "", "Europe/Paris"}) {
    if (*zone != 0)
      setenv("TZ", zone, 1);
    else
      unsetenv("TZ");
    for (const auto& [name, tm] : stamps) {
      Job j;
      j.archive = "D:\\zips\\t.zip";
      j.specs = {name};
      ASSERT_EQ(j.Run(), 1) << name;
      std::tm local = tm;
      struct stat st {};
      ASSERT_EQ(stat((host_ / "out" / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mtime, std::mktime(&local)) << name << " in " << zone;
    }
  }
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace morv
