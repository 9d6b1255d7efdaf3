#include "installer/mfp.h"

#include <gtest/gtest.h>

#include <random>

#include "forms/testing/scripted_port.h"
#include "installer/catalogue.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "installer/usave.h"
#include "platform/platform.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

// A medium on D: holding the licence and the given edition folders; the
// program starts from its root.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    drives.MapDrive('D');
    drives.WriteFile("D:\\MORVANTEC\\licence.txt", "Contrat de licence\r\nPremi\xE8re ligne\r\n");
  }
  // An ASSERT inside a helper returns only from the helper, so a failed folder creation still lets
  // the calling test go on.
  void Edition(const std::string& name) {
    ASSERT_TRUE(CreateFolderPath(drives.platform(), "D:\\MORVANTEC\\" + name));
  }
  // `FormCreate` scans the current folder, so each test makes its editions first and calls this
  // afterwards.
  void Start() {
    ASSERT_TRUE(drives.platform().SetCurrentFolder("D:\\").ok());
    mf.FormCreate();
  }
  // The codes come out in catalogue order, which is why the expected vectors follow that order.
  std::vector<int> EnabledCodes() {
    std::vector<int> codes;
    for (const Product& p : ProductCatalogue())
      if (mf.Box(p.code).enabled) codes.push_back(p.code);
    return codes;
  }

  TempDrives drives;
  ScriptedPort port;
  // Members are built in declaration order, so `drives` and `port` already exist when `mf` takes
  // references to them.
  TMF mf{drives.platform(), port};
};

TEST_F(MainWindowTest, StartupEnablesPresentEditionsAndLoadsLicence) {
  Edition("T_VOLARE");
  Edition("t_volare demo");  // another case: not this edition
  Edition("ORNA Expert");
  Edition("ORNA");
  Edition("MIRALD");
  Edition("Autre chose");
  Start();
  // Of the six folders, four enable a box; the other two enable nothing.
  EXPECT_EQ(EnabledCodes(), (std::vector<int>{0, 20, 30, 32}));
  EXPECT_EQ(mf.licenc.text, "Contrat de licence\nPremière ligne\n");
  EXPECT_EQ(SourceRoot, "D:\\MORVANTEC");
  EXPECT_EQ(SuiteMarker, 32);
  EXPECT_TRUE(port.boxes.empty());
  EXPECT_FALSE(port.terminated);
  for (const Product& p : ProductCatalogue()) EXPECT_FALSE(mf.Box(p.code).checked);
  EXPECT_EQ(mf.State(), WizardState::Selecting);
}

// E: has an edition folder but no licence.txt, so startup shows a single OK box, terminates, and
// leaves every box disabled.
TEST_F(MainWindowTest, MissingLicenceShowsTheBoxAndTerminates) {
  drives.MapDrive('E');
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "E:\\MORVANTEC\\T_VOLARE"));
  ASSERT_TRUE(drives.platform().SetCurrentFolder("E:\\").ok());
  mf.FormCreate();
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_EQ(port.boxes[0].request.text, "Fichiers absents : abandon de la procédure.");
  EXPECT_EQ(port.boxes[0].request.caption, "Confirmation");
  EXPECT_EQ(port.boxes[0].request.buttons, BoxButtons::Ok);
  EXPECT_TRUE(port.terminated);
  EXPECT_TRUE(EnabledCodes().empty());
}

// `Start` is not called here, so these are the values the constructor sets.
TEST_F(MainWindowTest, LayoutStackingAndTabOrder) {
  EXPECT_EQ(mf.caption, "INSTALLATION DES LOGICIELS ET MISES A JOUR - MORVANTEC");
  EXPECT_EQ(mf.clientWidth, 787);
  EXPECT_EQ(mf.clientHeight, 378);
  EXPECT_FALSE(mf.sizeable || mf.minimizeBox || mf.maximizeBox);
  EXPECT_EQ(mf.k36.top, 312);
  EXPECT_EQ(mf.k37.caption, "Exercices");
  EXPECT_EQ(mf.lb2.caption, "LICENCE   d'UTILISATION");
  EXPECT_EQ(mf.lbRC1.font.name, "Tahoma");
  EXPECT_TRUE(mf.lbRC1.font.italic && mf.lbRC1.font.bold);
  EXPECT_EQ(mf.rgAR.items, (std::vector<std::string>{"je refuse", "j'accepte"}));
  EXPECT_EQ(mf.rgAR.itemIndex, -1);
  EXPECT_FALSE(mf.pgf.visible);
  EXPECT_TRUE(mf.pgf.vertical);
  EXPECT_FALSE(mf.btIns.enabled);
  EXPECT_FALSE(mf.btCont.visible);
  EXPECT_FALSE(mf.btRac.visible);

  // `IsAbove` compares stacking order. Pressing Installer raises `Pan_2` over `Pan_1` and leaves
  // the other pairs as they were.
  EXPECT_TRUE(mf.IsAbove(mf.Pan_1, mf.Pan_2));
  EXPECT_TRUE(mf.IsAbove(mf.Pan_2, mf.lb6));
  EXPECT_TRUE(mf.IsAbove(mf.Img1, mf.lb2));
  EXPECT_TRUE(mf.IsAbove(mf.Img1, mf.lb3));
  EXPECT_TRUE(mf.IsAbove(mf.lbRC1, mf.Img1));
  EXPECT_TRUE(mf.IsAbove(mf.licenc, mf.Img1));
  EXPECT_TRUE(mf.IsAbove(mf.btCont, mf.btIns));
  mf.btInsClick();
  EXPECT_TRUE(mf.IsAbove(mf.Pan_2, mf.Pan_1));
  EXPECT_TRUE(mf.IsAbove(mf.Pan_2, mf.lb6));
  EXPECT_TRUE(mf.IsAbove(mf.lbRC1, mf.Img1));

  // Top level by tab order, then the licence page's own.
  std::vector<std::pair<int, std::string>> top;
  // Only top-level controls with a tab order are kept. Sorting the pairs orders them by tab order
  // first.
  for (const auto& c : mf.controls())
    if (c->parent == nullptr && c->tabOrder >= 0) top.push_back({c->tabOrder, c->name});
  std::sort(top.begin(), top.end());
  std::vector<std::string> names;
  for (auto& [order, name] : top) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Pan_1", "Pan_2", "btIns", "btann", "k00", "btCont",
                                             "btRac", "k01",   "k32",   "k33",   "k34", "k35",
                                             "k36",   "k10",   "k11",   "k37",   "k20", "k21",
                                             "k22",   "k30",   "k31",   "k50",   "k51", "k52"}));
  EXPECT_LT(mf.licenc.tabOrder, mf.rgAR.tabOrder);
  EXPECT_EQ(mf.licenc.parent, &mf.Pan_2);
}

// `ckClick` enables Installer only while some box is checked: one checked enables it, none checked
// disables it again.
TEST_F(MainWindowTest, BoxesDriveInstallerAndLicencePage) {
  Edition("T_VOLARE");
  Edition("PRIMSKET");
  Start();
  mf.k00.checked = true;
  mf.ckClick();
  EXPECT_TRUE(mf.btIns.enabled);
  mf.k00.checked = false;
  mf.ckClick();
  EXPECT_FALSE(mf.btIns.enabled);

  mf.k10.checked = true;
  mf.ckClick();
  mf.btInsClick();
  EXPECT_EQ(mf.State(), WizardState::Licence);
  EXPECT_FALSE(mf.btIns.enabled);
  EXPECT_TRUE(mf.IsAbove(mf.Pan_2, mf.Pan_1));
  // A box click re-enables "Installer"; pressing it again shows the same page.
  mf.k00.checked = true;
  mf.ckClick();
  EXPECT_TRUE(mf.btIns.enabled);
  mf.btInsClick();
  EXPECT_EQ(mf.State(), WizardState::Licence);
  EXPECT_FALSE(mf.btIns.enabled);
}

// Choosing "je refuse" asks a Yes/No question, and each answer is checked in turn.
TEST_F(MainWindowTest, RefusingAsksAndEachAnswerHasItsOutcome) {
  Start();
  mf.btInsClick();
  // Non: the choice is cleared, the page stays.
  port.boxAnswers = {kResultNo};
  mf.rgAR.itemIndex = 0;
  mf.rgARClick();
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_EQ(port.boxes[0].request.text, "Abandon de la procédure ?");
  EXPECT_EQ(port.boxes[0].request.buttons, BoxButtons::YesNo);
  EXPECT_EQ(port.boxes[0].request.caption, "Confirmation");
  EXPECT_EQ(mf.rgAR.itemIndex, -1);
  EXPECT_FALSE(mf.closeRequested);
  EXPECT_TRUE(mf.licenc.visible);
  // Closed from its title bar: "je refuse" stays.
  port.boxAnswers = {kResultCancel};
  mf.rgAR.itemIndex = 0;
  mf.rgARClick();
  EXPECT_EQ(mf.rgAR.itemIndex, 0);
  EXPECT_FALSE(mf.closeRequested);
  // Oui: the window closes.
  port.boxAnswers = {kResultYes};
  // `itemIndex` is still 0 from the Cancel case, so the same refusal is clicked again.
  mf.rgARClick();
  EXPECT_TRUE(mf.closeRequested);
  EXPECT_EQ(mf.State(), WizardState::Licence);
}

// The hook replaces the copy. `ShowRunning(3)` sets the bar's maximum to 3 and one
// `AdvanceProgress` moves it to 1.
TEST_F(MainWindowTest, AcceptingLeadsToReadyAndTheRunToDone) {
  Edition("T_VOLARE");
  Start();
  int runs = 0;
  mf.onInstallRun = [&] {
    ++runs;
    mf.ShowRunning(3);
    mf.btContClick();  // a press while the run lets input through
    mf.btannClick();   // likewise: the window must not go mid-run
    EXPECT_FALSE(mf.closeRequested);
    mf.AdvanceProgress();
    EXPECT_EQ(mf.State(), WizardState::Running);
    EXPECT_TRUE(mf.pgf.visible);
    EXPECT_EQ(mf.pgf.maximum, 3);
    EXPECT_EQ(mf.pgf.position, 1);
    mf.ShowDone(true, true);
  };
  mf.k00.checked = true;
  mf.ckClick();
  mf.btInsClick();
  mf.rgAR.itemIndex = 1;
  mf.rgARClick();
  EXPECT_EQ(mf.State(), WizardState::Ready);
  EXPECT_TRUE(mf.btCont.visible);
  EXPECT_TRUE(mf.btIns.visible);
  EXPECT_FALSE(mf.rgAR.enabled || mf.rgAR.visible);
  EXPECT_FALSE(mf.licenc.enabled || mf.licenc.visible);
  EXPECT_FALSE(mf.Pan_1.visible);
  EXPECT_EQ(mf.lbRC1.caption, kReadyText);
  EXPECT_TRUE(port.boxes.empty());

  mf.btContClick();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(mf.closeRequested);  // the "Annuler" pressed during the run
  mf.closeRequested = false;
  EXPECT_EQ(mf.State(), WizardState::Done);
  EXPECT_FALSE(mf.btCont.visible || mf.btIns.visible || mf.pgf.visible);
  EXPECT_TRUE(mf.btRac.visible);
  EXPECT_EQ(mf.btann.caption, "FERMER");
  EXPECT_EQ(mf.lbRC1.caption, kCopyDoneText);
  EXPECT_EQ(mf.lb7.caption, "Création des raccourcis");

  int shortcuts = 0;
  mf.onCreateShortcuts = [&] { ++shortcuts; };
  mf.btRacClick();
  EXPECT_EQ(shortcuts, 1);
  mf.btannClick();
  EXPECT_TRUE(mf.closeRequested);
}

TEST_F(MainWindowTest, EmptySourceKeepsContinuerAndNothingCopiedOffersNoShortcuts) {
  Start();
  // With a run of zero files, `ShowEmptySource` returns to Ready with the bar hidden.
  // `ShowDone(false, …)` then keeps that text and offers no shortcuts.
  mf.ShowRunning(0);
  mf.ShowEmptySource();
  EXPECT_EQ(mf.State(), WizardState::Ready);
  EXPECT_EQ(mf.lbRC1.caption, kEmptySourceText);
  EXPECT_FALSE(mf.pgf.visible);
  mf.ShowDone(false, true);
  EXPECT_EQ(mf.lbRC1.caption, kEmptySourceText);
  EXPECT_FALSE(mf.btRac.visible);
  EXPECT_EQ(mf.lb7.caption, "Logiciels à installer");
  // A run that fails outward leaves "Continuer" usable again.
  mf.onInstallRun = [] { throw std::runtime_error("Problème d'installation"); };
  EXPECT_THROW(mf.btContClick(), std::runtime_error);
  int runs = 0;
  mf.onInstallRun = [&] { ++runs; };
  mf.btContClick();
  EXPECT_EQ(runs, 1);
}

// Any order of clicks on either window leaves a defined state and no error.
TEST_F(MainWindowTest, RandomClicksOnBothWindowsStayDefined) {
  Edition("T_VOLARE");
  Edition("ORNA");
  Edition("MIRALD");
  Start();
  // An existing folder on C: gives the dialog a real starting folder to show.
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\ORNA"));
  TFSave fsave(mf);
  // A fixed seed makes every run replay the same clicks and answers.
  std::mt19937 random(20261208);
  const int answers[] = {kResultYes, kResultNo, kResultCancel, kResultOk};
  port.onBox = [&](const BoxRequest&) { return answers[random() % 4]; };
  // The texts cover empty, existing, relative, missing-drive, medium and not-yet-existing nested
  // names.
  const char* texts[] = {"", "C:\\MORVANTEC\\ORNA", "rel", "Q:\\x", "D:\\MORVANTEC", "C:\\a\\b"};
  mf.onInstallRun = [&] {
    mf.ShowRunning(2);
    RunGuarded(port, [&] { fsave.SetFolder("C:\\MORVANTEC\\ORNA\\"); });
    // Up to five actions are played inside the modal dialog, stopping once it asks to close. The
    // default case does nothing, so a script that ends without closing acts like the close box.
    port.onShowModal = [&](Form&) {
      for (int i = 0; i < 5 && !fsave.closeRequested; ++i) {
        fsave.edNF.text = texts[random() % 6];
        switch (random() % 4) {
          case 0:
            RunGuarded(port, [&] { fsave.btVAClick(); });
            break;
          case 1:
            RunGuarded(port, [&] { fsave.btANClick(); });
            break;
          case 2:
            RunGuarded(port, [&] { fsave.lists().OpenRow(static_cast<int>(random() % 4)); });
            break;
          default:
            break;  // the close box, when the script ends
        }
      }
    };
    port.ShowModal(fsave);
    mf.ShowDone(random() % 2 == 0, random() % 2 == 0);
  };
  // A control counts as clickable only when it is visible and enabled. Children of `Pan_2` also
  // need `Pan_2` on top, or `Pan_1` hidden.
  auto onPage = [&](const Control& c) {
    if (!c.visible || !c.enabled) return false;
    if (c.parent == &mf.Pan_2) return mf.IsAbove(mf.Pan_2, mf.Pan_1) || !mf.Pan_1.visible;
    return true;
  };
  // The medium's listing is saved here and compared at the end, to show no step wrote to it.
  const StringList mediumBefore =
      ListFolder(mf.services(), "D:\\MORVANTEC", "*.*", ListKinds::Both);
  for (int step = 0; step < 400; ++step) {
    // Cleared every step so that a close request only marks that step and the walk goes on.
    mf.closeRequested = false;
    switch (random() % 7) {
      case 0:
      case 1: {
        Control& box = mf.Box(ProductCatalogue()[random() % 18].code);
        if (!onPage(box)) break;
        box.checked = !box.checked;
        RunGuarded(port, [&] { mf.ckClick(); });
        break;
      }
      case 2:
        if (onPage(mf.btIns)) RunGuarded(port, [&] { mf.btInsClick(); });
        break;
      case 3: {
        const int item = static_cast<int>(random() % 2);
        // Only a change of selection is clicked.
        if (!onPage(mf.rgAR) || item == mf.rgAR.itemIndex) break;
        mf.rgAR.itemIndex = item;
        RunGuarded(port, [&] { mf.rgARClick(); });
        break;
      }
      case 4:
        // Continuer is stacked above Installer, so it is pressed only when Installer does not
        // cover it.
        if (onPage(mf.btCont) && !mf.IsAbove(mf.btIns, mf.btCont))
          RunGuarded(port, [&] { mf.btContClick(); });
        break;
      case 5:
        if (onPage(mf.btRac)) RunGuarded(port, [&] { mf.btRacClick(); });
        break;
      default:
        // Annuler is pressed without the page check, whatever the state.
        RunGuarded(port, [&] { mf.btannClick(); });
        break;
    }
    bool anyChecked = false;
    for (const Product& p : ProductCatalogue()) anyChecked |= mf.Box(p.code).checked;
    // After every step: Installer is enabled only if some box is checked, Continuer only shows
    // with `Pan_1` hidden, and the shortcut button never shares the screen with Continuer or
    // Installer.
    EXPECT_TRUE(!mf.btIns.enabled || anyChecked);
    EXPECT_TRUE(!mf.btCont.visible || !mf.Pan_1.visible);
    EXPECT_TRUE(!mf.btRac.visible || !(mf.btCont.visible || mf.btIns.visible));
    // The bar is visible exactly in the Running state, and the licence choice stays within -1..1.
    EXPECT_EQ(mf.pgf.visible, mf.State() == WizardState::Running);
    EXPECT_TRUE(mf.rgAR.itemIndex >= -1 && mf.rgAR.itemIndex <= 1);
  }
  // Only the general error box's known text ever appears, and the medium is untouched.
  for (const std::string& e : port.errors) EXPECT_EQ(e, "Impossible de créer le répertoire.");
  EXPECT_EQ(ListFolder(mf.services(), "D:\\MORVANTEC", "*.*", ListKinds::Both), mediumBefore);
}

}  // namespace
}  // namespace morv
