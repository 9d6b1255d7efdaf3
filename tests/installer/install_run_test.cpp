#include "installer/install_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
#include "installer/catalogue.h"
#include "installer/file_copy.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "installer/install_run_fixture.h"
#include "installer/mfp.h"
#include "installer/shortcuts.h"
#include "installer/usave.h"
#include "platform/testing/fault_platform.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/scoped.h"
#include "support/zip_builder.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// The whole run from a drive, and from a share a school copied the CD to.
class WholeRunTest : public InstallRunTest, public ::testing::WithParamInterface<bool> {
  bool OnShare() const override { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(FromADriveAndFromAShare, WholeRunTest, ::testing::Bool());

TEST_P(WholeRunTest, InstallsFlatAndTreeEditionsInCatalogueOrder) {
  EXPECT_EQ(SourceRoot, GetParam() ? "\\\\serveur\\cd\\MORVANTEC" : "D:\\MORVANTEC");
  Select({37, 20, 32, 10, 0});
  Run();

  // One dialog per edition, in catalogue order; PRIMSKET is offered ORNA's
  // folder since both ORNA base editions are on the medium.
  EXPECT_EQ(captions_,
            (std::vector<std::string>{
                "SELECTION DU REPERTOIRE : T_VOLARE", "SELECTION DU REPERTOIRE : PRIMSKET",
                "SELECTION DU REPERTOIRE : MIRALD", "SELECTION DU REPERTOIRE : ORNA",
                "SELECTION DU REPERTOIRE : ORNA Exercices"}));
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"),
            Medium("T_VOLARE/T_VOLARE.exe"));
  EXPECT_EQ(Exists("C:\\MORVANTEC\\T_VOLARE\\Thumbs.db"), !marksKept_);
  // PRIMSKET and ORNA share a folder; the shared files come with ORNA.
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\ORNA\\PRIMSKET.exe"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\ORNA\\README"));
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\ORNA\\gabarits.dat"),
            Medium("ORNA communs/gabarits.dat"));
  // The CD's read-only mark does not come along.
  EXPECT_EQ(Attributes("C:\\MORVANTEC\\ORNA\\ORNA.exe") & (kAttrReadOnly | kAttrHidden), 0u);

  // MIRALD: its tree lands flat, the archive is expanded with its folders and
  // then deleted; the hidden folder stays on the CD.
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\MIRALD\\modèle.txt"),
            Medium("MIRALD/a/a1/modèle.txt"));
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\MIRALD\\notes.txt"),
            Medium("MIRALD/b/sous/notes.txt"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\aide\\images\\logo.dat"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\modèles\\pièce.dat"));
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\MIRALD\\ezx1.zip"));
  EXPECT_EQ(Exists("C:\\MORVANTEC\\MIRALD\\secret.txt"), !marksKept_);
  // ORNA Exercices holds files only in sub-folders; they count and install.
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\ORNA Exercices\\fig1.dat"));

  EXPECT_EQ(mf_.State(), WizardState::Done);
  EXPECT_EQ(mf_.lbRC1.caption, kCopyDoneText);
  EXPECT_TRUE(mf_.btRac.visible);
  EXPECT_FALSE(mf_.btCont.visible);
  EXPECT_EQ(mf_.pgf.maximum, int(mf_.CountList.size()));
  EXPECT_EQ(mf_.pgf.position, mf_.pgf.maximum);
  EXPECT_TRUE(mf_.lb6.caption.empty());
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);
  EXPECT_TRUE(port_.boxes.empty()) << port_.boxes[0].request.text;
  EXPECT_TRUE(mf_.run.problems.empty());
  EXPECT_EQ(InstalledDir(0), "C:\\MORVANTEC\\T_VOLARE\\");
  EXPECT_EQ(InstalledDir(10), "C:\\MORVANTEC\\ORNA\\");
  EXPECT_TRUE(mf_.run.installed.count(20));

  // Shortcuts: the checked editions whose program is installed, then the
  // closing message and the end of the window.
  mf_.Box(1).checked = true;  // checked only now: never installed
  mf_.btRacClick();
  std::string desktop;
  ASSERT_TRUE(sys_.DesktopFolder(&desktop).ok());
  for (const char* name : {"T_VOLARE", "PRIMSKET", "MIRALD", "ORNA"}) {
    EXPECT_TRUE(Exists(desktop + "\\" + name + ".LNK")) << name;
#ifndef _WIN32
    // A Linux desktop starts it through a launcher beside the link.
    EXPECT_TRUE(Exists(desktop + "\\" + name + ".desktop")) << name;
#endif
  }
  EXPECT_FALSE(Exists(desktop + "\\T_VOLARE Demo.LNK"));
  EXPECT_FALSE(Exists(desktop + "\\ORNA Exercices.LNK"));
  ASSERT_EQ(port_.boxes.size(), 1u);
  EXPECT_EQ(port_.boxes[0].request.text, kFinishedText);
  EXPECT_EQ(port_.boxes[0].request.caption, "Information");
  EXPECT_TRUE(mf_.closeRequested);
}

// Only the extraction library finds its platform as the process's: the
// window, its dialog, the copies and the shortcuts use the one they were
// handed, so a run without archives needs none.
TEST_F(InstallRunTest, NothingButTheLibraryLooksForTheProcessPlatform) {
  ScopedSys none(nullptr);
  Select({0, 32});
  Run();
  EXPECT_EQ(mf_.State(), WizardState::Done);
  EXPECT_TRUE(port_.boxes.empty()) << port_.boxes[0].request.text;
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\ORNA\\ORNA.exe"), Medium("ORNA/ORNA.exe"));
  mf_.btRacClick();
  std::string desktop;
  ASSERT_TRUE(sys_.DesktopFolder(&desktop).ok());
  EXPECT_TRUE(Exists(desktop + "\\T_VOLARE.LNK"));
  EXPECT_TRUE(Exists(desktop + "\\ORNA.LNK"));
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{kFinishedText});
}

TEST_F(InstallRunTest, CancelledDialogsAndEmptySources) {
  // Nothing to copy: no dialog, the empty-source text, "Continuer" stays.
  Select({11});
  Run();
  EXPECT_TRUE(captions_.empty());
  EXPECT_EQ(mf_.lbRC1.caption, kEmptySourceText);
  EXPECT_TRUE(mf_.btCont.visible);

  // Every dialog cancelled: a flat edition silently, a tree edition with
  // "Installation interrompue. ", the cursor back to normal; no shortcuts.
  port_.onShowModal = [this](Form&) { fsave_->btANClick(); };
  mf_.Box(0).checked = true;
  mf_.Box(20).checked = true;
  Run();
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{kInterruptedText});
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\T_VOLARE"));  // the default folder was made first
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"));
  EXPECT_EQ(mf_.lbRC1.caption, kEmptySourceText);
  EXPECT_FALSE(mf_.btRac.visible);
  EXPECT_FALSE(mf_.run.installed.count(0));
}

TEST_F(InstallRunTest, FailedCopiesAreReportedAndNeverReplaceAGoodFile) {
  drives_.WriteFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe", "bonne version");
  FaultPlatform faults(&drives_.platform());
  {
    ScopedSwitch use(sys_, faults);
    faults.failCopyAt = 2;  // T_VOLARE.exe, after Lisezmoi.txt in listing order
    Select({0});
    Run();
  }

  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"), "bonne version");
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\T_VOLARE\\Lisezmoi.txt"));
  EXPECT_EQ(mf_.lbRC1.caption, kPartialCopyText);
  ASSERT_EQ(mf_.run.problems.size(), 1u);
  EXPECT_NE(mf_.run.problems[0].find("T_VOLARE.exe"), std::string::npos);
  ASSERT_EQ(port_.boxes.size(), 1u);
  EXPECT_NE(port_.boxes[0].request.text.find(
                "T_VOLARE.exe : Erreur E/S 112 : espace insuffisant sur le disque"),
            std::string::npos)
      << port_.boxes[0].request.text;
  // Every code comes with its reason in words.
  for (const auto& [code, reason] : {std::pair<uint32_t, std::string>{5, "accès refusé"},
                                     {19, "le disque est protégé en écriture"}}) {
    FaultPlatform again(&drives_.platform());
    again.failCopyAt = 2;
    again.failCopyCode = code;
    {
      ScopedSwitch use(sys_, again);
      port_.boxes.clear();
      mf_.btCont.visible = true;
      Run();
    }
    ASSERT_EQ(mf_.run.problems.size(), 1u);
    EXPECT_EQ(mf_.run.problems[0], "D:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe : Erreur E/S " +
                                       std::to_string(code) + " : " + reason);
  }
  // No temporary file is left behind.
  std::vector<DirEntry> entries;
  ASSERT_TRUE(sys_.ListDirectory("C:\\MORVANTEC\\T_VOLARE", "*.tmp", &entries).ok());
  EXPECT_TRUE(entries.empty());
}

// A CD spinning up in D:: every listing there takes 40 ms of the platform's
// clock, which stands still otherwise. While watching, it notes at each of
// them how long the window has gone without its paint let through, and
// whether the hour-glass shows.
class SlowListings : public PlatformWrapper {
 public:
  SlowListings(Platform* target, ScriptedPort& port) : PlatformWrapper(target), port_(port) {}
  uint64_t TickCount() override { return clock_; }
  Status ListDirectory(const std::string& f, const std::string& m,
                       std::vector<DirEntry>* e) override {
    if (f.starts_with("D:")) {
      if (watching) {
        ++listings;
        if (port_.GetCursor() != Cursor::HourGlass) ++listingsWithoutHourGlass;
      }
      Look();
      clock_ += 40;
      Look();
    }
    return PlatformWrapper::ListDirectory(f, m, e);
  }

  bool watching = true;
  int listings = 0;
  int listingsWithoutHourGlass = 0;
  uint64_t longestUnpainted = 0;

 private:
  void Look() {
    if (!watching) return;
    if (port_.processNonInputCalls != painted_) {
      painted_ = port_.processNonInputCalls;
      lastPaint_ = clock_;
    }
    longestUnpainted = std::max(longestUnpainted, clock_ - lastPaint_);
  }

  ScriptedPort& port_;
  uint64_t clock_ = 0;
  uint64_t lastPaint_ = 0;
  int painted_ = 0;
};

TEST_F(InstallRunTest, ASlowMediumIsWalkedUnderTheHourGlassWithTheWindowPainted) {
  // MIRALD with 40 more folders, two deep.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j)
      drives_.WriteFile("D:\\MORVANTEC\\MIRALD\\classe" + std::to_string(i) + "\\niveau" +
                            std::to_string(j) + "\\fiche" + std::to_string(i * 10 + j) + ".txt",
                        "fiche");
  Select({20});
  SlowListings slow(&drives_.platform(), port_);
  // Watched from the count to the dialog, that is both walks of the tree.
  port_.onShowModal = [&](Form&) {
    slow.watching = false;
    fsave_->btVAClick();
  };
  {
    ScopedSwitch use(sys_, slow);
    Run();
  }
  EXPECT_GE(slow.listings, 2 * 40);
  EXPECT_LE(slow.longestUnpainted, 100u);
  EXPECT_EQ(slow.listingsWithoutHourGlass, 0);
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\MIRALD\\fiche73.txt"), "fiche");
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);
}

TEST_F(InstallRunTest, ArchivesThatDoNotExpandWholeAreKeptWithOneMessage) {
  // A broken archive beside the good one, and the library missing for a
  // second run.
  drives_.WriteFile("D:\\MORVANTEC\\MIRALD\\ezx2.zip", "PK\x05\x06 ceci n'est pas une archive");
  // The boxes come while the archives expand under the busy cursor: the
  // arrow shows while they wait.
  std::vector<Cursor> cursors;
  port_.onBox = [&](const BoxRequest& request) {
    cursors.push_back(port_.GetCursor());
    return DefaultButton(request.buttons);
  };
  Select({20});
  Run();
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(cursors, std::vector<Cursor>(cursors.size(), Cursor::Default));
  EXPECT_GE(port_.busyCursorCalls, 2 + int(cursors.size()));
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\MIRALD\\ezx1.zip"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\ezx2.zip"));
  const auto texts = port_.BoxTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find("ezx2.zip"), std::string::npos) << texts.back();

  port_.boxes.clear();
  drives_.WriteFile("D:\\MORVANTEC\\MIRALD\\ezx2.zip", Medium("MIRALD/data/ezx1.zip"));
  FaultPlatform faults(&drives_.platform());
  faults.failModule = "XTRDLL.DLL";
  {
    ScopedSwitch use(sys_, faults);
    mf_.btCont.visible = true;  // a second run, as if started anew
    Run();
  }
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\ezx1.zip"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\ezx2.zip"));
  // The library's own five messages once per archive, then ours.
  int ours = 0;
  for (const auto& text : port_.BoxTexts())
    if (text.find("XTRDLL.DLL") != std::string::npos) ++ours;
  EXPECT_EQ(ours, 2);
  EXPECT_LE(port_.boxes.size(), 2u * 6u + 1u);
}

// A folder of the user's own, chosen for a tree edition: its archives are
// not this run's, so they are neither expanded over the user's files nor
// deleted.
TEST_F(InstallRunTest, OnlyThisRunsArchivesAreExpanded) {
  drives_.WriteFile("C:\\MORVANTEC\\MIRALD\\lettre.txt", "ma lettre");
  const std::string folder = drives_.Host("C:\\MORVANTEC\\MIRALD");
  // lettre.txt, "autre chose".
  fs::copy_file(Fixture("installer/EZX7.ZIP"), HostPath(folder) / "EZX7.ZIP");
  Select({20});
  Run();
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\MIRALD\\lettre.txt"), "ma lettre");
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\EZX7.ZIP"));
  // The medium's archive is expanded and deleted as ever.
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\aide\\images\\logo.dat"));
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\MIRALD\\ezx1.zip"));
  EXPECT_TRUE(port_.boxes.empty());
}

TEST_F(InstallRunTest, ShortcutsPointOnlyAtInstalledProgramsWithAbsoluteTargets) {
  // ORNA in a folder typed as a relative name; T_VOLARE Demo cancelled.
  ASSERT_TRUE(CreateFolderPath(sys_, "C:\\Logiciels"));
  port_.onShowModal = [this](Form&) {
    if (fsave_->caption.find("Demo") != std::string::npos) return fsave_->btANClick();
    if (fsave_->caption.find("ORNA") != std::string::npos) {
      fsave_->SetFolder("C:\\");
      fsave_->edNF.text = "Logiciels";
    }
    fsave_->btVAClick();
  };
  Select({1, 32});
  Run();
  EXPECT_EQ(InstalledDir(32), "C:\\Logiciels\\");
  EXPECT_FALSE(mf_.run.installed.count(1));
  port_.boxes.clear();
  mf_.btRacClick();
  std::string desktop;
  ASSERT_TRUE(sys_.DesktopFolder(&desktop).ok());
  EXPECT_FALSE(Exists(desktop + "\\T_VOLARE Demo.LNK"));
  const std::string link = drives_.ReadFile(desktop + "\\ORNA.LNK");
  EXPECT_NE(link.find("C:\\Logiciels\\ORNA.exe"), std::string::npos);
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{kFinishedText});
}

TEST_F(InstallRunTest, AShortcutThatCannotBeWrittenIsReportedFirst) {
  Select({0});
  Run();
  std::string desktop;
  ASSERT_TRUE(sys_.DesktopFolder(&desktop).ok());
  // A folder where the link should go: the link cannot replace it.
  ASSERT_TRUE(CreateFolderPath(sys_, desktop + "\\T_VOLARE.LNK"));
  port_.boxes.clear();
  mf_.btRacClick();
  const auto texts = port_.BoxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("T_VOLARE"), std::string::npos);
  EXPECT_EQ(texts[1], kFinishedText);
}

TEST_F(InstallRunTest, BadMediaAndDestinationsEndInMessagesAndLoseNothing) {
  // A folder where a program should go, and a good file from an earlier run.
  ASSERT_TRUE(CreateFolderPath(sys_, "C:\\MORVANTEC\\ORNA\\ORNA.exe"));
  drives_.WriteFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe", "bonne version");
  // The disk fills up during T_VOLARE; an archive climbs out of its folder.
  // ../../evade.txt, ok.txt
  fs::copy_file(Fixture("installer/ezx9.zip"),
                HostPath(medium_) / "MORVANTEC" / "MIRALD" / "ezx9.zip");
  FaultPlatform faults(&drives_.platform());
  {
    ScopedSwitch use(sys_, faults);
    // Full once T_VOLARE's room was checked, by something else meanwhile.
    faults.failCopyAt = 2;  // T_VOLARE.exe
    Select({0, 20, 32});
    Run();
  }

  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"), "bonne version");
  EXPECT_TRUE(FolderExists(sys_, "C:\\MORVANTEC\\ORNA\\ORNA.exe"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\ORNA\\orna.cfg"));  // the run went on
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\ok.txt"));

  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\ezx9.zip"));  // kept: one entry refused
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\evade.txt"));
  EXPECT_FALSE(Exists("C:\\evade.txt"));
  EXPECT_EQ(mf_.lbRC1.caption, kPartialCopyText);
  std::string problems;
  for (const auto& p : mf_.run.problems) problems += p + "\n";
  EXPECT_NE(problems.find("T_VOLARE.exe"), std::string::npos) << problems;
  EXPECT_NE(problems.find("ORNA.exe"), std::string::npos) << problems;
  bool archiveTold = false;
  for (const auto& text : port_.BoxTexts())
    archiveTold |= text.find("ezx9.zip") != std::string::npos;
  EXPECT_TRUE(archiveTold);

  // The medium taken out after counting (a flat edition's listing, then a
  // tree edition's) and during a copy: the first thing that could not be
  // read is told, and nothing installed is lost.
  const std::pair<int, const char*> points[] = {{25, "D:\\MORVANTEC\\T_VOLARE :"},
                                                {42, "D:\\MORVANTEC\\MIRALD :"},
                                                {80, "D:\\MORVANTEC\\MIRALD\\a\\"}};
  // Each time, the user is asked, and says Ignorer.
  port_.onBox = [](const BoxRequest& r) {
    return r.buttons == BoxButtons::AbortRetryIgnore ? kResultIgnore : DefaultButton(r);
  };
  for (const auto& [after, first] : points) {
    FaultPlatform gone(&drives_.platform());
    gone.vanishDrive = 'D';
    gone.vanishAfter = after;
    {
      ScopedSwitch use(sys_, gone);
      port_.boxes.clear();
      captions_.clear();
      port_.onShowModal = [this](Form&) {
        captions_.push_back(fsave_->caption);
        fsave_->btVAClick();
      };
      mf_.btCont.visible = true;
      Run();
    }
    EXPECT_TRUE(gone.vanished());
    EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\ORNA\\orna.cfg"), Medium("ORNA/orna.cfg"));
    ASSERT_FALSE(mf_.run.problems.empty()) << after;
    EXPECT_EQ(mf_.run.problems[0].rfind(first, 0), 0u) << mf_.run.problems[0];
    EXPECT_NE(mf_.run.problems[0].find("Erreur E/S 21"), std::string::npos) << mf_.run.problems[0];
    EXPECT_EQ(port_.GetCursor(), Cursor::Default);
    ASSERT_FALSE(port_.boxes.empty());
    EXPECT_EQ(port_.boxes[0].request.buttons, BoxButtons::AbortRetryIgnore);
    // An edition whose listing was ignored is left out, dialog and all.
    if (after == 42) {
      EXPECT_EQ(std::count(captions_.begin(), captions_.end(), "SELECTION DU REPERTOIRE : MIRALD"),
                0);
    }
  }
}

// Before the first file, the edition is measured against the free space:
// its files in whole clusters, less those they replace, with what its
// archives expand to. Too little asks; Réessayer measures again, Annuler
// opens the dialog again, whose own Annuler leaves the edition out.
TEST_F(InstallRunTest, TheSpaceIsCheckedBeforeCopying) {
  uint64_t cluster = 0;
  ASSERT_TRUE(sys_.GetClusterSize("C:\\", &cluster).ok());
  FaultPlatform faults(&drives_.platform());
  ScopedSwitch use(sys_, faults);
  // T_VOLARE's three files (103 bytes) take three clusters; one short.
  faults.diskSpace = static_cast<int64_t>(3 * cluster - 1);
  port_.onBox = [&](const BoxRequest& r) {
    faults.diskSpace = static_cast<int64_t>(3 * cluster);  // room made meanwhile
    return r.buttons == BoxButtons::RetryCancel ? kResultRetry : DefaultButton(r);
  };
  Select({0});
  Run();
  ASSERT_FALSE(port_.boxes.empty());
  EXPECT_EQ(port_.boxes[0].request.text,
            "Espace insuffisant sur le lecteur C: : « T_VOLARE » demande 1 Mo, il reste 0 Mo. "
            "Libérez de la place puis cliquez sur Réessayer, ou cliquez sur Annuler pour choisir "
            "un autre dossier.");
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"),
            Medium("T_VOLARE/T_VOLARE.exe"));

  // A file it replaces gives its clusters back: one cluster is enough now.
  drives_.WriteFile("C:\\MORVANTEC\\T_VOLARE\\Lisezmoi.txt", std::string(cluster + 1, 'x'));
  faults.diskSpace = static_cast<int64_t>(cluster);
  port_.boxes.clear();
  mf_.btCont.visible = true;
  Run();
  EXPECT_TRUE(port_.boxes.empty() || port_.boxes[0].request.buttons != BoxButtons::RetryCancel);

  // A 3 Mo archive in MIRALD expands to 3 Mo more beside it: 6 Mo free is
  // too little for both. Annuler, then the dialog's Annuler: left out.
  const std::string big(3 << 20, '\0');
  WriteHostFile(HostPath(medium_) / "MORVANTEC" / "MIRALD" / "data" / "ezx2.zip",
                testing::BuildZip({testing::Item("grand.dat", big)}).bytes);
  faults.diskSpace = 6 << 20;
  port_.boxes.clear();
  TakeFolderThenCancel();
  mf_.Box(0).checked = false;
  mf_.Box(20).checked = true;
  mf_.btCont.visible = true;
  Run();
  ASSERT_FALSE(port_.boxes.empty());
  EXPECT_EQ(port_.boxes[0].request.text.rfind(
                "Espace insuffisant sur le lecteur C: : « MIRALD » demande 7 Mo, il reste 6 Mo", 0),
            0u)
      << port_.boxes[0].request.text;
  EXPECT_EQ(dialogs_, 2);
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\MIRALD\\grand.dat"));
}

// A disc that cannot be read asks, as every installer does: Réessayer
// (the default) reads again, here with success; while it fails the box
// comes back; Abandonner stops the run with its summary, keeping what was
// installed.
TEST_F(InstallRunTest, AnUnreadableDiscAsksToRetryIgnoreOrAbandon) {
  FaultPlatform scratched(&drives_.platform());
  {
    ScopedSwitch use(sys_, scratched);
    scratched.failCopyAt = 2;  // T_VOLARE.exe
    scratched.failCopyCode = kErrorCrc;
    Select({0});
    Run();
  }
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"),
            Medium("T_VOLARE/T_VOLARE.exe"));
  EXPECT_TRUE(mf_.run.problems.empty());
  ASSERT_FALSE(port_.boxes.empty());
  const BoxRequest& asked = port_.boxes[0].request;
  EXPECT_EQ(asked.text,
            "Impossible de lire « MORVANTEC\\T_VOLARE\\T_VOLARE.exe » sur le disque du lecteur "
            "D: (erreur de données, le disque est peut-être sale ou rayé). Vérifiez que le "
            "disque est dans le lecteur et qu'il est propre, puis cliquez sur Réessayer.");
  EXPECT_EQ(asked.buttons, BoxButtons::AbortRetryIgnore);
  EXPECT_EQ(port_.boxes[0].result, kResultRetry);

  // Taken out during the next run's copies: asked again, then abandoned.
  FaultPlatform gone(&drives_.platform());
  gone.vanishDrive = 'D';
  gone.vanishAfter = 80;
  port_.boxes.clear();
  port_.boxAnswers = {kResultRetry, kResultAbort};
  {
    ScopedSwitch use(sys_, gone);
    for (int code : {20, 32}) mf_.Box(code).checked = true;  // gone in MIRALD's copies
    mf_.btCont.visible = true;
    Run();
  }
  EXPECT_TRUE(gone.vanished());
  ASSERT_GE(port_.boxes.size(), 3u);
  EXPECT_EQ(port_.boxes[1].request.text, port_.boxes[0].request.text);
  EXPECT_TRUE(mf_.run.stopRequested);
  EXPECT_EQ(port_.boxes[2].request.caption, "Information");  // the summary
  EXPECT_NE(port_.boxes[2].request.text.find(kStoppedText), std::string::npos);
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"),
            Medium("T_VOLARE/T_VOLARE.exe"));
}

TEST_F(InstallRunTest, AnnulerDuringAnExtractionStopsTheRunAtOnce) {
  // A second archive whose large middle entry is under way when "Annuler"
  // comes; ORNA, after MIRALD, must not start.
  // avant.txt, gros/gros.bin (8 MB), apres.txt, deflated.
  fs::copy_file(Fixture("installer/ezx2.zip"),
                HostPath(medium_) / "MORVANTEC" / "MIRALD" / "ezx2.zip");
  int presses = 0;
  port_.onProcessMessages = [&] {
    // Inside an extraction callback, with the entry half written (under
    // its own name or a passing one).
    std::vector<DirEntry> partial;
    if (sys_.ListDirectory("C:\\MORVANTEC\\MIRALD\\gros", "*", &partial).ok() &&
        partial.size() > 2 && presses++ == 0)
      mf_.btannClick();
  };
  Select({20, 32});
  Run();

  EXPECT_EQ(presses, 2);  // the entry went on to its next callback, no further
  EXPECT_EQ(captions_, std::vector<std::string>{"SELECTION DU REPERTOIRE : MIRALD"});
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\aide\\images\\logo.dat"));  // ezx1.zip, whole
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\MIRALD\\ezx1.zip"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\avant.txt"));
  // Nothing half written.
  EXPECT_EQ(ListFolder(mf_.services(), "C:\\MORVANTEC\\MIRALD\\gros", "*.*", ListKinds::Files),
            StringList{});
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\MIRALD\\apres.txt"));
  EXPECT_TRUE(Exists("C:\\MORVANTEC\\MIRALD\\ezx2.zip"));  // kept: not all of it came out
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\ORNA"));
  ASSERT_EQ(port_.boxes.size(), 1u);
  EXPECT_EQ(port_.boxes[0].request.text,
            std::string(kStoppedText) +
                "\r\n\r\nLogiciels installés : aucun.\r\nInstallé en partie : MIRALD (dans "
                "C:\\MORVANTEC\\MIRALD\\).\r\nLogiciels non installés : ORNA.");
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);
  EXPECT_TRUE(mf_.closeRequested);
}

TEST_F(InstallRunTest, TheCloseBoxBetweenTwoFilesStopsAfterTheFirst) {
  port_.onProcessMessages = [&] {
    if (Exists("C:\\MORVANTEC\\PRIMSKET\\PRIMSKET.exe")) mf_.FormCloseBox();
  };
  Select({0, 10, 11, 32});
  // T_VOLARE whole, PRIMSKET (in its own folder: no ORNA base) cut after its first file.
  SuiteMarker = 10;
  Run();
  EXPECT_EQ(captions_, (std::vector<std::string>{"SELECTION DU REPERTOIRE : T_VOLARE",
                                                 "SELECTION DU REPERTOIRE : PRIMSKET"}));
  EXPECT_EQ(ListFolder(mf_.services(), "C:\\MORVANTEC\\PRIMSKET", "*.*", ListKinds::Files),
            StringList{"PRIMSKET.exe"});
  EXPECT_EQ(drives_.ReadFile("C:\\MORVANTEC\\PRIMSKET\\PRIMSKET.exe"),
            Medium("PRIMSKET/PRIMSKET.exe"));
  ASSERT_EQ(port_.boxes.size(), 1u);
  EXPECT_EQ(port_.boxes[0].request.text,
            std::string(kStoppedText) +
                "\r\n\r\nLogiciels installés : T_VOLARE.\r\nInstallé en partie : PRIMSKET "
                "(dans C:\\MORVANTEC\\PRIMSKET\\).\r\nLogiciels non installés : PRIMSKET Demo, "
                "ORNA.");
  EXPECT_TRUE(mf_.closeRequested);
}

TEST_F(InstallRunTest, FoldersThatCannotBeMadeAreListedAndNothingIsBlamedOnTheSources) {
  // A file where MIRALD's folder would go; ORNA Exercices sent to the root of
  // a drive that does not exist, the question closed from its title bar.
  drives_.WriteFile("C:\\MORVANTEC\\MIRALD", "un fichier");
  port_.onShowModal = [this](Form&) {
    captions_.push_back(fsave_->caption);
    fsave_->edNF.text = "Q:\\";
    port_.boxAnswers = {kResultCancel};
    fsave_->btVAClick();
  };
  Select({20, 37});
  Run();
  EXPECT_EQ(captions_, std::vector<std::string>{"SELECTION DU REPERTOIRE : ORNA Exercices"});
  EXPECT_EQ(mf_.run.problems,
            (StringList{"MIRALD : le dossier C:\\MORVANTEC\\MIRALD\\ n'a pas pu être créé",
                        "ORNA Exercices : le dossier Q:\\ n'a pas pu être créé"}));
  EXPECT_EQ(mf_.lbRC1.caption, kNothingCopiedText);
}

TEST_F(InstallRunTest, AMissingProgramIsToldBeforeTheEnd) {
  // PRIMSKET Demo installs, but without its program.
  drives_.WriteFile("D:\\MORVANTEC\\PRIMSKET Demo\\lisez.txt", "x");
  Select({0, 11});
  Run();
  port_.boxes.clear();
  mf_.btRacClick();
  ASSERT_EQ(port_.BoxTexts(),
            (std::vector<std::string>{
                "Les raccourcis suivants n'ont pas pu être créés sur le bureau :\r\n\r\nPRIMSKET "
                "Demo : programme C:\\MORVANTEC\\PRIMSKET Demo\\PRIMSKET_Demo.exe introuvable",
                kFinishedText}));
}

TEST_F(InstallRunTest, ContinuerWithoutTheDialogSaysSo) {
  fsave_.reset();
  mf_.FSave = nullptr;
  Select({0});
  Run();
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{kNoDialogText});
  EXPECT_FALSE(Exists("C:\\MORVANTEC\\T_VOLARE"));
  EXPECT_EQ(mf_.State(), WizardState::Ready);
}

// A platform whose desktop cannot be located.
class NoDesktop : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  Status DesktopFolder(std::string*) override { return Status::Error(kErrorPathNotFound); }
};

TEST_F(InstallRunTest, ADesktopThatCannotBeLocatedIsReported) {
  Select({0});
  Run();
  NoDesktop noDesktop(&drives_.platform());
  {
    ScopedSwitch use(sys_, noDesktop);
    mf_.btRacClick();
  }
  const auto texts = port_.BoxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("bureau"), std::string::npos);
  EXPECT_EQ(texts[1], kFinishedText);
  EXPECT_TRUE(mf_.closeRequested);
}

// A folder typed in the dialog on a share, or longer than the system's plain
// paths (0: the share, else its length): made, copied into, archives
// expanded there as on a drive.
class DestinationTest : public InstallRunTest, public ::testing::WithParamInterface<size_t> {};
INSTANTIATE_TEST_SUITE_P(OnAShareAndLong, DestinationTest, ::testing::Values(0, 250, 300));

TEST_P(DestinationTest, AnEditionIsInstalledThereArchivesIncluded) {
  std::string folder = "\\\\serveur\\logiciels\\MIRALD";
  if (GetParam() == 0) {
    drives_.MapShare("serveur", "logiciels");
  } else {
    for (folder = "C:\\Jeux"; folder.size() + 1 < GetParam();)
      folder.append("\\").append(std::min<size_t>(60, GetParam() - folder.size() - 1), 'd');
  }
  port_.onShowModal = [&](Form&) {
    fsave_->edNF.text = folder;
    port_.boxAnswers = {kResultYes};
    fsave_->btVAClick();
  };
  Select({20});
  Run();
  EXPECT_EQ(drives_.ReadFile(folder + "\\notes.txt"), Medium("MIRALD/b/sous/notes.txt"));
  EXPECT_TRUE(Exists(folder + "\\aide\\images\\logo.dat"));
  EXPECT_FALSE(Exists(folder + "\\ezx1.zip"));
  EXPECT_TRUE(mf_.run.problems.empty()) << mf_.run.problems[0];
  EXPECT_EQ(InstalledDir(20), folder + "\\");
}

// A desktop redirected to the network, as companies and schools do.
class DesktopOnAShare : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  Status DesktopFolder(std::string* path) override {
    *path = "\\\\serveur\\profils\\moi\\Bureau";
    return Status::Ok();
  }
};

TEST_F(InstallRunTest, ShortcutsAreSavedOnADesktopOnTheNetwork) {
  drives_.MapShare("serveur", "profils");
  ASSERT_TRUE(CreateFolderPath(sys_, "\\\\serveur\\profils\\moi\\Bureau"));
  Select({0});
  Run();
  DesktopOnAShare redirected(&drives_.platform());
  {
    ScopedSwitch use(sys_, redirected);
    mf_.btRacClick();
  }
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{kFinishedText});
  const std::string link = drives_.ReadFile("\\\\serveur\\profils\\moi\\Bureau\\T_VOLARE.LNK");
  EXPECT_NE(link.find("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"), std::string::npos);
}

TEST_F(InstallRunTest, CopyOneFileLeavesASourceCopiedOntoItselfIntact) {
  const std::string before = drives_.ReadFile("D:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe");
  EXPECT_TRUE(CopyOneFile(mf_.services(), "t_volare.EXE", "D:\\MORVANTEC\\T_VOLARE",
                          "d:\\morvantec\\t_volare\\")
                  .ok());
  EXPECT_EQ(drives_.ReadFile("D:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"), before);
}

}  // namespace
}  // namespace morv
