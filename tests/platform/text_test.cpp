/*
 * Checks the platform's name comparison, sort keys, case folding and code-page decoding on French
 * and mixed-case names.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

TEST(Text, CollationOrder) {
  TempDrives t;
  Platform& p = t.platform();
  std::vector<std::string> names = {
      "[ORNA]", "zèbre", "Zebra", "[ORNA Expert]", "école", "Ecole", "eau", "ÉTÉ", "b", "A"};
  std::vector<std::string> byCompare = names;
  std::sort(byCompare.begin(), byCompare.end(),
            [&](const std::string& a, const std::string& b) { return p.CompareNames(a, b) < 0; });
  std::vector<std::string> byKey = names;
  // Both sorts must give the same order, so the sort key has to encode every rule CompareNames
  // applies.
  std::sort(byKey.begin(), byKey.end(), [&](const std::string& a, const std::string& b) {
    return p.NameSortKey(a) < p.NameSortKey(b);
  });
  EXPECT_EQ(byCompare, byKey);
  auto pos = [&](const std::string& n) {
    return std::find(byCompare.begin(), byCompare.end(), n) - byCompare.begin();
  };
  EXPECT_LT(pos("[ORNA Expert]"), pos("[ORNA]"));
  EXPECT_LT(pos("A"), pos("b"));
  // Accents weigh less than letters: "eau" precedes "école" because a comes before c.
  EXPECT_LT(pos("eau"), pos("école"));
  EXPECT_LT(pos("école"), pos("ÉTÉ"));
  EXPECT_LT(pos("ÉTÉ"), pos("Zebra"));
  EXPECT_LT(pos("Zebra"), pos("zèbre"));
  EXPECT_EQ(p.CompareNames("LICENCE.TXT", "licence.txt"), 0);
  // Case does not separate these names, but an accent does.
  EXPECT_NE(p.CompareNames("ecole", "école"), 0);
  EXPECT_EQ(p.NameSortKey("Abc"), p.NameSortKey("aBC"));
}

TEST(Text, FoldingAndCodePages) {
  TempDrives t;
  Platform& p = t.platform();
  // Folding lowers accented capitals and expands ß into ss.
  EXPECT_EQ(p.FoldCase("ÉTÉ Straße"), "été strasse");
  EXPECT_EQ(p.FoldCase("ÀÇÔ"), p.FoldCase("àçô"));
  EXPECT_EQ(p.DecodeCodePage(850, "\x82\x85\x87\x90"), "éàçÉ");
  EXPECT_EQ(p.DecodeCodePage(1252, "caf\xe9 \x80\x9c"), "café €œ");
  // Bytes that 1252 leaves undefined keep their C1 code points.
  EXPECT_EQ(p.DecodeCodePage(1252, "\x81\x8d\x8f\x90\x9d"), "\u0081\u008d\u008f\u0090\u009d");
  // An embedded zero byte passes through; the explicit length 3 keeps it in both strings.
  EXPECT_EQ(p.DecodeCodePage(1252, std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace morv
