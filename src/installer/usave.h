// The destination folder dialog FSave, as form logic without a toolkit.
// Unit, class and control names are those of the original design (usave,
// TFSave). Controls: disq drive list, repe folder list, edNF folder name,
// bt buttons (btVA Valider, btAN Annuler), Image1 the background.
// Callers: create the default folder, SetFolder(default + "\"), caption it,
// show it modally, then read the main window's DestDir (empty: cancelled).
#pragma once

#include <string>

#include "forms/form.h"
#include "installer/drive_folder.h"

namespace morv {

class TMF;

class TFSave : public Form {
 public:
  // Created once, hidden, right after the main window; writes its DestDir
  // and uses its services.
  explicit TFSave(TMF& owner);

  void FormCreate() {}
  void repeChange();
  void btVAClick();
  void btANClick();
  // The window's close box: the folder last shown becomes the result.
  void FormCloseBox();

  // Points the folder list at path (the callers give it a trailing
  // backslash); opens it and runs repeChange once when it differs from the
  // folder shown. Throws EInOutError when it cannot be opened.
  void SetFolder(const std::string& path);
  const std::string& Folder() const { return lists_.Folder(); }
  DriveFolderLists& lists() { return lists_; }

  Control& Image1 = Add("Image1", ControlKind::Image, nullptr, 0, 0, 413, 385);
  Control& disq = Add("disq", ControlKind::DriveList, nullptr, 16, 16, 210, 19);
  Control& repe = Add("repe", ControlKind::FolderList, nullptr, 16, 48, 210, 281);
  Control& edNF = Add("edNF", ControlKind::Edit, nullptr, 16, 346, 381, 21);
  Control& btVA = Add("btVA", ControlKind::Button, nullptr, 280, 300, 100, 25);
  Control& btAN = Add("btAN", ControlKind::Button, nullptr, 280, 260, 100, 25);

 private:
  // True when path lies in the medium's MORVANTEC folder, which is never
  // written to.
  bool OnMedium(const std::string& path) const;

  Services services_;
  std::string& DestDir;
  DriveFolderLists lists_;
};

extern const char* const kOnMediumText;  // destination refused: it is on the medium

}  // namespace morv
