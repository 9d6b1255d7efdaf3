#include "platform/posix/name_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace morv::posix {
namespace {

namespace fs = std::filesystem;

// Drive C: in a temporary Wine prefix, and a resolver over it.
class NameResolverTest : public ::testing::Test {
 protected:
  NameResolverTest() : drives_(Prefix(), "/proc/self/mountinfo"), names_(drives_, text_) {
    fs::create_directories(c_);
  }
  ~NameResolverTest() override { fs::remove_all(root_); }

  std::string Prefix() {
    std::string tmpl = (fs::temp_directory_path() / "morv-names-XXXXXX").string();
    root_ = fs::canonical(mkdtemp(tmpl.data())).string();
    c_ = root_ + "/prefix/drive_c";
    return root_ + "/prefix";
  }
  void Write(const std::string& host) { std::ofstream(c_ + "/" + host) << "x"; }
  // Where path lands: its host path below C:, "missing …" or "error N".
  std::string Found(const std::string& path, bool expectNew = false) {
    Resolved r;
    Status s = names_.Resolve(path, &r, true, expectNew);
    if (!s.ok()) return "error " + std::to_string(s.code());
    std::string host = r.host.compare(0, c_.size(), c_) == 0 ? r.host.substr(c_.size()) : r.host;
    if (!r.exists) return (r.parentMissing ? "missing folder " : "missing ") + host;
    return host;
  }

  std::string root_, c_;
  TextServices text_;
  DriveTable drives_;
  NameResolver names_;
};

TEST_F(NameResolverTest, FindsNamesInAnotherCase) {
  fs::create_directories(c_ + "/Dossier/Été");
  Write("Dossier/Été/Fichier.TXT");
  Write("Dossier/caf\xe9");  // not UTF-8: shown as Windows-1252
  EXPECT_EQ(Found("C:\\Dossier\\Été\\Fichier.TXT"), "/Dossier/Été/Fichier.TXT");
  EXPECT_EQ(Found("c:\\DOSSIER\\éTÉ\\fichier.txt"), "/Dossier/Été/Fichier.TXT");
  EXPECT_EQ(Found("C:\\dossier\\CAFÉ"), "/Dossier/caf\xe9");
  EXPECT_EQ(Found("C:\\dossier\\absent.txt"), "missing /Dossier/absent.txt");
  EXPECT_EQ(Found("C:\\dossier\\absent\\x.txt"), "missing folder /Dossier/absent/x.txt");
  // A new name is written in the folder as spelled on disk, and a name
  // there in another case is written over, never beside.
  EXPECT_EQ(Found("C:\\DOSSIER\\new.txt", true), "missing /Dossier/new.txt");
  EXPECT_EQ(Found("C:\\DOSSIER\\été\\FICHIER.txt", true), "/Dossier/Été/Fichier.TXT");

  std::string win;
  ASSERT_TRUE(names_.FromHost(c_ + "/Dossier/caf\xe9", &win).ok());
  EXPECT_EQ(win, "C:\\Dossier\\café");
  std::string host;
  ASSERT_TRUE(names_.ToHost("C:\\DOSSIER\\CAFÉ", &host).ok());
  EXPECT_EQ(host, c_ + "/Dossier/caf\xe9");

  // Relative names, from the folder entered.
  names_.Enter("C:\\Dossier", c_ + "/Dossier");
  EXPECT_EQ(Found("été\\FICHIER.TXT"), "/Dossier/Été/Fichier.TXT");
  EXPECT_EQ(Found("CAFÉ"), "/Dossier/caf\xe9");
  EXPECT_EQ(Found("..\\DOSSIER\\café"), "/Dossier/caf\xe9");
}

TEST_F(NameResolverTest, NothingUnderAFile) {
  fs::create_directories(c_ + "/d");
  Write("d/f.txt");
  EXPECT_EQ(Found("C:\\d\\f.txt\\x"), "missing folder /d/f.txt/x");
  EXPECT_EQ(Found("C:\\D\\F.TXT\\x\\y"), "missing folder /d/f.txt/x/y");
  EXPECT_EQ(Found("C:\\d\\f.txt\\x", true), "missing folder /d/f.txt/x");
  // A file's name followed by a separator names no file.
  EXPECT_EQ(Found("C:\\d\\F.TXT\\"), "error 123");
  EXPECT_EQ(Found("C:\\D\\"), "/d");
}

// The tables follow changes made behind the resolver: by time stamp, and
// by a second look when the folder changed within the clock tick of a
// reading.
TEST_F(NameResolverTest, TablesFollowFoldersChangedBehindThem) {
  fs::create_directories(c_ + "/d");
  Write("d/Un.txt");
  EXPECT_EQ(Found("C:\\d\\UN.TXT"), "/d/Un.txt");
  EXPECT_EQ(Found("C:\\d\\DEUX.TXT"), "missing /d/DEUX.TXT");
  // Within the tick of the readings above, as a file system with coarse
  // time stamps would leave them: the folder's stamp stays.
  auto sameTick = [&](const char* file) {
    struct stat st;
    ASSERT_EQ(stat((c_ + "/d").c_str(), &st), 0);
    Write(file);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (c_ + "/d").c_str(), times, 0), 0);
  };
  sameTick("d/Deux.txt");
  EXPECT_EQ(Found("C:\\d\\DEUX.TXT"), "/d/Deux.txt");
  sameTick("d/Trois.txt");
  EXPECT_EQ(Found("C:\\d\\trois.TXT"), "/d/Trois.txt");

  fs::rename(c_ + "/d/Un.txt", c_ + "/d/Autre.txt");
  EXPECT_EQ(Found("C:\\d\\un.txt").rfind("missing /d/", 0), 0u);
  EXPECT_EQ(Found("C:\\d\\AUTRE.txt"), "/d/Autre.txt");

  // The folder itself replaced by another of the same name.
  fs::remove_all(c_ + "/d");
  fs::create_directories(c_ + "/D");
  Write("D/Neuf.txt");
  EXPECT_EQ(Found("C:\\d\\deux.txt"), "missing /D/deux.txt");
  EXPECT_EQ(Found("C:\\d\\NEUF.TXT"), "/D/Neuf.txt");

  // Changes made here are noted without a new reading of the folder.
  Write("D/Ajout.txt");
  names_.NoteAdded(c_ + "/D/Ajout.txt");
  EXPECT_EQ(Found("C:\\d\\AJOUT.TXT"), "/D/Ajout.txt");
  fs::remove(c_ + "/D/Ajout.txt");
  names_.NoteRemoved(c_ + "/D/Ajout.txt");
  EXPECT_EQ(Found("C:\\d\\AJOUT.TXT"), "missing /D/AJOUT.TXT");
}

TEST_F(NameResolverTest, DrivesAndTheirFailures) {
  // Drive C's folder, made on first use; Z: is the root.
  fs::remove_all(c_);
  EXPECT_EQ(Found("C:\\"), "");
  EXPECT_TRUE(fs::is_directory(c_));
  EXPECT_EQ(Found("z:\\ETC"), "/etc");
  EXPECT_EQ(Found("Q:\\x"), "error 15");
  EXPECT_EQ(Found("C:\\a|b"), "error 123");
  fs::create_directories(root_ + "/prefix/dosdevices");
  fs::create_symlink(root_ + "/gone", root_ + "/prefix/dosdevices/e:");
  EXPECT_EQ(Found("E:\\x"), "error 21");
}

}  // namespace
}  // namespace morv::posix
