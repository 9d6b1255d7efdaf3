/*
 * Destination-folder dialog. A DriveFolderLists helper drives the drive and folder lists, and
 * calls repeChange whenever the shown folder changes; repeChange copies that folder into the edit
 * box and DestDir. DestDir refers to the main window's field, so it holds the result once the form
 * closes: the checked typed name on Valider, empty on Annuler, the shown folder from the close
 * box. Folders under SourceRoot are refused.
 */
#include "installer/usave.h"

#include "forms/ui_port.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "installer/mfp.h"
#include "platform/platform.h"

namespace morv {

const char* const kOnMediumText =
    "Ce dossier se trouve sur le support d'installation.\r\n\r\nChoisissez un dossier de "
    "destination sur le disque.";

TFSave::TFSave(TMF& owner)
    : Form("FSave"),
      services_(owner.services()),
      DestDir(owner.DestDir),
      lists_(services_, disq, repe, [this] { repeChange(); }) {
  owner.FSave = this;
  caption = "SELECTION DU DOSSIER";
  clientWidth = 413;
  clientHeight = 385;
  sizeable = true;
  minimizeBox = maximizeBox = true;
  centered = true;
  visible = false;
  color = 0xFF0909;
  onCloseBox = [this] { FormCloseBox(); };

  Image1.picture = "save.jpg";
  Image1.stretch = true;
  for (Control* c : {&disq, &repe, &edNF}) c->color = 0xFFFFFF;
  disq.tabOrder = 0;
  repe.tabOrder = 1;
  repe.itemHeight = 16;
  edNF.tabOrder = 2;
  btVA.tabOrder = 3;
  btAN.tabOrder = 4;
  btVA.caption = "Valider";
  btAN.caption = "Annuler";
  for (Control* c : {&btVA, &btAN}) {
    c->font.bold = true;
    c->font.color = 0x0000FF;
  }
  disq.onChange = [this] { lists_.ChooseDrive(disq.itemIndex); };
  repe.onOpenRow = [this](int row) { lists_.OpenRow(row); };
  btVA.onClick = [this] { btVAClick(); };
  btAN.onClick = [this] { btANClick(); };
  // Build runs only after every handler above is set.
  lists_.Build();
  FormCreate();
}

void TFSave::SetFolder(const std::string& path) { lists_.SetFolder(path); }

void TFSave::repeChange() {
  DestDir = lists_.Folder();
  edNF.text = DestDir;
}

bool TFSave::OnMedium(const std::string& path) const {
  Platform& sys = services_.sys;
  std::string full;
  // An empty SourceRoot, or a path that FullPath rejects, counts as off the medium.
  if (SourceRoot.empty() || !sys.FullPath(path, &full).ok()) return false;
  const std::string root = sys.FoldCase(SourceRoot);
  full = sys.FoldCase(full);
  // The backslash in the prefix test keeps sibling names out: with root "d:\morvantec",
  // "d:\morvantec\x" matches but "d:\morvantecx" does not.
  return full == root || full.starts_with(root + "\\");
}

void TFSave::btVAClick() {
  const std::string t = edNF.text;
  if (OnMedium(t)) {
    InformationBox(services_.ui, kOnMediumText);
    return;
  }
  // A network folder without a share that answers cannot be made: refused
  // at once, never first offered for creation.
  std::string full;
  // The share root is full cut at the backslash after the share name. For "\\srv\data\app",
  // find('\\', 2) gives 5 and the next backslash is at 10, so "\\srv\data" is tested.
  const Status parsed = services_.sys.FullPath(t, &full);
  if (parsed.code() == kErrorBadNetPath ||
      (parsed.ok() && full.starts_with("\\\\") &&
       !FolderExists(services_.sys, full.substr(0, full.find('\\', full.find('\\', 2) + 1))))) {
    InformationBox(services_.ui, "Le nom du dossier est incorrect.");
    return;
  }
  if (!FolderExists(services_.sys, t)) {
    const int answer = ConfirmationBox(
        services_.ui, "Le dossier " + t + " n'existe pas.\r\n\r\nSouhaitez-vous le créer ?",
        BoxButtons::YesNo);
    if (answer == kResultYes) {
      // A root of a missing drive, or a relative name of one or two
      // characters, counts as made without being made.
      if (!CreateFolderPath(services_.sys, t) || !FolderExists(services_.sys, t)) {
        InformationBox(services_.ui, "Le nom du dossier est incorrect.");
        return;
      }
    } else if (answer == kResultNo) {
      return;
    }
    // Closed from its title bar: accepted as typed, not created.
  }
  // Reached when the folder exists, was made, or the question box was closed; the typed text, not
  // lists_.Folder(), becomes the result.
  DestDir = t;
  services_.ui.CloseForm(*this);
}

// An empty DestDir tells the caller the dialog was cancelled.
void TFSave::btANClick() {
  DestDir.clear();
  services_.ui.CloseForm(*this);
}

void TFSave::FormCloseBox() {
  if (OnMedium(lists_.Folder())) {
    // Closing on a folder of the medium cancels rather than write there.
    InformationBox(services_.ui, kOnMediumText);
    DestDir.clear();
  } else {
    // Unlike Valider, the close box ignores edNF and takes the folder the list shows.
    DestDir = lists_.Folder();
  }
  services_.ui.CloseForm(*this);
}

}  // namespace morv
