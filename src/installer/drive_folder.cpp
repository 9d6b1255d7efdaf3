/*
 * Builds the destination dialog's drive and folder lists from platform queries. ListDriveRows
 * turns the logical-drive mask into labelled rows; DriveFolderLists keeps those rows, the folder
 * shown and one path per folder-list row. Every folder change funnels into Open, which lists the
 * folder (making it current) and rebuilds repe as the chain of ancestors followed by the
 * subfolders. Open then re-selects the folder's drive in disq and only afterwards runs onChange,
 * when asked to. Build should run before the other methods, since ChooseDrive and SelectDriveOf
 * read the drive rows it fills.
 */
#include "installer/drive_folder.h"

#include <cctype>

#include "installer/folders.h"
#include "platform/platform.h"

namespace morv {

namespace {

std::string Lower(Platform& sys, const std::string& text) { return sys.FoldCase(text); }

// Returns 0 for any path without an "X:" prefix, such as "\\server\share", so no drive entry
// matches it.
char DriveLetterOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}

}  // namespace

std::vector<DriveRow> ListDriveRows(Platform& sys) {
  std::vector<DriveRow> rows;
  const uint32_t mask = sys.LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit i stands for letter 'A' + i: a mask of 5 gives A and C.
    if ((mask & (1u << i)) == 0) continue;
    const char letter = static_cast<char>('A' + i);
    const std::string root = std::string(1, letter) + ":\\";
    const std::string shown(1, static_cast<char>('a' + i));
    const DriveType type = sys.DriveTypeOf(root);
    // The bare "a:" text stays for removable drives, which are not queried for a label.
    DriveRow row{letter, static_cast<int>(type), shown + ":"};
    // A drive without medium still gets its entry, with empty brackets.
    auto labelled = [&] {
      VolumeInfo info;
      // A failed volume query leaves the label empty.
      std::string label = sys.GetVolumeInfo(root, &info).ok() ? info.label : std::string();
      return shown + ": [" + Lower(sys, label) + "]";
    };
    switch (type) {
      case DriveType::Removable:
        break;
      case DriveType::Fixed:
      case DriveType::CdRom:
      case DriveType::RamDisk:
        row.text = labelled();
        break;
      case DriveType::Remote: {
        std::string name;
        const Status s = sys.GetNetworkConnection(shown + ":", &name);
        // A remembered connection whose server is away keeps its name:
        // asking that server for a label could hold the dialog for long.
        row.text = s.ok() || (s.code() == kErrorConnectionUnavailable && !name.empty())
                       ? shown + ": " + Lower(sys, name)
                       : labelled();
        break;
      }
      default:
        // Any other type gets no row.
        continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// disq and repe are held by reference and must outlive this object.
DriveFolderLists::DriveFolderLists(const Services& s, Control& disq, Control& repe,
                                   std::function<void()> onChange)
    : s_(s), disq_(disq), repe_(repe), onChange_(std::move(onChange)) {}

void DriveFolderLists::Build() {
  drives_ = ListDriveRows(s_.sys);
  disq_.rows.clear();
  for (const DriveRow& d : drives_) disq_.rows.push_back({d.text, d.type, 0});
  try {
    // With notify false, filling the dialog does not run repeChange. On failure folder_ stays as
    // it was.
    Open(s_.sys.CurrentFolder(), false);
  } catch (const EInOutError&) {
    // The caller points the list at a folder before the dialog is shown.
  }
}

void DriveFolderLists::SetFolder(const std::string& path) {
  if (path.empty()) return;
  // Compared after FoldCase, so "C:\Temp" and "c:\temp" count as the same folder and onChange does
  // not run.
  if (Lower(s_.sys, path) == Lower(s_.sys, folder_)) {
    // Nothing changes, but the current folder follows the list again
    // (listings since may have moved it).
    (void)s_.sys.SetCurrentFolder(folder_);
    return;
  }
  Open(path, true);
}

void DriveFolderLists::OpenRow(int row) {
  // Out-of-range rows and the row of the folder already shown open nothing; an ancestor row
  // reopens that ancestor.
  if (row < 0 || row >= static_cast<int>(rowPaths_.size()) || rowPaths_[row] == folder_) return;
  Open(rowPaths_[row], true);
}

void DriveFolderLists::HighlightRow(int row) {
  // -1 clears the highlight; other out-of-range rows are ignored.
  if (row >= -1 && row < static_cast<int>(repe_.rows.size())) repe_.itemIndex = row;
}

void DriveFolderLists::ChooseDrive(int index) {
  // An invalid or repeated choice puts the selector back on the drive actually chosen.
  if (index < 0 || index >= static_cast<int>(drives_.size()) || index == chosenDrive_) {
    disq_.itemIndex = chosenDrive_;
    return;
  }
  // Recorded before Open. If Open throws, the selector keeps the new drive while folder_ stays on
  // the old one, which is the case the next check recovers from.
  chosenDrive_ = index;
  disq_.itemIndex = index;
  const char letter = drives_[index].letter;
  // Back on the drive of the folder shown (after a failed change): the two
  // agree again and nothing is opened.
  if (letter == DriveLetterOf(folder_)) return;
  Open(s_.sys.DriveCurrentFolder(letter), true);
}

std::string DriveFolderLists::RowPath(int row) const {
  return row >= 0 && row < static_cast<int>(rowPaths_.size()) ? rowPaths_[row] : std::string();
}

void DriveFolderLists::Open(const std::string& path, bool notify) {
  std::string listed;
  // ListFolder throws before folder_ is touched, so a failed open leaves every list as it was.
  const StringList items = ListFolder(s_, path, "*.*", ListKinds::Folders, &listed);
  folder_ = listed;

  // A volume that neither keeps nor tells case apart shows its names in lower case.
  bool lower = false;
  if (DriveLetterOf(folder_) != 0) {
    VolumeInfo info;
    if (s_.sys.GetVolumeInfo(folder_.substr(0, 2) + "\\", &info).ok())
      lower = !info.casePreserved && !info.caseSensitive;
  }
  auto shown = [&](const std::string& name) { return lower ? Lower(s_.sys, name) : name; };

  repe_.rows.clear();
  rowPaths_.clear();
  const size_t rootLength = DriveLetterOf(folder_) != 0 && folder_.size() >= 3 ? 3 : folder_.size();
  const std::string root = folder_.substr(0, rootLength);
  std::vector<std::string> parts;
  for (size_t start = rootLength; start < folder_.size();) {
    size_t end = folder_.find('\\', start);
    if (end == std::string::npos) end = folder_.size();
    // Empty segments, from a trailing or doubled backslash, are skipped.
    if (end > start) parts.push_back(folder_.substr(start, end - start));
    start = end + 1;
  }
  const int depth = static_cast<int>(parts.size());
  repe_.rows.push_back({shown(root), depth == 0 ? kFolderCurrent : kFolderOpened, 0});
  rowPaths_.push_back(root);
  std::string path_so_far = root;
  for (int i = 0; i < depth; ++i) {
    // The root already ends in a backslash, so the first part is appended without one.
    path_so_far += (i == 0 ? "" : "\\") + parts[i];
    repe_.rows.push_back({shown(parts[i]), i + 1 == depth ? kFolderCurrent : kFolderOpened, i + 1});
    rowPaths_.push_back(path_so_far);
  }
  repe_.itemIndex = depth;
  // At depth 0 the folder is the root, whose trailing backslash serves as the separator.
  const std::string prefix = depth == 0 ? folder_ : folder_ + "\\";
  for (const std::string& item : items) {
    // Dot entries and items too short to carry brackets are skipped; the listing holds folders
    // only, each as "[name]".
    if (item == "[.]" || item == "[..]" || item.size() < 2) continue;
    const std::string name = item.substr(1, item.size() - 2);
    repe_.rows.push_back({shown(name), kFolderClosed, depth + 1});
    rowPaths_.push_back(prefix + name);
  }
  SelectDriveOf(folder_);
  // Runs last so the handler sees the new folder, rows and drive.
  if (notify && onChange_) onChange_();
}

void DriveFolderLists::SelectDriveOf(const std::string& folder) {
  const char letter = DriveLetterOf(folder);
  // Stays -1 when no drive row has the folder's letter, which leaves the selector without a
  // choice.
  chosenDrive_ = -1;
  for (size_t i = 0; i < drives_.size(); ++i)
    if (drives_[i].letter == letter) chosenDrive_ = static_cast<int>(i);
  disq_.itemIndex = chosenDrive_;
}

}  // namespace morv
