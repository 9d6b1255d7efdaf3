#include "installer/folders.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/testing/scripted_port.h"
#include "platform/platform.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

// Refuses to enumerate with one mask, as a medium that goes bad between the
// folder change and the read would.
class RefusingMask : public PlatformWrapper {
 public:
  RefusingMask(Platform* target, std::string mask) : PlatformWrapper(target), mask_(mask) {}
  Status ListDirectory(const std::string& folder, const std::string& mask,
                       std::vector<DirEntry>* entries) override {
    // The comparison is exact, so in "*.txt;*.dat" only the "*.dat" piece fails while "*.txt"
    // still lists.
    if (mask == mask_) return Status::Error(kErrorAccessDenied);
    return PlatformWrapper::ListDirectory(folder, mask, entries);
  }

 private:
  std::string mask_;
};

class FoldersTest : public ::testing::Test {
 protected:
  // Every test starts from C:\, so relative paths and current-folder checks have a known base.
  void SetUp() override { ASSERT_TRUE(sys_.SetCurrentFolder("C:\\").ok()); }

  void Touch(const std::string& path) { drives_.WriteFile(path, "x"); }
  void Folder(const std::string& path) { ASSERT_TRUE(CreateFolderPath(sys_, path)); }
  // False where the file system keeps no hidden or system bits.
  bool Mark(const std::string& path, uint32_t bits) {
    uint32_t attributes = 0;
    // Both the set and the read-back must succeed and show every requested bit; tests that depend
    // on marks skip when this is false.
    return sys_.SetAttributes(path, bits).ok() && sys_.GetAttributes(path, &attributes).ok() &&
           (attributes & bits) == bits;
  }

  TempDrives drives_;
  Platform& sys_ = drives_.platform();
  ScriptedPort port_;
  // ListFolder takes the port from here to switch the cursor.
  Services s_{sys_, port_};
};

TEST_F(FoldersTest, OrderIgnoresCaseKeepsAccentsBesideBaseLettersAndBlankBeforeBracket) {
  for (const char* name : {"Zèbre.txt", "élan.txt", "fable.txt", "Eau.txt", "abc.txt", "ABD.txt"}) {
    Touch(std::string("C:\\L\\") + name);
  }
  Folder("C:\\L\\ORNA");
  Folder("C:\\L\\ORNA Expert");
  // Case is ignored (abc before ABD), and accented letters sort beside their base letter (Eau,
  // élan, fable).
  EXPECT_EQ(ListFolder(s_, "C:\\L", "*.*", ListKinds::Files),
            (StringList{"abc.txt", "ABD.txt", "Eau.txt", "élan.txt", "fable.txt", "Zèbre.txt"}));
  // Folders are listed in brackets; the blank after "[ORNA" sorts before "]", so "[ORNA Expert]"
  // comes first.
  EXPECT_EQ(ListFolder(s_, "C:\\L", "ORNA*", ListKinds::Folders),
            (StringList{"[ORNA Expert]", "[ORNA]"}));
}

TEST_F(FoldersTest, DotEntriesBelowARootOnly) {
  Folder("C:\\R\\S");
  Touch("C:\\R\\f.txt");
  // At a drive root neither "." nor ".." is listed.
  const StringList root = ListFolder(s_, "C:\\", "*.*", ListKinds::Folders);
  EXPECT_EQ(std::count(root.begin(), root.end(), "[.]"), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "[..]"), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "[R]"), 1);

  StringList below = ListFolder(s_, "C:\\R", "*.*", ListKinds::Both);
  // Sorted here because only membership, not the order of a Both listing, is asserted.
  std::sort(below.begin(), below.end());
  // Below a root the dot entries appear in bracket form beside sub-folders and files, while Files
  // leaves them out.
  EXPECT_EQ(below, (StringList{"[..]", "[.]", "[S]", "f.txt"}));
  EXPECT_EQ(ListFolder(s_, "C:\\R", "*.*", ListKinds::Files), StringList{"f.txt"});
}

TEST_F(FoldersTest, HiddenAndSystemNeverListedReadOnlyIs) {
  Touch("C:\\H\\plain.txt");
  Touch("C:\\H\\hidden.txt");
  Touch("C:\\H\\system.dll");
  Touch("C:\\H\\locked.txt");
  Touch("C:\\H\\secret\\inside.txt");
  Touch("C:\\H\\.config\\inside.txt");
  if (!Mark("C:\\H\\hidden.txt", kAttrHidden) || !Mark("C:\\H\\system.dll", kAttrSystem) ||
      !Mark("C:\\H\\secret", kAttrHidden)) {
    GTEST_SKIP() << "no user extended attributes here";
  }
  ASSERT_TRUE(sys_.SetAttributes("C:\\H\\locked.txt", kAttrReadOnly).ok());
  // Hidden and system files are left out; read-only ones stay.
  EXPECT_EQ(ListFolder(s_, "C:\\H", "*.*", ListKinds::Files),
            (StringList{"locked.txt", "plain.txt"}));

  // Neither walked into nor collected; a leading dot alone hides nothing.
  StringList files, dirs;
  ListTree(s_, "C:\\H", files, dirs);
  // The hidden folder is not entered, and .config is skipped by the walk too, although ListFolder
  // still lists it.
  EXPECT_EQ(dirs, StringList{"C:\\H"});
  EXPECT_EQ(files, (StringList{"C:\\H\\locked.txt", "C:\\H\\plain.txt"}));
  const StringList folders = ListFolder(s_, "C:\\H", "*", ListKinds::Folders);
  EXPECT_EQ(std::count(folders.begin(), folders.end(), "[.config]"), 1);
}

TEST_F(FoldersTest, MasksMatchWithoutCaseAndMergePieces) {
  for (const char* name : {"ezx1.zip", "EZX_DATA.ZIP", "data.zip", "README", "a.txt", "b.txt"}) {
    Touch(std::string("C:\\M\\") + name);
  }
  // The mask ignores case, so data.zip is the only zip left out.
  EXPECT_EQ(ListFolder(s_, "C:\\M", "ezx*.zip", ListKinds::Files),
            (StringList{"EZX_DATA.ZIP", "ezx1.zip"}));  // punctuation before digits
  const StringList all = ListFolder(s_, "C:\\M", "*.*", ListKinds::Files);
  EXPECT_EQ(all.size(), 6u);
  // "*.*" also matches a name with no extension.
  EXPECT_EQ(std::count(all.begin(), all.end(), "README"), 1);
  // One order across pieces; a name matched twice is listed twice.
  EXPECT_EQ(ListFolder(s_, "C:\\M", "b*;a*;*.txt", ListKinds::Files),
            (StringList{"a.txt", "a.txt", "b.txt", "b.txt"}));
  // Empty pieces between semicolons match nothing and raise no error.
  EXPECT_TRUE(ListFolder(s_, "C:\\M", "nothing*.x;;", ListKinds::Both).empty());
}

TEST_F(FoldersTest, ListedFolderBecomesCurrentFilePathListsItsFolder) {
  Touch("C:\\P\\Q\\one.txt");
  Touch("C:\\P\\Q\\two.txt");
  std::string listed;
  // A trailing backslash and a different case are accepted; listed receives the folder actually
  // entered.
  EXPECT_EQ(ListFolder(s_, "C:\\P\\q\\", "*.*", ListKinds::Files, &listed),
            (StringList{"one.txt", "two.txt"}));
  EXPECT_EQ(sys_.CurrentFolder(), listed);
  // Spellings are compared folded, because listed may carry the disk's case rather than the
  // caller's.
  EXPECT_EQ(sys_.FoldCase(listed), sys_.FoldCase("C:\\P\\Q"));

  ASSERT_TRUE(sys_.SetCurrentFolder("C:\\").ok());
  // A path naming a file lists the folder that holds it.
  EXPECT_EQ(ListFolder(s_, "C:\\P\\Q\\two.txt", "*.*", ListKinds::Files, &listed),
            (StringList{"one.txt", "two.txt"}));
  EXPECT_EQ(sys_.FoldCase(sys_.CurrentFolder()), sys_.FoldCase("C:\\P\\Q"));
  // Relative to the current folder.
  Touch("C:\\P\\Q\\R\\three.txt");
  // "R" resolves against C:\P\Q, which the previous call left current.
  EXPECT_EQ(ListFolder(s_, "R", "*.*", ListKinds::Files), StringList{"three.txt"});
}

TEST_F(FoldersTest, FailureKeepsCurrentFolderAndGivesFrenchText) {
  Touch("C:\\K\\k.txt");
  ASSERT_TRUE(sys_.SetCurrentFolder("C:\\K").ok());
  try {
    ListFolder(s_, "C:\\Absent", "*.*", ListKinds::Both);
    FAIL() << "listed a missing folder";
  } catch (const EInOutError& e) {
    // A missing folder may report code 2 or 3 depending on the platform, and the text always comes
    // from InOutErrorText.
    EXPECT_TRUE(e.code() == 2 || e.code() == 3) << e.code();
    EXPECT_EQ(e.what(), InOutErrorText(e.code()));
  }
  // On failure the current folder is left where it was.
  EXPECT_EQ(sys_.FoldCase(sys_.CurrentFolder()), sys_.FoldCase("C:\\K"));

  // The folder change worked but reading it did not: the change is undone.
  Folder("C:\\Bad");
  RefusingMask refusing(&sys_, "*.dat");
  const Services refused{refusing, port_};
  try {
    ListFolder(refused, "C:\\Bad", "*.txt;*.dat", ListKinds::Files);
    FAIL() << "read failure not reported";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_STREQ(e.what(), "Accès au fichier refusé");
  }
  // Even after a successful change into C:\Bad, the failed read restores C:\K.
  EXPECT_EQ(sys_.FoldCase(sys_.CurrentFolder()), sys_.FoldCase("C:\\K"));

  EXPECT_EQ(InOutErrorText(2), "Fichier introuvable");
  EXPECT_EQ(InOutErrorText(3), "Nom de fichier incorrect");
  EXPECT_EQ(InOutErrorText(4), "Trop de fichiers ouverts");
  // Codes without their own wording get a generic numbered text.
  EXPECT_EQ(InOutErrorText(21), "Erreur E/S 21");
  // A share gone away is worded, in the problem list too.
  for (uint32_t code : {53u, 59u, 64u, 67u, 1201u, 1203u, 1231u})
    EXPECT_EQ(InOutProblemText(code).find("erreur inconnue"), std::string::npos) << code;
}

TEST_F(FoldersTest, BusyCursorFromItem100AndRestoredAlsoOnFailure) {
  for (int i = 0; i < 100; ++i) Touch("C:\\B\\f" + std::to_string(i) + ".txt");
  ListFolder(s_, "C:\\B", "*.*", ListKinds::Files);
  // With 100 entries the cursor is never changed.
  EXPECT_EQ(port_.busyCursorCalls, 0);  // items 0 to 99

  Touch("C:\\B\\g.dat");
  EXPECT_EQ(ListFolder(s_, "C:\\B", "*.*", ListKinds::Files).size(), 101u);
  // The 101st entry switches to the busy cursor once, and Default is restored afterwards.
  EXPECT_EQ(port_.busyCursorCalls, 1);
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);

  port_.SetCursor(Cursor::HourGlass);  // a caller already busy stays busy
  ListFolder(s_, "C:\\B", "*.*", ListKinds::Files);
  // The cursor is restored to what it was before, not forced to Default.
  EXPECT_EQ(port_.GetCursor(), Cursor::HourGlass);
  port_.SetCursor(Cursor::Default);

  RefusingMask refusing(&sys_, "*.dat");
  const Services refused{refusing, port_};
  const int before = port_.busyCursorCalls;
  EXPECT_THROW(ListFolder(refused, "C:\\B", "*.txt;g*;*.dat", ListKinds::Files), EInOutError);
  // The failure on the third piece still restores the cursor.
  EXPECT_EQ(port_.busyCursorCalls, before + 1);
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);
}

TEST_F(FoldersTest, ListTreeWalksDepthFirstWithCallersSpelling) {
  Touch("C:\\F\\a.txt");
  Touch("C:\\F\\B.txt");
  Touch("C:\\F\\s\\c.txt");
  StringList files{"kept"}, dirs;
  // Results are appended to the existing lists, so "kept" stays first.
  ListTree(s_, "C:\\f", files, dirs);
  // Paths keep the caller's spelling "C:\f", not the disk's "F".
  EXPECT_EQ(dirs, (StringList{"C:\\f", "C:\\f\\s"}));
  EXPECT_EQ(files, (StringList{"kept", "C:\\f\\a.txt", "C:\\f\\B.txt", "C:\\f\\s\\c.txt"}));
  // The walk leaves the current folder in the last folder it visited.
  EXPECT_EQ(sys_.FoldCase(sys_.CurrentFolder()), sys_.FoldCase("C:\\F\\s"));

  // Pre-order, siblings in listing order; dot folders skipped, brackets kept.
  Touch("C:\\T\\u\\v\\w.txt");
  Touch("C:\\T\\[x]\\y.txt");
  Touch("C:\\T\\t\\z.txt");
  Touch("C:\\T\\.cache\\c.bin");
  StringList tree;
  ListTree(s_, "C:\\T", tree, dirs);
  // A folder really named "[x]" is walked like any other; "." and ".cache" are skipped.
  EXPECT_EQ(dirs, (StringList{"C:\\T", "C:\\T\\[x]", "C:\\T\\t", "C:\\T\\u", "C:\\T\\u\\v"}));
  EXPECT_EQ(tree, (StringList{"C:\\T\\[x]\\y.txt", "C:\\T\\t\\z.txt", "C:\\T\\u\\v\\w.txt"}));
  EXPECT_EQ(sys_.FoldCase(sys_.CurrentFolder()), sys_.FoldCase("C:\\T\\u\\v"));

  // The two steps on their own walk alike.
  StringList steps{"C:\\T"}, stepFiles;
  // CollectSubfolders takes a Both listing of the base folder and appends each sub-folder
  // depth-first; CollectFiles then lists the files of every folder collected.
  CollectSubfolders(s_, ListFolder(s_, "C:\\T", "*.*", ListKinds::Both), "C:\\T", steps);
  CollectFiles(s_, steps, stepFiles);
  EXPECT_EQ(steps, dirs);
  EXPECT_EQ(stepFiles, tree);

  // A missing folder changes nothing.
  ListTree(s_, "C:\\Nowhere", tree, dirs);
  // A missing folder throws nothing and appends nothing.
  EXPECT_EQ(dirs.size(), 5u);
  EXPECT_EQ(tree.size(), 3u);
}

TEST_F(FoldersTest, PathStrings) {
  // Repeated backslashes collapse to one.
  EXPECT_EQ(NormalizePath("C:\\MORVANTEC\\\\X\\"), "C:\\MORVANTEC\\X\\");
  // A leading pair is kept for network paths.
  EXPECT_EQ(NormalizePath("\\\\\\srv\\a\\\\\\b"), "\\\\srv\\a\\b");
  // Forward slashes and dot segments are left as they are.
  EXPECT_EQ(NormalizePath("C:/a/./..\\"), "C:/a/./..\\");
  EXPECT_EQ(NormalizePath(""), "");

  // The folder is the text before the last backslash, except that a root keeps its backslash.
  // "C:f.txt" gives "C:", and a doubled backslash before the name keeps both.
  const std::pair<const char*, const char*> folders[] = {
      {"C:\\A\\f.txt", "C:\\A"}, {"C:\\f.txt", "C:\\"}, {"C:f.txt", "C:"},          {"f.txt", ""},
      {"C:\\A\\", "C:\\A"},      {"\\f.txt", "\\"},     {"C:\\A\\\\f", "C:\\A\\\\"}};
  for (const auto& [path, folder] : folders) EXPECT_EQ(FolderOfPath(path), folder) << path;
  // The name is the text after the last backslash or drive colon, so a trailing backslash or a
  // bare drive gives "".
  const std::pair<const char*, const char*> names[] = {{"C:\\A\\f.txt", "f.txt"},
                                                       {"C:f.txt", "f.txt"},
                                                       {"f.txt", "f.txt"},
                                                       {"C:\\A\\", ""},
                                                       {"C:", ""}};
  for (const auto& [path, name] : names) EXPECT_EQ(FileNameOfPath(path), name) << path;
}

TEST_F(FoldersTest, FolderExistsAndCreateFolderPath) {
  Touch("C:\\E\\file.txt");
  EXPECT_FALSE(FolderExists(sys_, ""));
  EXPECT_TRUE(FolderExists(sys_, "C:\\"));
  EXPECT_TRUE(FolderExists(sys_, "C:\\E"));
  // Case and a trailing backslash do not matter.
  EXPECT_TRUE(FolderExists(sys_, "C:\\e\\"));
  EXPECT_FALSE(FolderExists(sys_, "C:\\E\\file.txt"));
  // A file is never a folder, even when written with a trailing backslash.
  EXPECT_FALSE(FolderExists(sys_, "C:\\E\\file.txt\\"));
  ASSERT_TRUE(sys_.SetCurrentFolder("C:\\").ok());
  // A relative name resolves against the current folder.
  EXPECT_TRUE(FolderExists(sys_, "E"));

  try {
    // An empty path throws a runtime_error with a French message rather than returning false.
    CreateFolderPath(sys_, "");
    FAIL() << "empty path accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Impossible de créer le répertoire");
  }
  // Roots are reported as present without any check, but creating below an absent drive returns
  // false.
  EXPECT_TRUE(CreateFolderPath(sys_, "Q:\\"));  // no drive Q: roots are never touched
  EXPECT_FALSE(CreateFolderPath(sys_, "Q:\\X\\"));

  EXPECT_TRUE(CreateFolderPath(sys_, "C:\\A\\B\\"));
  EXPECT_TRUE(FolderExists(sys_, "C:\\A\\B"));
  // A path ending in two backslashes returns true and creates nothing.
  EXPECT_TRUE(CreateFolderPath(sys_, "C:\\G\\\\"));  // ends in two backslashes: nothing made
  EXPECT_FALSE(FolderExists(sys_, "C:\\G"));
  // A file in the way fails with false, whether it is the target or a parent.
  EXPECT_FALSE(CreateFolderPath(sys_, "C:\\E\\file.txt\\sub"));
  EXPECT_FALSE(CreateFolderPath(sys_, "C:\\E\\file.txt"));

  // Relative: one or two characters are taken as they are; longer ones walk
  // down to an empty parent.
  ASSERT_TRUE(sys_.SetCurrentFolder("C:\\E").ok());
  // A relative name of two characters returns true but creates nothing.
  EXPECT_TRUE(CreateFolderPath(sys_, "ab"));
  EXPECT_FALSE(FolderExists(sys_, "C:\\E\\ab"));
  // A longer relative name throws, and the current folder is kept.
  EXPECT_THROW(CreateFolderPath(sys_, "abc"), std::runtime_error);
  EXPECT_EQ(sys_.FoldCase(sys_.CurrentFolder()), sys_.FoldCase("C:\\E"));
}

}  // namespace
}  // namespace morv
