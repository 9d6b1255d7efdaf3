#include "installer/drive_folder.h"

#include <gtest/gtest.h>

#include "forms/testing/scripted_port.h"
#include "installer/folders.h"
#include "platform/platform.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

// Drive types, network names and a drive that is not ready, which a
// temporary prefix cannot give.
class FakeDrives : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  DriveType DriveTypeOf(const std::string& root) override {
    switch (root[0]) {
      case 'A':
        return DriveType::Removable;
      case 'N':
        return DriveType::Remote;
      case 'M':
      case 'O':
        return DriveType::Remote;
      case 'U':
        return DriveType::NoRootDir;
      case 'E':
        return DriveType::CdRom;
      default:
        return target()->DriveTypeOf(root);
    }
  }
  Status GetNetworkConnection(const std::string& drive, std::string* name) override {
    if (drive[0] == 'o') {
      // Remembered, its server away.
      *name = "\\\\Bureau\\Commun";
      return Status::Error(kErrorConnectionUnavailable);
    }
    if (drive[0] != 'n') return Status::Error(kErrorNotSupported);
    *name = "\\\\Serveur\\Partage";
    return Status::Ok();
  }
  Status GetVolumeInfo(const std::string& root, VolumeInfo* info) override {
    if (root[0] == 'E') return Status::Error(kErrorNotReady);
    // Would wait for a server that does not answer.
    if (root[0] == 'O') ++serverAsked;
    return target()->GetVolumeInfo(root, info);
  }
  Status SetCurrentFolder(const std::string& path) override {
    if (toupper(path[0]) == 'E') return Status::Error(kErrorNotReady);
    return target()->SetCurrentFolder(path);
  }
  Status ListDirectory(const std::string& f, const std::string& m,
                       std::vector<DirEntry>* e) override {
    if (toupper(f[0]) == 'E') return Status::Error(kErrorNotReady);
    return target()->ListDirectory(f, m, e);
  }
  int serverAsked = 0;
};

class DriveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string d = drives.MapDrive('D');
    drives.WriteFile("D:\\.windows-label", "Support");
    // Wine's mount manager reads the label when the letter is mapped.
    drives.MapDrive('D', d);
    for (const char* f : {"C:\\A\\B\\z", "C:\\A\\B\\Y", "C:\\A\\B\\été", "C:\\A\\B\\.cache"})
      ASSERT_TRUE(CreateFolderPath(drives.platform(), f));
    drives.WriteFile("C:\\A\\B\\fichier.txt", "x");
    ASSERT_TRUE(sys.SetCurrentFolder("C:\\").ok());
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const ListRow& r : repe.rows) t.push_back(r.text);
    return t;
  }

  TempDrives drives;
  FakeDrives sys{&drives.platform()};
  ScriptedPort port;
  Form form{"FSave"};
  Control& disq = form.Add("disq", ControlKind::DriveList, nullptr, 0, 0, 1, 1);
  Control& repe = form.Add("repe", ControlKind::FolderList, nullptr, 0, 0, 1, 1);
  int changes = 0;
  DriveFolderLists lists{{sys, port}, disq, repe, [this] { ++changes; }};
};

TEST_F(DriveFolderTest, RowsKindsIndentsAndTheCurrentFolder) {
  lists.Build();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(lists.Folder(), "C:\\");
  lists.SetFolder("C:\\A\\B\\");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(lists.Folder(), "C:\\A\\B");
  EXPECT_EQ(sys.CurrentFolder(), "C:\\A\\B");
  // Sub-folders sorted without regard to case; files and "." and ".." left out.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C:\\", "A", "B", ".cache", "été", "Y", "z"}));
  std::vector<int> icons, indents;
  for (const ListRow& r : repe.rows) icons.push_back(r.icon), indents.push_back(r.indent);
  EXPECT_EQ(icons, (std::vector<int>{kFolderOpened, kFolderOpened, kFolderCurrent, kFolderClosed,
                                     kFolderClosed, kFolderClosed, kFolderClosed}));
  EXPECT_EQ(indents, (std::vector<int>{0, 1, 2, 3, 3, 3, 3}));
  EXPECT_EQ(repe.itemIndex, 2);
  EXPECT_EQ(lists.RowPath(5), "C:\\A\\B\\Y");
  EXPECT_EQ(disq.rows[disq.itemIndex].text.substr(0, 2), "c:");

  // Same folder in another case, or empty: nothing; a trailing backslash differs.
  lists.SetFolder("c:\\a\\b");
  lists.SetFolder("");
  EXPECT_EQ(changes, 1);
  lists.SetFolder("C:\\A\\B\\");
  EXPECT_EQ(changes, 2);

  // A single click only highlights; opening the shown folder's row does nothing.
  lists.HighlightRow(5);
  EXPECT_EQ(repe.itemIndex, 5);
  EXPECT_EQ(changes, 2);
  lists.OpenRow(2);
  EXPECT_EQ(changes, 2);
  lists.OpenRow(5);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(sys.CurrentFolder(), "C:\\A\\B\\Y");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C:\\", "A", "B", "Y"}));
  lists.OpenRow(0);
  EXPECT_EQ(lists.Folder(), "C:\\");
  EXPECT_EQ(repe.rows[0].icon, kFolderCurrent);
  EXPECT_EQ(repe.rows[1].text, "A");
  EXPECT_EQ(repe.rows[1].indent, 1);
  lists.OpenRow(99);
  lists.OpenRow(-1);
  EXPECT_EQ(changes, 4);

  // A folder that is gone: the error, and the list keeps its folder.
  EXPECT_THROW(lists.SetFolder("C:\\Absent"), EInOutError);
  EXPECT_EQ(lists.Folder(), "C:\\");
  EXPECT_EQ(changes, 4);
}

TEST_F(DriveFolderTest, DriveEntriesAndDriveChanges) {
  drives.MapDrive('A');
  drives.MapDrive('E');
  drives.MapDrive('N');
  drives.MapDrive('M');
  drives.MapDrive('O');
  drives.MapDrive('U');
  lists.Build();

  std::vector<std::string> texts;
  for (const ListRow& r : disq.rows) texts.push_back(r.text);
  ASSERT_EQ(texts.size(), 8u);             // u: has no root and is not listed
  EXPECT_EQ(texts[7].substr(0, 2), "z:");  // the prefix's Z: stands for /
  EXPECT_EQ(texts[0], "a:");
  EXPECT_EQ(texts[1].substr(0, 4), "c: [");
  EXPECT_EQ(texts[2], "d: [support]");
  EXPECT_EQ(texts[3], "e: []");
  EXPECT_EQ(texts[4].substr(0, 4), "m: [");  // no network name: the label form
  EXPECT_EQ(texts[5], "n: \\\\serveur\\partage");
  // A remembered connection whose server is away shows its name, and its
  // server is not asked for a label it would take long to refuse.
  EXPECT_EQ(texts[6], "o: \\\\bureau\\commun");
  EXPECT_EQ(sys.serverAsked, 0);
  EXPECT_EQ(disq.rows[0].icon, static_cast<int>(DriveType::Removable));
  EXPECT_EQ(disq.rows[3].icon, static_cast<int>(DriveType::CdRom));
  EXPECT_EQ(disq.itemIndex, 1);

  lists.SetFolder("C:\\A\\");
  const int before = changes;
  // Another drive opens its current folder.
  disq.itemIndex = 2;
  lists.ChooseDrive(2);
  EXPECT_EQ(lists.Folder(), sys.DriveCurrentFolder('D'));
  EXPECT_EQ(sys.CurrentFolder(), lists.Folder());
  EXPECT_EQ(changes, before + 1);
  // The drive already selected: nothing.
  lists.ChooseDrive(2);
  EXPECT_EQ(changes, before + 1);
  // Back to C: its current folder is the one left there.
  lists.ChooseDrive(1);
  EXPECT_EQ(lists.Folder(), "C:\\A");

  // A drive that is not ready: the error text, the selector on it, the list unchanged.
  try {
    lists.ChooseDrive(3);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Erreur E/S 21");
  }
  EXPECT_EQ(disq.itemIndex, 3);
  EXPECT_EQ(lists.Folder(), "C:\\A");
  EXPECT_EQ(sys.CurrentFolder(), "C:\\A");
  // Choosing the old drive again realigns without opening anything.
  lists.ChooseDrive(1);
  EXPECT_EQ(disq.itemIndex, 1);
  EXPECT_EQ(changes, before + 2);
  // A folder on another drive set by the program moves the selector along.
  lists.SetFolder("D:\\");
  EXPECT_EQ(disq.itemIndex, 2);
}

}  // namespace
}  // namespace morv
