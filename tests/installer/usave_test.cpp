#include "installer/usave.h"

#include <gtest/gtest.h>

#include "forms/testing/scripted_port.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "installer/mfp.h"
#include "platform/platform.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

const char* const kQuestionTail = " n'existe pas.\r\n\r\nSouhaitez-vous le créer ?";

class DestinationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    drives.MapDrive('D');
    ASSERT_TRUE(CreateFolderPath(drives.platform(), "D:\\MORVANTEC\\T_VOLARE"));
    SourceRoot = "D:\\MORVANTEC";
    ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\X\\Sous"));
    drives.WriteFile("C:\\MORVANTEC\\X\\fichier.txt", "x");
    fsave = std::make_unique<TFSave>(mf);
    fsave->SetFolder("C:\\MORVANTEC\\X\\");
    fsave->caption = "SELECTION DU REPERTOIRE : X";
  }
  // Shows the dialog modally; the user types text and plays the script.
  void Show(const std::string& text, const std::function<void()>& script) {
    port.onShowModal = [&, text, script](Form&) {
      fsave->edNF.text = text;
      script();
    };
    port.ShowModal(*fsave);
  }
  bool Exists(const std::string& path) { return FolderExists(drives.platform(), path); }

  TempDrives drives;
  ScriptedPort port;
  TMF mf{drives.platform(), port};
  std::unique_ptr<TFSave> fsave;
};

TEST_F(DestinationDialogTest, LayoutAndTheCallersProtocol) {
  EXPECT_EQ(fsave->clientWidth, 413);
  EXPECT_EQ(fsave->clientHeight, 385);
  EXPECT_TRUE(fsave->sizeable && fsave->minimizeBox && fsave->maximizeBox);
  EXPECT_EQ(fsave->color, 0xFF0909u);
  EXPECT_TRUE(fsave->Image1.stretch);
  EXPECT_EQ(fsave->btVA.caption, "Valider");
  EXPECT_EQ(fsave->btAN.caption, "Annuler");
  EXPECT_TRUE(fsave->btVA.font.bold);
  EXPECT_EQ(fsave->btVA.font.color, 0x0000FFu);
  std::vector<std::string> tabs(5);
  for (const auto& c : fsave->controls())
    if (c->tabOrder >= 0) tabs.at(c->tabOrder) = c->name;
  EXPECT_EQ(tabs, (std::vector<std::string>{"disq", "repe", "edNF", "btVA", "btAN"}));
  EXPECT_EQ(mf.FSave, fsave.get());

  // The caller's trailing backslash is gone from the result and the field.
  EXPECT_EQ(mf.DestDir, "C:\\MORVANTEC\\X");
  EXPECT_EQ(fsave->edNF.text, "C:\\MORVANTEC\\X");
  EXPECT_EQ(drives.platform().CurrentFolder(), "C:\\MORVANTEC\\X");
  // Typing changes neither the list nor the result; setting the same folder
  // again (any case) leaves them, while the current folder follows the list.
  fsave->edNF.text = "tapé";
  ASSERT_TRUE(drives.platform().SetCurrentFolder("D:\\").ok());
  fsave->SetFolder("c:\\morvantec\\x");
  EXPECT_EQ(fsave->edNF.text, "tapé");
  EXPECT_EQ(drives.platform().CurrentFolder(), "C:\\MORVANTEC\\X");
  // Opening a root gives the root with its backslash.
  fsave->lists().OpenRow(0);
  EXPECT_EQ(mf.DestDir, "C:\\");
  EXPECT_EQ(fsave->edNF.text, "C:\\");
}

TEST_F(DestinationDialogTest, ValiderOnExistingAndCreatedFolders) {
  Show("C:\\MORVANTEC\\X\\Sous\\", [&] { fsave->btVAClick(); });
  EXPECT_EQ(mf.DestDir, "C:\\MORVANTEC\\X\\Sous\\");  // as typed
  EXPECT_TRUE(port.boxes.empty());
  EXPECT_FALSE(fsave->visible);

  // A relative name is taken from the folder shown.
  Show("Sous", [&] { fsave->btVAClick(); });
  EXPECT_EQ(mf.DestDir, "Sous");

  port.boxAnswers = {kResultYes};
  Show("C:\\NEW\\SUB", [&] { fsave->btVAClick(); });
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_EQ(port.boxes[0].request.text, std::string("Le dossier C:\\NEW\\SUB") + kQuestionTail);
  EXPECT_EQ(port.boxes[0].request.caption, "Confirmation");
  EXPECT_EQ(port.boxes[0].request.buttons, BoxButtons::YesNo);
  EXPECT_TRUE(Exists("C:\\NEW") && Exists("C:\\NEW\\SUB"));
  EXPECT_EQ(mf.DestDir, "C:\\NEW\\SUB");

  // Question closed from its title bar: accepted as typed, not created.
  port.boxAnswers = {kResultCancel};
  Show("C:\\AUTRE", [&] { fsave->btVAClick(); });
  EXPECT_EQ(mf.DestDir, "C:\\AUTRE");
  EXPECT_FALSE(Exists("C:\\AUTRE"));
}

TEST_F(DestinationDialogTest, AnswersThatKeepTheDialogOpen) {
  struct Case {
    std::string text;
    int answer;
    std::string info;   // information box expected, if any
    std::string error;  // general error box expected, if any
  };
  const std::string incorrect = "Le nom du dossier est incorrect.";
  const std::string cannot = "Impossible de créer le répertoire.";
  const std::vector<Case> cases = {
      {"C:\\NON", kResultNo, "", ""},
      {"", kResultNo, "", ""},
      {"", kResultYes, "", cannot},
      {"nouveau", kResultYes, "", cannot},          // relative, parent empty
      {"Q:\\ailleurs", kResultYes, incorrect, ""},  // no drive Q
      {"Q:\\", kResultYes, incorrect, ""},          // "made" without being made, as the next one
      {"ab", kResultYes, incorrect, ""},
      {"C:\\MORVANTEC\\X\\fichier.txt", kResultYes, incorrect, ""},  // names a file
      {"C:\\a\x01"
       "b",
       kResultYes, incorrect, ""},  // refused by the file system
      {"C:\\" + std::string(1000, 'x'), kResultYes, incorrect, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    port.boxes.clear();
    port.errors.clear();
    port.boxAnswers = {c.answer};
    mf.DestDir = "avant";
    bool stayedOpen = false;
    Show(c.text, [&] {
      RunGuarded(port, [&] { fsave->btVAClick(); });
      stayedOpen = !fsave->closeRequested;
      fsave->btANClick();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_GE(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].request.text, "Le dossier " + c.text + kQuestionTail);
    if (c.info.empty()) {
      EXPECT_EQ(port.boxes.size(), 1u);
    } else {
      ASSERT_EQ(port.boxes.size(), 2u);
      EXPECT_EQ(port.boxes[1].request.text, c.info);
      EXPECT_EQ(port.boxes[1].request.caption, "Information");
      EXPECT_EQ(port.boxes[1].request.buttons, BoxButtons::Ok);
    }
    EXPECT_EQ(port.errors,
              c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    EXPECT_EQ(mf.DestDir, "");  // Annuler after it
  }
  EXPECT_FALSE(Exists("C:\\NON"));
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\X\\nouveau"));
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\X\\ab"));
  EXPECT_EQ(port.boxes.size(), 2u);

  // A network folder whose share does not answer is refused at once, never
  // first offered for creation.
  for (const char* text : {"\\\\serveur\\absent\\Jeux", "\\\\serveur"}) {
    port.boxes.clear();
    Show(text, [&] {
      fsave->btVAClick();
      EXPECT_FALSE(fsave->closeRequested);
      fsave->btANClick();
    });
    ASSERT_EQ(port.boxes.size(), 1u) << text;
    EXPECT_EQ(port.boxes[0].request.text, incorrect);
  }
}

// A folder on a share is made and installed to as on a drive.
TEST_F(DestinationDialogTest, AFolderOnAShareIsMadeAndChosen) {
  drives.MapShare("serveur", "logiciels");
  port.boxAnswers = {kResultYes};
  Show("\\\\serveur\\logiciels\\Jeux", [&] { fsave->btVAClick(); });
  EXPECT_EQ(port.BoxTexts(),
            std::vector<std::string>{std::string("Le dossier \\\\serveur\\logiciels\\Jeux") +
                                     kQuestionTail});
  EXPECT_EQ(mf.DestDir, "\\\\serveur\\logiciels\\Jeux");
  EXPECT_TRUE(Exists("\\\\serveur\\logiciels\\Jeux"));
}

TEST_F(DestinationDialogTest, CloseBoxGivesTheFolderLastShown) {
  // Without doing anything: the caller's default.
  Show("C:\\ignoré", [] {});
  EXPECT_EQ(mf.DestDir, "C:\\MORVANTEC\\X");
  // After opening another folder, whatever the field holds.
  Show("C:\\ignoré", [&] { fsave->lists().OpenRow(3); });
  EXPECT_EQ(fsave->Folder(), "C:\\MORVANTEC\\X\\Sous");
  EXPECT_EQ(mf.DestDir, "C:\\MORVANTEC\\X\\Sous");
  Show("C:\\ignoré", [&] { fsave->btANClick(); });
  EXPECT_EQ(mf.DestDir, "");
  EXPECT_EQ(port.modalForms.back(), "SELECTION DU REPERTOIRE : X");
}

TEST_F(DestinationDialogTest, TheMediumIsNeverChosen) {
  for (const std::string& text :
       {std::string("D:\\MORVANTEC\\T_VOLARE"), std::string("d:\\morvantec\\Neuf"),
        std::string("D:\\MORVANTEC")}) {
    port.boxes.clear();
    mf.DestDir = "avant";
    bool stayedOpen = false;
    Show(text, [&] {
      fsave->btVAClick();
      stayedOpen = !fsave->closeRequested;
      fsave->btANClick();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].request.text, kOnMediumText);
  }
  EXPECT_FALSE(Exists("D:\\MORVANTEC\\Neuf"));
  // A relative name while the list shows the medium, and the close box there.
  port.boxes.clear();
  fsave->SetFolder("D:\\MORVANTEC\\");
  Show("T_VOLARE", [&] { fsave->btVAClick(); });
  EXPECT_EQ(mf.DestDir, "");
  EXPECT_EQ(port.boxes.size(), 2u);
  // Beside the medium's folder is fine.
  Show("D:\\MORVANTEC2", [&] { fsave->btVAClick(); });
  EXPECT_EQ(mf.DestDir, "D:\\MORVANTEC2");
}

}  // namespace
}  // namespace morv
