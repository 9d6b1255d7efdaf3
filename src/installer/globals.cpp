/*
 * Defines the globals that the run's steps share, with their start-up values, and holds the
 * installed folders in slots indexed by catalogue position. InstalledDir is the only way to reach
 * a slot, and ResetGlobals restores every value.
 */
#include "installer/globals.h"

#include <array>
#include <stdexcept>

#include "installer/catalogue.h"

namespace morv {

std::string SourceRoot;
std::string CurrentProductName;
std::string DestFolderName;
int SuiteMarker = 10;
StringList TreeFileList;
bool AnyFileCopied = false;
bool ShortcutsOffered = false;

namespace {
std::array<std::string, 18> installedDirs;
}

// Returns the slot of the first catalogue entry with this code and a shortcut stem. A code whose
// entries have no stem throws, even though it is in the catalogue.
std::string& InstalledDir(int code) {
  const auto& catalogue = ProductCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i].code == code && catalogue[i].shortcutStem != nullptr) {
      return installedDirs[i];
    }
  }
  throw std::out_of_range("pas de programme à raccourcir pour ce code");
}

void ResetGlobals() {
  SourceRoot.clear();
  CurrentProductName.clear();
  DestFolderName.clear();
  SuiteMarker = 10;
  TreeFileList.clear();
  AnyFileCopied = false;
  ShortcutsOffered = false;
  for (std::string& dir : installedDirs) dir.clear();
}

}  // namespace morv
