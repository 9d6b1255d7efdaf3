// The fixed table of the eighteen installable editions.
#pragma once

#include <array>
#include <string>

namespace morv {

enum class CopyMode { Flat, Tree };

struct Product {
  int code;
  const char* box;          // check box of the main window, "k00" …
  const char* caption;      // its caption
  const char* displayName;  // folder on the medium, default destination, shortcut name
  CopyMode mode;
  const char* sharedFolder;  // null: none
  const char* shortcutStem;  // null: none
  bool counted;              // the counting pass has a folder for it
};

// The editions in catalogue order.
const std::array<Product, 18>& ProductCatalogue();
// Null for a code that is not in the catalogue.
const Product* FindProduct(int code);

// Folder name under "C:\MORVANTEC\" that an edition is offered by default.
// Code 10 follows suiteMarker (30 "ORNA Expert", 32 "ORNA", else "PRIMSKET").
// Throws std::out_of_range for an unknown code.
std::string DefaultDestFolderName(int code, int suiteMarker);
// "C:\MORVANTEC\" + that name + "\" for flat editions, the display name for
// tree editions.
std::string DefaultDestFolder(int code, int suiteMarker);
// "C:\MORVANTEC\" + folderName + "\": where a default folder name leads.
std::string DefaultFolderFor(const std::string& folderName);

// Label of the product line an edition belongs to in the main window
// ("T_VOLARE", "PRIMSKET", "MIRALD", "LES  NEFS  du  VAL"); null when unknown.
const char* GroupLabel(int code);

}  // namespace morv
