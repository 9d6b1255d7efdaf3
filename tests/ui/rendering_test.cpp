// The forms driven through a real rendering: clicks and keys on its controls
// reach the forms' rules, and the controls show what the forms hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "archive/password_dialog.h"
#include "installer/folders.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"
#include "rendering.h"

namespace morv {
namespace {

// A length of the layouts at the tests' resolution, rounded as the system
// scales it.
int AtDpi(int v) { return static_cast<int>(std::lround(v * TestDpi() / 96.0)); }

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The colour most of a control shows (its background), and whether the
// other, its text, shows too.
uint32_t Background(const std::map<uint32_t, int>& colours) {
  auto most = std::max_element(colours.begin(), colours.end(),
                               [](auto& a, auto& b) { return a.second < b.second; });
  return most == colours.end() ? 0xFF000000u : most->first;
}
// Smoothed text may show no pixel of its exact colour: one near it will do.
bool Reads(const std::map<uint32_t, int>& colours, uint32_t background, uint32_t text) {
  auto near = [text](const auto& c) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((c.first >> shift) & 0xFF) - int((text >> shift) & 0xFF)) > 64) return false;
    return true;
  };
  return Background(colours) == background && std::any_of(colours.begin(), colours.end(), near);
}

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { ui->Bind(mf); }
  ~MainWindowTest() override { ui->Unbind(mf); }

  std::unique_ptr<Rendering> ui = MakeRendering(kApplicationTitle);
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

// The path of someone who uses no mouse: what has the focus is always
// where the eye is, and never a control that cannot act.
TEST_F(MainWindowTest, TheKeyboardAloneReachesTheLicenceAndTheRun) {
  for (int code : {0, 10}) mf.Box(code).enabled = true;
  mf.licenc.text = "Licence";
  int runs = 0;
  mf.onInstallRun = [&] { ++runs; };
  ui->port().ShowForm(mf);
  // The licence lies under the first panel: neither it nor its choice.
  EXPECT_EQ(ui->Focused(), "btann");
  std::vector<std::string> chain;
  for (int i = 0; i < 4; ++i) {
    ui->Press(Key::Tab);
    chain.push_back(ui->Focused());
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"k00", "k10", "btann", "k00"}));
  ui->Press(Key::Space);
  EXPECT_TRUE(mf.k00.checked);
  ui->Press(Key::BackTab);
  ui->Press(Key::BackTab);
  EXPECT_EQ(ui->Focused(), "btIns");
  // "Installer" disables itself: the focus goes on, not nowhere.
  ui->Press(Key::Enter);
  EXPECT_EQ(ui->Focused(), "btann");
  for (int i = 0; i < 4 && ui->Focused() != "licenc"; ++i) ui->Press(Key::Tab);
  EXPECT_EQ(ui->Focused(), "licenc");
  ui->Press(Key::Tab);
  EXPECT_EQ(ui->Focused(), "rgAR[0]");
  ui->Press(Key::Right);  // "j'accepte": the group goes, the focus stays in the window
  EXPECT_EQ(mf.State(), WizardState::Ready);
  EXPECT_EQ(ui->Focused(), "btann");
  ui->Press(Key::Tab);
  ui->Press(Key::Tab);
  EXPECT_EQ(ui->Focused(), "btCont");
  ui->Press(Key::Enter);
  EXPECT_EQ(runs, 1);
}

// Boxes as Windows draws its own: letters answer, a dialog's frame, and a
// taskbar button while the main window is not on the screen.
TEST_F(MainWindowTest, BoxesAnswerTheirLettersAndShowWhereTheUserLooks) {
  bool onTaskbar = false, boxFrame = false;
  std::vector<std::string> read;
  ui->Later([&] {
    onTaskbar = ui->OnTaskbar(nullptr);
    boxFrame = ui->BoxFrame(nullptr);
    read = ui->ReadableTexts(nullptr);
    ui->Type('n', true);  // a box that does not answer hangs the test
  });
  EXPECT_EQ(ConfirmationBox(ui->port(), "Abandon de la procédure ?", BoxButtons::YesNo), kResultNo);
  EXPECT_TRUE(onTaskbar);
  EXPECT_TRUE(boxFrame);
  EXPECT_TRUE(Holds(read, "Abandon de la procédure ?"));

  ui->port().ShowForm(mf);
  ui->Later([&] {
    onTaskbar = ui->OnTaskbar(nullptr);
    ui->Type('a', true);  // no button has it
    ui->Press(Key::Tab);
    ui->Type('O', false);  // on a button, the letter alone
  });
  EXPECT_EQ(ConfirmationBox(ui->port(), "Abandon de la procédure ?", BoxButtons::YesNo),
            kResultYes);
  EXPECT_FALSE(onTaskbar);
}

// The box that asks about an unreadable disc: Réessayer has the focus and
// takes Enter, Escape means nothing, the close box abandons, letters answer.
TEST_F(MainWindowTest, AnAbortRetryIgnoreBoxAsWindowsShowsIt) {
  ui->port().ShowForm(mf);
  const BoxRequest ask{"Impossible de lire « MORVANTEC\\carte.dat »", kApplicationTitle,
                       BoxIcon::Warning, BoxButtons::AbortRetryIgnore, kResultRetry};
  std::string focused;
  bool openAfterEscape = false;
  ui->Later([&] {
    focused = ui->Focused();
    ui->Press(Key::Escape);
    openAfterEscape = ui->BoxText() != "";
    ui->Press(Key::Enter);
  });
  EXPECT_EQ(ui->port().ShowBox(ask), kResultRetry);
  EXPECT_EQ(focused, std::to_string(kResultRetry));
  EXPECT_TRUE(openAfterEscape);
  ui->Later([&] { ui->CloseTop(); });
  EXPECT_EQ(ui->port().ShowBox(ask), kResultAbort);
  ui->Later([&] { ui->Type('i', true); });
  EXPECT_EQ(ui->port().ShowBox(ask), kResultIgnore);
}

// What a screen reader reads and what high contrast shows: every text.
TEST_F(MainWindowTest, EveryTextReadAndSeenUnderHighContrast) {
  mf.k00.enabled = true;
  mf.k00.checked = true;
  mf.ckClick();
  mf.btInsClick();
  mf.rgAR.itemIndex = 1;
  mf.rgARClick();
  ui->port().ShowForm(mf);
  const std::vector<std::string> read = ui->ReadableTexts(&mf);
  for (const char* text : {"Logiciels à installer", "T_VOLARE", "Tous CD", kReadyText})
    EXPECT_TRUE(Holds(read, text)) << text;

  // The layout's own colours: white on the system's window-text colour,
  // black here; under high contrast, white text on black, whether the mode
  // comes while the window is shown or was there before it.
  EXPECT_TRUE(Reads(ui->Colours(mf, "lb7"), 0x000000, 0xFFFFFF));
  ui->SetHighContrast(true);
  EXPECT_TRUE(Reads(ui->Colours(mf, "lb7"), 0x000000, 0xFFFFFF));
  ui->Unbind(mf);
  ui->Bind(mf);
  ui->port().ShowForm(mf);
  EXPECT_TRUE(Reads(ui->Colours(mf, "lb7"), 0x000000, 0xFFFFFF));
  ui->SetHighContrast(false);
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

  std::unique_ptr<Rendering> ui = MakeRendering(kApplicationTitle);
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

TEST_F(FolderDialogTest, TheFolderListReadableUnderHighContrast) {
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\X"));
  fsave.SetFolder("C:\\MORVANTEC\\X\\");
  std::map<uint32_t, int> normal, contrast;
  ui->Later([&] {
    normal = ui->Colours(fsave, "repe");
    ui->SetHighContrast(true);
    contrast = ui->Colours(fsave, "repe");
    ui->SetHighContrast(false);
    ui->Click(fsave, "btAN");
  });
  ui->port().ShowModal(fsave);
  // Black text on white rows as laid out; under high contrast white on black.
  EXPECT_TRUE(Reads(normal, 0xFFFFFF, 0x000000));
  EXPECT_TRUE(Reads(contrast, 0x000000, 0xFFFFFF));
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
  auto ui = MakeRendering(kApplicationTitle);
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
    EXPECT_EQ(ui->FrameOf(dialog), (Rect{0, 0, 124 * 3 + 35, 137}));
    EXPECT_TRUE(ui->BoxFrame(&dialog));
    const std::vector<std::string> read = ui->ReadableTexts(&dialog);
    for (const char* text : {"Entrez le mot de passe", "OK", "Annuler", "Non pour tous"})
      EXPECT_TRUE(Holds(read, text)) << text;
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
    width = ui->FrameOf(confirm).width;
    ui->CloseTop();
  });
  EXPECT_EQ(confirm.Run(ui->port()), kResultCancel);
  EXPECT_EQ(width, 124 * 2 + 35);
}

// Run once per resolution (96, 120, 144 and 192 dpi): the layouts' pixels
// are those of a 96-dpi screen, scaled.
TEST(ScalingTest, WindowsControlsAndFontsFollowTheDisplay) {
  auto ui = MakeRendering(kApplicationTitle);
  TempDrives drives;
  TMF mf{drives.platform(), ui->port()};
  ui->Bind(mf);
  ui->port().ShowForm(mf);
  EXPECT_EQ(ui->PlaceOf(mf), (Rect{0, 0, AtDpi(787), AtDpi(378)}));
  EXPECT_EQ(ui->PlaceOf(mf, "btIns"), (Rect{AtDpi(492), AtDpi(344), AtDpi(492 + 130) - AtDpi(492),
                                            AtDpi(344 + 25) - AtDpi(344)}));
  EXPECT_EQ(ui->FontPixels(mf, "btIns"), AtDpi(13));
  TPasswordDlg dialog("Mot de passe", "", 2);
  Rect frame;
  ui->Later([&] {
    frame = ui->FrameOf(dialog);
    ui->CloseTop();
  });
  dialog.Run(ui->port());
  EXPECT_EQ(frame, (Rect{0, 0, AtDpi(124 * 2 + 35), AtDpi(137)}));
  ui->Unbind(mf);
}

}  // namespace

int TestDpi() {
  const char* dpi = std::getenv("MORV_TEST_DPI");
  return dpi != nullptr ? std::atoi(dpi) : 96;
}

}  // namespace morv
