#include "installer/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "installer/globals.h"

namespace morv {
namespace {

TEST(CatalogueTest, TableHoldsItsIrregularities) {
  std::vector<int> codes;
  for (const Product& p : ProductCatalogue()) {
    codes.push_back(p.code);
    EXPECT_EQ(FindProduct(p.code), &p);
    EXPECT_EQ(p.box, "k" + std::string(p.code < 10 ? "0" : "") + std::to_string(p.code));
    EXPECT_EQ(p.counted, p.code < 20 || p.code > 22) << p.code;
    EXPECT_EQ(p.shortcutStem == nullptr, p.code == 22 || p.code == 37) << p.code;
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 10, 11, 20, 21, 22, 30, 31, 32, 33, 34, 35, 36, 37, 50,
                                     51, 52}));
  EXPECT_EQ(FindProduct(2), nullptr);

  EXPECT_STREQ(FindProduct(1)->shortcutStem, "T_VOLARE");
  EXPECT_STREQ(FindProduct(21)->shortcutStem, "MIRALD");
  EXPECT_STREQ(FindProduct(36)->shortcutStem, "ORNA_JUNIOR");
  EXPECT_STREQ(FindProduct(36)->displayName, "ORNA Junior");
  EXPECT_STREQ(FindProduct(34)->caption, "Débutant 2");
  EXPECT_STREQ(FindProduct(10)->caption, "Complète");
  EXPECT_EQ(FindProduct(37)->mode, CopyMode::Tree);
  EXPECT_EQ(FindProduct(37)->sharedFolder, nullptr);
  for (int code = 32; code <= 36; ++code)
    EXPECT_STREQ(FindProduct(code)->sharedFolder, "ORNA communs");
  EXPECT_STREQ(FindProduct(31)->sharedFolder, "ORNA Expert communs");
  EXPECT_STREQ(FindProduct(52)->sharedFolder, "ORNA Accord communs");
  EXPECT_STREQ(GroupLabel(37), "LES  NEFS  du  VAL");
  EXPECT_STREQ(GroupLabel(21), "MIRALD");
}

TEST(CatalogueTest, DefaultDestinations) {
  EXPECT_EQ(DefaultDestFolder(10, 32), "C:\\MORVANTEC\\ORNA\\");
  EXPECT_EQ(DefaultDestFolder(10, 30), "C:\\MORVANTEC\\ORNA Expert\\");
  EXPECT_EQ(DefaultDestFolder(10, 10), "C:\\MORVANTEC\\PRIMSKET\\");
  EXPECT_EQ(DefaultDestFolder(10, 31), "C:\\MORVANTEC\\PRIMSKET\\");
  EXPECT_EQ(DefaultDestFolder(11, 32), "C:\\MORVANTEC\\PRIMSKET Demo\\");
  EXPECT_EQ(DefaultDestFolder(22, 32), "C:\\MORVANTEC\\MIRALD Exercices\\");
  EXPECT_EQ(DefaultDestFolderName(36, 30), "ORNA Junior");
  EXPECT_THROW(DefaultDestFolder(12, 10), std::out_of_range);
}

TEST(CatalogueTest, InstalledDirOnlyForShortcutRowsAndReset) {
  int rows = 0;
  for (const Product& p : ProductCatalogue()) {
    if (p.shortcutStem == nullptr) {
      EXPECT_THROW(InstalledDir(p.code), std::out_of_range);
      continue;
    }
    ++rows;
    InstalledDir(p.code) = "C:\\X" + std::to_string(p.code) + "\\";
  }
  EXPECT_EQ(rows, 16);
  EXPECT_EQ(InstalledDir(1), "C:\\X1\\");
  EXPECT_EQ(InstalledDir(0), "C:\\X0\\");
  SuiteMarker = 32;
  AnyFileCopied = true;
  ResetGlobals();
  EXPECT_EQ(InstalledDir(1), "");
  EXPECT_EQ(SuiteMarker, 10);
  EXPECT_FALSE(AnyFileCopied);
}

}  // namespace
}  // namespace morv
