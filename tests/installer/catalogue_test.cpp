/*
 * Checks the fixed product table against its irregular rows: which codes exist and in what order,
 * which rows are counted, which lack a shortcut stem or share "ORNA communs", and the lookups
 * built on it. It also checks how DefaultDestFolder picks a destination from a product code and
 * the suite marker, and that InstalledDir and SuiteMarker are globals that ResetGlobals restores.
 */
#include "installer/catalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "installer/globals.h"

namespace morv {
namespace {

TEST(CatalogueTest, RowsKeepTheirIrregularities) {
  std::vector<int> codes;
  for (const Product& p : ProductCatalogue()) {
    codes.push_back(p.code);
    // FindProduct must return the address of the table row itself, not a copy.
    EXPECT_EQ(FindProduct(p.code), &p);
    // Only codes 20, 21 and 22 are uncounted.
    EXPECT_EQ(p.counted, p.code < 20 || p.code > 22) << p.code;
    EXPECT_EQ(p.shortcutStem == nullptr, p.code == 22 || p.code == 37) << p.code;
    // Only 32 to 36 share "ORNA communs"; 37 shares nothing.
    EXPECT_EQ(p.sharedFolder != nullptr && std::string(p.sharedFolder) == "ORNA communs",
              p.code >= 32 && p.code <= 36)
        << p.code;
  }
  // Rows run in ascending code order with gaps, so a code such as 2 finds nothing.
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 10, 11, 20, 21, 22, 30, 31, 32, 33, 34, 35, 36, 37, 50,
                                     51, 52}));
  EXPECT_EQ(FindProduct(2), nullptr);
  EXPECT_STREQ(FindProduct(1)->shortcutStem, "T_VOLARE");
  EXPECT_STREQ(FindProduct(21)->shortcutStem, "MIRALD");
  EXPECT_STREQ(FindProduct(36)->shortcutStem, "ORNA_JUNIOR");
  EXPECT_STREQ(FindProduct(34)->caption, "Débutant 2");
  EXPECT_STREQ(GroupLabel(37), "LES  NEFS  du  VAL");
}

TEST(CatalogueTest, DefaultDestinations) {
  // Code 10 depends on the marker: 32 gives ORNA, 30 gives ORNA Expert, and 10 or 31 give
  // PRIMSKET.
  EXPECT_EQ(DefaultDestFolder(10, 32), "C:\\MORVANTEC\\ORNA\\");
  EXPECT_EQ(DefaultDestFolder(10, 30), "C:\\MORVANTEC\\ORNA Expert\\");
  EXPECT_EQ(DefaultDestFolder(10, 10), "C:\\MORVANTEC\\PRIMSKET\\");
  EXPECT_EQ(DefaultDestFolder(10, 31), "C:\\MORVANTEC\\PRIMSKET\\");
  EXPECT_EQ(DefaultDestFolder(11, 32), "C:\\MORVANTEC\\PRIMSKET Demo\\");
  EXPECT_EQ(DefaultDestFolder(22, 32), "C:\\MORVANTEC\\MIRALD Exercices\\");
  // A code with no row throws rather than yielding an empty path.
  EXPECT_THROW(DefaultDestFolder(12, 10), std::out_of_range);
}

TEST(CatalogueTest, InstalledDirForShortcutRowsOnly) {
  // Only rows with a shortcut stem have an installed folder, so 22 and 37 throw.
  EXPECT_THROW(InstalledDir(22), std::out_of_range);
  EXPECT_THROW(InstalledDir(37), std::out_of_range);
  // InstalledDir returns a writable reference to the stored folder.
  InstalledDir(0) = "C:\\X0\\";
  InstalledDir(1) = "C:\\X1\\";
  EXPECT_EQ(InstalledDir(0), "C:\\X0\\");
  SuiteMarker = 32;
  // ResetGlobals empties every installed folder and puts the marker back to 10.
  ResetGlobals();
  EXPECT_EQ(InstalledDir(1), "");
  EXPECT_EQ(SuiteMarker, 10);
}

}  // namespace
}  // namespace morv
