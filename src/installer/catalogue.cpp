/*
 * Holds the fixed edition table and answers lookups over it. FindProduct scans it by code. The
 * local Get turns a miss into std::out_of_range, so the default-folder functions built on it throw
 * for an unknown code instead of returning null. DefaultDestFolder picks a folder name by copy
 * mode (through DefaultDestFolderName for flat editions) and wraps it with DefaultFolderFor.
 * GroupLabel derives the product line from the code's tens digit.
 */
#include "installer/catalogue.h"

#include <stdexcept>

namespace morv {

namespace {

constexpr CopyMode F = CopyMode::Flat;
constexpr CopyMode T = CopyMode::Tree;

// Fields follow Product's order: code, check box, caption, display name, mode, shared folder,
// shortcut stem, counted. The count 18 also appears in ProductCatalogue's return type here and in
// the header, so adding an edition means raising every one of them.
constexpr std::array<Product, 18> kCatalogue = {{
    {0, "k00", "Tous CD", "T_VOLARE", F, nullptr, "T_VOLARE", true},
    {1, "k01", "Démo", "T_VOLARE Demo", F, nullptr, "T_VOLARE", true},
    {10, "k10", "Complète", "PRIMSKET", F, nullptr, "PRIMSKET", true},
    {11, "k11", "Démo", "PRIMSKET Demo", F, nullptr, "PRIMSKET_Demo", true},
    {20, "k20", "Expert / Amat", "MIRALD", T, nullptr, "MIRALD", false},
    {21, "k21", "Démo", "MIRALD Demo", T, nullptr, "MIRALD", false},
    {22, "k22", "Exercices", "MIRALD Exercices", T, nullptr, nullptr, false},
    {30, "k30", "Expert", "ORNA Expert", F, "ORNA Expert communs", "ORNA_Expert", true},
    {31, "k31", "Expert Demo", "ORNA Expert Demo", F, "ORNA Expert communs", "ORNA_Expert_Demo",
     true},
    {32, "k32", "Complète 2", "ORNA", F, "ORNA communs", "ORNA", true},
    {33, "k33", "Amateur 2", "ORNA Amateur", F, "ORNA communs", "ORNA_Amateur", true},
    {34, "k34", "Débutant 2", "ORNA Debutant", F, "ORNA communs", "ORNA_Debutant", true},
    {35, "k35", "Démo 2", "ORNA Demo", F, "ORNA communs", "ORNA_Demo", true},
    {36, "k36", "Junior", "ORNA Junior", F, "ORNA communs", "ORNA_JUNIOR", true},
    {37, "k37", "Exercices", "ORNA Exercices", T, nullptr, nullptr, true},
    {50, "k50", "Accord", "ORNA Accord", F, "ORNA Accord communs", "ORNA_Accord", true},
    {51, "k51", "Accord Demo", "ORNA Accord Demo", F, "ORNA Accord communs", "ORNA_Accord_Demo",
     true},
    {52, "k52", "Accord Plus", "ORNA Accord Plus", F, "ORNA Accord communs", "ORNA_Accord_Plus",
     true},
}};

// Callers that need a real edition use this rather than FindProduct, so a bad code ends in an
// exception instead of a null pointer.
const Product& Get(int code) {
  const Product* product = FindProduct(code);
  if (product == nullptr) throw std::out_of_range("code d'édition inconnu");
  return *product;
}

}  // namespace

const std::array<Product, 18>& ProductCatalogue() { return kCatalogue; }

const Product* FindProduct(int code) {
  // Linear scan; codes are unique in the table, so the first match is the only one.
  for (const Product& product : kCatalogue) {
    if (product.code == code) return &product;
  }
  return nullptr;
}

std::string DefaultDestFolderName(int code, int suiteMarker) {
  // Get runs first, so an unknown code throws even before the suite rule is tried. Example: (10,
  // 32) gives "ORNA", (10, 30) gives "ORNA Expert" and (10, 10) gives "PRIMSKET". Both markers are
  // catalogue codes, so the inner Get cannot throw.
  const Product& product = Get(code);
  // The full PRIMSKET goes beside the ORNA base edition found on the medium.
  if (code == 10 && (suiteMarker == 30 || suiteMarker == 32)) return Get(suiteMarker).displayName;
  return product.displayName;
}

std::string DefaultDestFolder(int code, int suiteMarker) {
  const Product& product = Get(code);
  // Tree editions skip the suite rule. Code 20 gives C:\MORVANTEC\MIRALD\, and code 10 with marker
  // 32 gives C:\MORVANTEC\ORNA\.
  return DefaultFolderFor(product.mode == CopyMode::Flat ? DefaultDestFolderName(code, suiteMarker)
                                                         : std::string(product.displayName));
}

std::string DefaultFolderFor(const std::string& folderName) {
  return "C:\\MORVANTEC\\" + folderName + "\\";
}

const char* GroupLabel(int code) {
  // The catalogue check comes first because the switch alone would give an unknown code such as 5
  // or 40 a line label.
  if (FindProduct(code) == nullptr) return nullptr;
  // Integer division groups codes by tens: 0–1, 10–11 and 20–22 have their own lines, while 30–37
  // and 50–52 both fall to the default.
  switch (code / 10) {
    case 0:
      return "T_VOLARE";
    case 1:
      return "PRIMSKET";
    case 2:
      return "MIRALD";
    default:
      return "LES  NEFS  du  VAL";
  }
}

}  // namespace morv
