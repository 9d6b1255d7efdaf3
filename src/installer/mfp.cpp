/*
 * Runs the installer's main window as a small wizard. The constructor lays out every control, and
 * FormCreate enables the edition boxes that discovery found. A checked box enables "Installer",
 * which raises the licence panel, and accepting the licence shows "Continuer", whose handler runs
 * the installation. ShowRunning, AdvanceProgress, ShowEmptySource and ShowDone move state_ and the
 * progress bar. running_ ties btContClick to btannClick: while a run is under way, closing only
 * sets run.stopRequested, and the window closes once InstallRun returns.
 */
#include "installer/mfp.h"

#include "installer/install_run.h"
#include "installer/shortcuts.h"

#include "forms/ui_port.h"
#include "installer/catalogue.h"
#include "installer/discovery.h"

namespace morv {

const char* const kReadyText =
    "Cliquez sur Continuer pour choisir les dossiers de destination des différents logiciels "
    "sélectionnés.";
const char* const kEmptySourceText =
    "Les dossiers d'origine sont vides : aucun dossier n'a été créé, aucun  fichier n'a été "
    "copié.";
const char* const kCopyDoneText =
    "La copie des fichiers s'est bien déroulée. Vous pouvez maintenant créer les raccourcis sur "
    "le bureau pour l'un ou l'ensemble des logiciels installés.";

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kNavy = 0x000080;
constexpr uint32_t kTeal = 0x008080;
constexpr uint32_t kBlack = 0x000000;

Font MakeFont(const char* name, int height, bool bold = false, uint32_t color = kColorDefault,
              bool italic = false) {
  Font f;
  f.name = name;
  f.pixelHeight = height;
  f.bold = bold;
  f.italic = italic;
  f.color = color;
  return f;
}

// The label over a product line's boxes, whose first edition is code.
void LineLabel(Control& c, int code) {
  c.caption = GroupLabel(code);
  c.font = MakeFont("MS Sans Serif", 13, true, kWhite);
  c.color = kTeal;
  c.alignment = Align::Center;
}

}  // namespace

TMF::TMF(Platform& sys, UiPort& ui) : Form("MF"), services_{sys, ui} {
  caption = "INSTALLATION DES LOGICIELS ET MISES A JOUR - MORVANTEC";
  clientWidth = 787;
  clientHeight = 378;
  color = kWhite;
  centered = true;
  visible = true;
  icon = "icon.png";
  onCloseBox = [this] { FormCloseBox(); };

  Pan_1.tabOrder = 0;
  Pan_2.tabOrder = 1;
  Img2.picture = "img2.jpg";
  Img2.center = true;
  Img1.picture = "img1.jpg";
  Img1.center = true;

  for (Control* c : {&lb3, &lb2}) {
    c->caption = "LICENCE   d'UTILISATION";
    c->transparent = true;
  }
  lb3.font = MakeFont("Flat Brush Extended", 15, true, kWhite);
  lb2.font = MakeFont("Flat Brush Extended", 15, true, kNavy);

  licenc.color = kBlack;
  licenc.font = MakeFont("MS Sans Serif", 11, false, kWhite);
  licenc.tabOrder = 0;

  // Index 0 is refusal and index 1 is acceptance; rgARClick tests itemIndex == 1, so the order of
  // these two items must not change.
  rgAR.items = {"je refuse", "j'accepte"};
  rgAR.columns = 2;
  rgAR.font.color = kWhite;
  rgAR.transparent = true;
  rgAR.tabOrder = 1;
  rgAR.onClick = [this] { rgARClick(); };

  lbRC1.alignment = Align::Right;
  lbRC1.wordWrap = true;
  lbRC1.transparent = true;
  lbRC1.font = MakeFont("Tahoma", 15, true, kWhite, true);

  pgf.vertical = true;
  pgf.smooth = true;
  pgf.visible = false;

  lb7.caption = "Logiciels à installer";
  lb7.font = MakeFont("MS Sans Serif", 13, false, kWhite);
  lb7.color = kColorWindowText;
  lb7.alignment = Align::Center;
  LineLabel(lb1, 0);
  LineLabel(lb5, 10);
  LineLabel(lb8, 20);
  LineLabel(lb4, 30);
  lb4.wordWrap = true;

  // Every catalogue box starts disabled; FormCreate enables only the editions that discovery
  // reports, and any click re-counts the checked boxes through ckClick.
  for (const Product& p : ProductCatalogue()) {
    Control& box = Get(p.box);
    box.caption = p.caption;
    box.font = MakeFont("MS Sans Serif", 12, true, kRed);
    box.color = kWhite;
    box.enabled = false;
    box.onClick = [this] { ckClick(); };
  }
  // Tab order of the window's event table, after the two panels.
  int tab = 2;
  // The 22 controls get tab stops 2 to 23 in this list's order, not their screen order: btIns 2,
  // btann 3, k00 4, and so on up to k52 at 23.
  for (Control* c : {&btIns, &btann, &k00, &btCont, &btRac, &k01, &k32, &k33, &k34, &k35, &k36,
                     &k10,   &k11,   &k37, &k20,    &k21,   &k22, &k30, &k31, &k50, &k51, &k52})
    c->tabOrder = tab++;

  btIns.caption = "Installer";
  btIns.font = MakeFont("Leo Extended", 13, true);
  btIns.enabled = false;
  btIns.onClick = [this] { btInsClick(); };
  btCont.caption = "Continuer";
  // btCont and btRac sit at the same spot as btIns, so they start hidden; rgARClick shows btCont
  // and ShowDone may show btRac.
  btCont.visible = false;
  btCont.onClick = [this] { btContClick(); };
  btRac.caption = "Créer raccourcis";
  btRac.visible = false;
  btRac.onClick = [this] { btRacClick(); };
  btann.caption = "Annuler";
  btann.onClick = [this] { btannClick(); };
  for (Control* c : {&btCont, &btRac, &btann}) c->font = MakeFont("Helvetica 65 Medium", 13);

  lb6.font = MakeFont("MS Serif", 11, false, kWhite);
  lb6.transparent = true;
}

void TMF::FormCreate() {
  Discovery found;
  // When discovery fails, licenc stays empty and every box keeps the disabled state set by the
  // constructor.
  if (RunStartupDiscovery(services_, &found)) {
    licenc.text = found.licenceText;
    for (int code : found.presentCodes) Box(code).enabled = true;
  }
  CopyList.clear();
  CountList.clear();
}

Control& TMF::Box(int code) {
  const Product* p = FindProduct(code);
  // An unknown code throws std::out_of_range naming it, e.g. "no edition 99", rather than
  // returning any control.
  if (p == nullptr) throw std::out_of_range("no edition " + std::to_string(code));
  return Get(p->box);
}

void TMF::UpdateInstallButton() {
  // Recomputed from scratch on every click: the button is disabled first, then enabled if at least
  // one catalogue box is checked, so unchecking the last box turns it off again.
  btIns.enabled = false;
  int checked = 0;
  for (const Product& p : ProductCatalogue())
    if (Get(p.box).checked) ++checked;
  if (checked > 0) btIns.enabled = true;
}

void TMF::ckClick() { UpdateInstallButton(); }

void TMF::btInsClick() {
  BringToFront(Pan_2);
  btIns.enabled = false;
  if (state_ == WizardState::Selecting) state_ = WizardState::Licence;
}

void TMF::rgARClick() {
  // Acceptance disables and hides the licence memo and the radio group, hides Pan_1, and shows the
  // ready prompt together with Continuer.
  if (rgAR.itemIndex == 1) {
    licenc.enabled = false;
    rgAR.enabled = false;
    btCont.visible = true;
    Pan_1.visible = false;
    rgAR.visible = false;
    licenc.visible = false;
    lbRC1.visible = true;
    lbRC1.caption = kReadyText;
    state_ = WizardState::Ready;
    return;
  }
  // Any other choice, such as "je refuse", asks whether to give up. Yes closes the window; No
  // clears the selection with -1 so the user can choose again.
  const int answer = ConfirmationBox(services_.ui, "Abandon de la procédure ?", BoxButtons::YesNo);
  if (answer == kResultYes) {
    services_.ui.CloseForm(*this);
  } else if (answer == kResultNo) {
    rgAR.itemIndex = -1;
  }
  // Closed from its title bar: "je refuse" stays selected.
}

void TMF::btContClick() {
  // Clicks that arrive while the run lets messages through (archive
  // expansion) must not start a second run inside the first.
  if (running_) return;
  // Cleared before each run so that a flag left over from earlier cannot stop this run at its
  // first safe point.
  running_ = true;
  run.stopRequested = false;
  try {
    InstallRun();
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
  if (run.stopRequested) services_.ui.CloseForm(*this);
}

void TMF::btRacClick() { CreateShortcuts(); }

void TMF::btannClick() {
  // Closing in the middle of the run would pull the window from under it:
  // the run stops first, then the window closes.
  if (running_) {
    run.stopRequested = true;
    return;
  }
  services_.ui.CloseForm(*this);
}

void TMF::FormCloseBox() { btannClick(); }

void TMF::InstallRun() {
  // A test hook, when set, replaces the whole installation; otherwise the free function
  // morv::InstallRun fills run.
  if (onInstallRun)
    onInstallRun();
  else
    morv::InstallRun(*this, run);
}

void TMF::CreateShortcuts() {
  if (onCreateShortcuts)
    onCreateShortcuts();
  else
    CreateProductShortcuts(*this, run);
}

void TMF::ShowRunning(int maximum) {
  state_ = WizardState::Running;
  pgf.maximum = maximum;
  pgf.visible = true;
}

void TMF::AdvanceProgress() {
  // Clamped at maximum, so steps beyond the count given to ShowRunning leave the bar full.
  if (pgf.position < pgf.maximum) ++pgf.position;
}

void TMF::ShowEmptySource() {
  state_ = WizardState::Ready;
  lbRC1.caption = kEmptySourceText;
  pgf.visible = false;
}

// When no file was copied, the empty-source text shows and btRac is left as it was whatever
// shortcutsOffered says; Annuler becomes FERMER but keeps its handler.
void TMF::ShowDone(bool anyFileCopied, bool shortcutsOffered) {
  state_ = WizardState::Done;
  btCont.visible = false;
  btIns.visible = false;
  btann.caption = "FERMER";
  if (anyFileCopied) {
    lbRC1.caption = kCopyDoneText;
    lb7.caption = "Création des raccourcis";
    if (shortcutsOffered) btRac.visible = true;
  } else {
    lbRC1.caption = kEmptySourceText;
  }
  pgf.visible = false;
}

}  // namespace morv
