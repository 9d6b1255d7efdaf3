// The destination dialog's drive selector (disq) and folder list (repe) as
// logic over the platform: their rows, what opens a folder, and when the
// change handler runs.
//
// Drives: one entry per mapped drive letter (Platform::LogicalDrives), so a
// POSIX system shows its dosdevices letters, not its mount points. A drive's
// current folder is Platform::DriveCurrentFolder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/form.h"
#include "installer/services.h"

namespace morv {

// Icon kinds of folder rows.
enum FolderRowKind { kFolderOpened = 1, kFolderCurrent = 2, kFolderClosed = 3 };

struct DriveRow {
  char letter;  // upper case
  int type;     // DriveType as a number, the row's icon
  std::string text;
};

// The drive selector's entries, a to z; types without a root are left out.
std::vector<DriveRow> ListDriveRows(Platform& sys);

class DriveFolderLists {
 public:
  // disq and repe are the dialog's controls; onChange is repeChange.
  DriveFolderLists(const Services& s, Control& disq, Control& repe, std::function<void()> onChange);

  // Fills the drive selector (once, as the control is created) and shows
  // the current folder without running onChange.
  void Build();
  // The folder shown, in the platform's canonical form.
  const std::string& Folder() const { return folder_; }
  // From the program: opens path when it differs from the folder shown
  // (without regard to case); onChange runs exactly once then.
  void SetFolder(const std::string& path);
  // Double click or Enter on a row.
  void OpenRow(int row);
  // A single click: highlight only.
  void HighlightRow(int row);
  // The user chose entry index of the drive selector.
  void ChooseDrive(int index);
  // Path that a row of the folder list stands for.
  std::string RowPath(int row) const;

 private:
  // Lists path; on success it becomes the folder shown and current. Throws
  // EInOutError (the list unchanged) when it cannot be opened.
  void Open(const std::string& path, bool notify);
  void SelectDriveOf(const std::string& folder);

  Services s_;
  Control& disq_;
  Control& repe_;
  std::function<void()> onChange_;
  std::vector<DriveRow> drives_;
  std::string folder_;
  std::vector<std::string> rowPaths_;
  int chosenDrive_ = -1;
};

}  // namespace morv
