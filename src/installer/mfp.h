// The main window MF: editions to pick, the licence page, the message area
// and the action buttons, as form logic without a toolkit.
// Unit, class and control names are those of the original design (MF,
// TMF), so that both read side by side. Control prefixes: k check box of a
// catalogue code (k00 …), lb label, bt button, rg radio group, Pan panel,
// Img picture, bv bevel, pgf progress bar; licenc the licence text.
#pragma once

#include <functional>
#include <string>

#include "forms/form.h"
#include "installer/globals.h"
#include "installer/run_state.h"
#include "installer/services.h"

namespace morv {

class TFSave;

enum class WizardState { Selecting, Licence, Ready, Running, Done };

class TMF : public Form {
 public:
  // The window, its dialog and the procedures it runs use sys and ui.
  TMF(Platform& sys, UiPort& ui);
  const Services& services() const { return services_; }

  // Handlers of the window's event table.
  void FormCreate();
  void ckClick();
  void btInsClick();
  void rgARClick();
  void btContClick();
  void btRacClick();
  void btannClick();
  // The window's close box: the same as "Annuler".
  void FormCloseBox();

  void UpdateInstallButton();
  // The check box of a catalogue code (k00 …).
  Control& Box(int code);

  // The installation run behind "Continuer" and the shortcut step behind
  // "Créer raccourcis"; a test may put a hook in the place of either.
  void InstallRun();
  void CreateShortcuts();
  std::function<void()> onInstallRun;
  std::function<void()> onCreateShortcuts;

  // Moves of the run between its states.
  void ShowRunning(int maximum);  // progress bar shown, 0 of maximum
  void AdvanceProgress();         // one more file
  void ShowEmptySource();         // back to Ready with the empty-source text
  void ShowDone(bool anyFileCopied, bool shortcutsOffered);
  WizardState State() const { return state_; }

  // Private state of the window that the run and the dialog share.
  std::string DestDir;
  StringList DirList;
  StringList CopyList;
  StringList CountList;
  TFSave* FSave = nullptr;  // the destination dialog, set when it is created
  // The bookkeeping of the last run, which the shortcut step reads.
  RunState run;

  // Controls, in creation (stacking) order: lb6 lies under Pan_2, and inside
  // Pan_2 the title labels lie under Img1.
  Control& lb6 = Add("lb6", ControlKind::Label, nullptr, 24, 252, 440, 16);
  Control& Pan_2 = Add("Pan_2", ControlKind::Panel, nullptr, 0, 0, 470, 378);
  Control& lb3 = Add("lb3", ControlKind::Label, &Pan_2, 56, 26, 267, 17);
  Control& lb2 = Add("lb2", ControlKind::Label, &Pan_2, 58, 42, 267, 17);
  Control& Img1 = Add("Img1", ControlKind::Image, &Pan_2, 0, 0, 470, 378);
  Control& licenc = Add("licenc", ControlKind::Memo, &Pan_2, 35, 72, 400, 225);
  Control& rgAR = Add("rgAR", ControlKind::RadioGroup, &Pan_2, 258, 290, 185, 33);
  Control& lbRC1 = Add("lbRC1", ControlKind::Label, &Pan_2, 180, 200, 240, 120);
  Control& pgf = Add("pgf", ControlKind::ProgressBar, &Pan_2, 14, 24, 10, 337);
  Control& Pan_1 = Add("Pan_1", ControlKind::Panel, nullptr, 0, 0, 470, 378);
  Control& Img2 = Add("Img2", ControlKind::Image, &Pan_1, 0, 0, 470, 378);
  Control& lb7 = Add("lb7", ControlKind::Label, nullptr, 536, 10, 185, 17);
  Control& lb1 = Add("lb1", ControlKind::Label, nullptr, 480, 40, 140, 17);
  Control& lb5 = Add("lb5", ControlKind::Label, nullptr, 640, 39, 140, 17);
  Control& k00 = Add("k00", ControlKind::CheckBox, nullptr, 498, 60, 110, 17);
  Control& k01 = Add("k01", ControlKind::CheckBox, nullptr, 498, 80, 110, 17);
  Control& k10 = Add("k10", ControlKind::CheckBox, nullptr, 653, 60, 110, 17);
  Control& k11 = Add("k11", ControlKind::CheckBox, nullptr, 653, 80, 110, 17);
  Control& lb8 = Add("lb8", ControlKind::Label, nullptr, 480, 110, 300, 17);
  Control& k20 = Add("k20", ControlKind::CheckBox, nullptr, 498, 130, 110, 17);
  Control& k21 = Add("k21", ControlKind::CheckBox, nullptr, 498, 150, 110, 17);
  Control& k22 = Add("k22", ControlKind::CheckBox, nullptr, 653, 130, 110, 17);
  Control& lb4 = Add("lb4", ControlKind::Label, nullptr, 480, 180, 300, 17);
  Control& k30 = Add("k30", ControlKind::CheckBox, nullptr, 498, 200, 110, 17);
  Control& k31 = Add("k31", ControlKind::CheckBox, nullptr, 498, 220, 110, 17);
  Control& k50 = Add("k50", ControlKind::CheckBox, nullptr, 498, 240, 110, 17);
  Control& k52 = Add("k52", ControlKind::CheckBox, nullptr, 498, 260, 110, 17);
  Control& k51 = Add("k51", ControlKind::CheckBox, nullptr, 498, 280, 110, 17);
  Control& k32 = Add("k32", ControlKind::CheckBox, nullptr, 653, 200, 110, 17);
  Control& k33 = Add("k33", ControlKind::CheckBox, nullptr, 653, 220, 110, 17);
  Control& k34 = Add("k34", ControlKind::CheckBox, nullptr, 653, 240, 110, 17);
  Control& k35 = Add("k35", ControlKind::CheckBox, nullptr, 653, 260, 110, 17);
  Control& k37 = Add("k37", ControlKind::CheckBox, nullptr, 653, 280, 110, 17);
  Control& k36 = Add("k36", ControlKind::CheckBox, nullptr, 653, 312, 110, 17);
  Control& bv1 = Add("bv1", ControlKind::Bevel, nullptr, 474, 304, 310, 33);
  Control& btIns = Add("btIns", ControlKind::Button, nullptr, 492, 344, 130, 25);
  Control& btCont = Add("btCont", ControlKind::Button, nullptr, 492, 344, 130, 25);
  Control& btRac = Add("btRac", ControlKind::Button, nullptr, 492, 344, 130, 25);
  Control& btann = Add("btann", ControlKind::Button, nullptr, 638, 344, 130, 25);

 private:
  Services services_;
  WizardState state_ = WizardState::Selecting;
  bool running_ = false;
};

extern const char* const kReadyText;        // the prompt to press "Continuer"
extern const char* const kEmptySourceText;  // nothing to copy
extern const char* const kCopyDoneText;     // files copied, shortcuts may follow

}  // namespace morv
