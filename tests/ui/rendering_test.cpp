// The forms driven through a real rendering: clicks and keys on its controls
// reach the forms' rules, and the controls show what the forms hold.
#include <gtest/gtest.h>

#include "archive/password_dialog.h"
#include "installer/folders.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"
#include "rendering.h"

namespace morv {
namespace {

constexpr char kTitle[] = "INSTALLATION LOGICIELS MORVANTEC";

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { ui->Bind(mf); }
  ~MainWindowTest() override { ui->Unbind(mf); }

  std::unique_ptr<Rendering> ui = MakeRendering(kTitle);
  TempDrives drives;
  TMF mf{drives.platform(), ui->port()};
};

TEST_F(MainWindowTest, ClicksRunTheWizardAndControlsFollow) {
  ui->port().ShowForm(mf);
  EXPECT_EQ(ui->Caption(mf), "INSTALLATION DES LOGICIELS ET MISES A JOUR - MORVANTEC");
  EXPECT_EQ(ui->PlaceOf(mf), (Rect{0, 0, 787, 378}));
  EXPECT_EQ(ui->PlaceOf(mf, "btIns"), (Rect{492, 344, 130, 25}));
  EXPECT_EQ(ui->Caption(mf, "btIns"), "Installer");
  EXPECT_FALSE(ui->Enabled(mf, "k00"));
  mf.k00.enabled = true;
  ui->SyncAll();
  ui->Click(mf, "k00");
  EXPECT_TRUE(mf.k00.checked);
  EXPECT_TRUE(ui->Checked(mf, "k00"));
  EXPECT_TRUE(ui->Enabled(mf, "btIns"));
  EXPECT_TRUE(ui->Above(mf, "Pan_1", "Pan_2"));
  ui->Click(mf, "btIns");
  EXPECT_FALSE(ui->Enabled(mf, "btIns"));
  EXPECT_TRUE(ui->Above(mf, "Pan_2", "Pan_1"));
  EXPECT_TRUE(ui->Above(mf, "btCont", "btIns"));

  // "je refuse" asks; the box closed from its title bar, the choice stays.
  ui->Later([&] { ui->CloseTop(); });
  ui->Click(mf, "rgAR", 0);
  EXPECT_EQ(mf.rgAR.itemIndex, 0);
  EXPECT_TRUE(ui->Checked(mf, "rgAR", 0));
  mf.rgAR.itemIndex = -1;
  ui->SyncAll();
  // Answered Non by Escape: nothing is selected.
  std::string asked;
  bool boxOwned = false;
  ui->Later([&] {
    asked = ui->BoxText();
    boxOwned = ui->OwnedBy(nullptr, mf);
    ui->Press(Key::Escape);
  });
  ui->Click(mf, "rgAR", 0);
  EXPECT_EQ(asked, "Abandon de la procédure ?");
  EXPECT_TRUE(boxOwned);
  EXPECT_EQ(mf.rgAR.itemIndex, -1);
  EXPECT_FALSE(ui->Checked(mf, "rgAR", 0) || ui->Checked(mf, "rgAR", 1));

  ui->Click(mf, "rgAR", 1);
  EXPECT_EQ(mf.State(), WizardState::Ready);
  EXPECT_TRUE(ui->Visible(mf, "btCont"));
  EXPECT_FALSE(ui->Visible(mf, "Pan_1"));
  EXPECT_EQ(ui->Caption(mf, "lbRC1"), kReadyText);

  int runs = 0;
  mf.onInstallRun = [&] {
    ++runs;
    mf.ShowDone(true, true);
  };
  ui->Click(mf, "btCont");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ui->Caption(mf, "btann"), "FERMER");
  EXPECT_TRUE(ui->Visible(mf, "btRac"));
  EXPECT_FALSE(ui->Visible(mf, "btIns"));

  // An error escaping a handler reaches the general error box; the program goes on.
  mf.onCreateShortcuts = [] { throw std::runtime_error("Raccourci impossible"); };
  std::string shown;
  ui->Later([&] {
    shown = ui->BoxText();
    ui->Press(Key::Enter);
  });
  ui->Click(mf, "btRac");
  EXPECT_EQ(shown, "Raccourci impossible.");
  EXPECT_TRUE(ui->Visible(mf));
}

TEST_F(MainWindowTest, TheKeyboardOnTheLicencePage) {
  for (int code : {0, 10, 20, 32}) mf.Box(code).enabled = true;
  mf.k00.checked = true;
  mf.ckClick();
  mf.licenc.text = "Licence";
  mf.btInsClick();
  ui->port().ShowForm(mf);
  ui->Focus(mf, "licenc");
  // The memo leaves Tab to the window; the group is one stop; hidden and
  // disabled controls are passed over.
  std::vector<std::string> chain;
  for (int i = 0; i < 8; ++i) {
    chain.push_back(ui->Focused());
    ui->Press(Key::Tab);
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"licenc", "rgAR[0]", "btann", "k00", "k32", "k10",
                                             "k20", "licenc"}));
  EXPECT_EQ(mf.licenc.text, "Licence");
  chain.clear();
  for (int i = 0; i < 3; ++i) {
    ui->Press(Key::BackTab);
    chain.push_back(ui->Focused());
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"licenc", "k20", "k10"}));

  // Arrow keys move the choice and run the group's handler: "je refuse"
  // asks, Tab and Enter answer "&Non"; then "j'accepte".
  ui->Focus(mf, "rgAR", 1);
  std::string asked;
  ui->Later([&] {
    asked = ui->BoxText();
    ui->Press(Key::Tab);
    ui->Press(Key::Enter);
  });
  ui->Press(Key::Right);  // wraps round to the first item
  EXPECT_EQ(asked, "Abandon de la procédure ?");
  EXPECT_EQ(mf.rgAR.itemIndex, -1);
  EXPECT_FALSE(mf.closeRequested);
  EXPECT_EQ(ui->Focused(), "rgAR[0]");
  ui->Press(Key::Down);
  EXPECT_EQ(mf.rgAR.itemIndex, 1);
  EXPECT_EQ(mf.State(), WizardState::Ready);
}

class FolderDialogTest : public ::testing::Test {
 protected:
  FolderDialogTest() {
    ui->Bind(mf);
    ui->Bind(fsave);
  }
  ~FolderDialogTest() override {
    ui->Unbind(fsave);
    ui->Unbind(mf);
  }

  std::unique_ptr<Rendering> ui = MakeRendering(kTitle);
  TempDrives drives;
  TMF mf{drives.platform(), ui->port()};
  TFSave fsave{mf};
};

TEST_F(FolderDialogTest, EnterPressesTheFocusedButtonAndEscapeIsIgnored) {
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\X"));
  fsave.SetFolder("C:\\MORVANTEC\\X\\");
  EXPECT_TRUE(ui->OwnedBy(&fsave, mf));
  std::string focused;
  bool openAfterEscape = false, openAfterNon = false, madeAfterNon = true, boxOwned = false;
  ui->Later([&] {
    ui->Focus(fsave, "edNF");
    ui->Press(Key::Escape);
    openAfterEscape = ui->Visible(fsave);
    ui->TypeOver("C:\\NOUVEAU");
    ui->Press(Key::Tab);
    focused = ui->Focused();
    // The question, the dialog's own: Tab to "&Non" and Enter; the dialog stays.
    ui->Later([&] {
      boxOwned = ui->OwnedBy(nullptr, fsave);
      ui->Press(Key::Tab);
      ui->Press(Key::Enter);
    });
    ui->Press(Key::Enter);
    openAfterNon = ui->Visible(fsave);
    madeAfterNon = FolderExists(drives.platform(), "C:\\NOUVEAU");
    // Again, Enter on the question's default "&Oui".
    ui->Later([&] { ui->Press(Key::Enter); });
    ui->Focus(fsave, "btVA");
    ui->Press(Key::Enter);
    if (!fsave.closeRequested) ui->Click(fsave, "btAN");  // not to hang on a fault
  });
  ui->port().ShowModal(fsave);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_EQ(focused, "btVA");
  EXPECT_TRUE(openAfterNon);
  EXPECT_TRUE(boxOwned);
  EXPECT_FALSE(madeAfterNon);
  EXPECT_TRUE(FolderExists(drives.platform(), "C:\\NOUVEAU"));
  EXPECT_EQ(mf.DestDir, "C:\\NOUVEAU");
  EXPECT_FALSE(ui->Visible(fsave));
}

TEST_F(FolderDialogTest, ARowClickedIsHighlightedAndEnterOpensIt) {
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\X\\Sous"));
  fsave.SetFolder("C:\\MORVANTEC\\X\\");
  std::string drive, opened;
  ui->Later([&] {
    drive = ui->Caption(fsave, "disq");
    ui->Click(fsave, "repe", 3);
    EXPECT_EQ(fsave.repe.itemIndex, 3);
    EXPECT_EQ(mf.DestDir, "C:\\MORVANTEC\\X");  // highlighted only
    ui->Press(Key::Enter);
    opened = ui->Caption(fsave, "edNF");
    ui->Click(fsave, "btAN");
  });
  ui->port().ShowModal(fsave);
  EXPECT_EQ(drive.substr(0, 4), "c: [");
  EXPECT_EQ(opened, "C:\\MORVANTEC\\X\\Sous");
  EXPECT_EQ(mf.DestDir, "");
  EXPECT_FALSE(ui->Visible(fsave));
}

TEST(PasswordDialogTest, TypedAnsweredByKeysAndButtons) {
  auto ui = MakeRendering(kTitle);
  TPasswordDlg dialog("Mot de passe", "Entrez le mot de passe", 3);
  // Keys in a control; should they do nothing, another button ends the dialog.
  auto run = [&](const char* control, std::vector<Key> keys, const char* otherwise) {
    ui->Later([=, &ui, &dialog] {
      ui->Focus(dialog, control);
      for (Key k : keys) ui->Press(k);
      if (!dialog.closeRequested) ui->Click(dialog, otherwise);
    });
    return dialog.Run(ui->port());
  };
  ui->Later([&] {
    EXPECT_EQ(ui->Caption(dialog), "Mot de passe");
    EXPECT_EQ(ui->Caption(dialog, "Prompt"), "Entrez le mot de passe");
    EXPECT_EQ(ui->PlaceOf(dialog), (Rect{0, 0, 124 * 3 + 35, 137}));
    EXPECT_EQ(ui->PlaceOf(dialog, "Prompt"), (Rect{20, 8, 297, 18}));
    EXPECT_EQ(ui->PlaceOf(dialog, "Edit").width, 124 * 3 - 10);
    int j = 0;
    for (const char* button : {"OkButton", "CancelButton", "NoToAllButton"})
      EXPECT_EQ(ui->PlaceOf(dialog, button), (Rect{20 + 124 * j++, 72, 114, 28})) << button;
    ui->Focus(dialog, "Edit");
    ui->TypeOver(std::string(90, 'a'));
    EXPECT_EQ(dialog.Text().size(), 80u);
    ui->TypeOver("secret");
    ui->Press(Key::Enter);
    if (!dialog.closeRequested) ui->Click(dialog, "CancelButton");
  });
  EXPECT_EQ(dialog.Run(ui->port()), kResultOk);
  EXPECT_EQ(dialog.Text(), "secret");
  EXPECT_EQ(run("Edit", {Key::Escape}, "OkButton"), kResultCancel);
  // A focused button takes Enter itself, reached by Tab or not.
  EXPECT_EQ(run("NoToAllButton", {Key::Enter}, "CancelButton"), kResultNoToAll);
  EXPECT_EQ(run("OkButton", {Key::Tab, Key::Enter}, "OkButton"), kResultCancel);
  EXPECT_EQ(run("Edit", {}, "NoToAllButton"), kResultNoToAll);

  TPasswordDlg confirm("Mot de passe", "", 2);
  int width = 0;
  ui->Later([&] {
    width = ui->PlaceOf(confirm).width;
    ui->CloseTop();
  });
  EXPECT_EQ(confirm.Run(ui->port()), kResultCancel);
  EXPECT_EQ(width, 124 * 2 + 35);
}

}  // namespace
}  // namespace morv
