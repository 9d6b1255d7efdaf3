/*
 * Tests medium discovery: finding the MORVANTEC folder from the current folder, matching its
 * sub-folders to catalogue editions, setting SourceRoot and SuiteMarker, and decoding licence.txt.
 * The fixture resets the globals and builds a medium under C:\CD, or maps a prepared sample as D:.
 * RunStartupDiscovery is also checked: a missing folder or licence shows one message box,
 * terminates the port and returns false.
 */
#include "installer/discovery.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/testing/scripted_port.h"
#include "installer/catalogue.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "platform/platform.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

class DiscoveryTest : public ::testing::Test {
 protected:
  // Each test starts with the marker at 10, so a marker left by an earlier test cannot pass.
  void SetUp() override { ResetGlobals(); }

  // A copy of the sample medium as drive D:, prepared as a pressed CD would be.
  void MapSampleMedium() {
    // marksKept_ reports whether hidden and system marks survived on the mapped copy.
    drives_.MapSampleMedium('D', &marksKept_);
    ASSERT_TRUE(sys_.SetCurrentFolder("D:\\").ok());
  }
  void StartIn(const std::string& folder) {
    ASSERT_TRUE(CreateFolderPath(sys_, folder));
    ASSERT_TRUE(sys_.SetCurrentFolder(folder).ok());
  }
  // Discovery leaves the current folder in MORVANTEC: start again from the medium's root.
  Discovery DiscoverFromCd() {
    // Without this, a second discovery would search from inside MORVANTEC and miss it.
    EXPECT_TRUE(sys_.SetCurrentFolder("C:\\CD").ok());
    return DiscoverMedium(s_);
  }
  void Licence(const std::string& bytes) {
    drives_.WriteFile("C:\\CD\\MORVANTEC\\licence.txt", bytes);
  }
  void Edition(const std::string& name) {
    ASSERT_TRUE(CreateFolderPath(sys_, "C:\\CD\\MORVANTEC\\" + name));
  }

  TempDrives drives_;
  Platform& sys_ = drives_.platform();
  bool marksKept_ = false;  // hidden and system marks need user extended attributes
  ScriptedPort port_;
  // Discovery reads files through sys_ and shows boxes and termination through port_.
  const Services s_{sys_, port_};
};

TEST_F(DiscoveryTest, SampleMediumFromDriveRoot) {
  MapSampleMedium();
  const Discovery found = DiscoverMedium(s_);
  EXPECT_EQ(SourceRoot, "D:\\MORVANTEC");
  // Listing order; the shared folders are no editions; "ORNA" listed after
  // "ORNA Expert" decides the marker.
  EXPECT_EQ(found.presentCodes, (std::vector<int>{20, 50, 37, 30, 32, 10, 1, 0}));
  // The edition listed last among ORNA and ORNA Expert sets the marker, here ORNA with code 32.
  EXPECT_EQ(SuiteMarker, 32);
  EXPECT_EQ(DefaultDestFolder(10, SuiteMarker), "C:\\MORVANTEC\\ORNA\\");

  // Windows-1252 decoded, CR LF as "\n".
  const std::string& text = found.licenceText;
  EXPECT_TRUE(text.starts_with("CONTRAT DE LICENCE D'UTILISATION DES LOGICIELS MORVANTEC\n\n"));
  EXPECT_NE(text.find("Article 2 - Étendue de la licence\n"), std::string::npos);
  EXPECT_NE(text.find("« j'accepte »"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // 61 line breaks remain after every CR LF pair becomes one "\n".
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 61);
}

TEST_F(DiscoveryTest, SampleMediumTreesAsPrepared) {
  MapSampleMedium();
  // Without kept marks the hidden folder would be listed and the expected tree would not hold.
  if (!marksKept_) GTEST_SKIP() << "no user extended attributes here";
  StringList files, dirs;
  ListTree(s_, "D:\\MORVANTEC\\MIRALD", files, dirs);
  // b\_privé is hidden; two notes.txt in different folders both collected.
  EXPECT_EQ(dirs, (StringList{"D:\\MORVANTEC\\MIRALD", "D:\\MORVANTEC\\MIRALD\\a",
                              "D:\\MORVANTEC\\MIRALD\\a\\a1", "D:\\MORVANTEC\\MIRALD\\b",
                              "D:\\MORVANTEC\\MIRALD\\b\\sous", "D:\\MORVANTEC\\MIRALD\\data"}));
  EXPECT_EQ(files, (StringList{
                       "D:\\MORVANTEC\\MIRALD\\MIRALD.exe",
                       "D:\\MORVANTEC\\MIRALD\\mirald.ini",
                       "D:\\MORVANTEC\\MIRALD\\a\\notes.txt",
                       "D:\\MORVANTEC\\MIRALD\\a\\a1\\modèle.txt",
                       "D:\\MORVANTEC\\MIRALD\\b\\planche.dat",
                       "D:\\MORVANTEC\\MIRALD\\b\\sous\\notes.txt",
                       "D:\\MORVANTEC\\MIRALD\\data\\ezx1.zip",
                       "D:\\MORVANTEC\\MIRALD\\data\\lisezmoi.txt",
                   }));
  EXPECT_EQ(ListFolder(s_, "D:\\MORVANTEC\\T_VOLARE", "*.*", ListKinds::Files),
            (StringList{"Lisezmoi.txt", "T_VOLARE.exe", "T_VOLARE.hlp"}));
  // ORNA Exercices is present but holds no visible files.
  EXPECT_EQ(ListFolder(s_, "D:\\MORVANTEC\\ORNA Exercices", "*.*", ListKinds::Files), StringList{});
}

TEST_F(DiscoveryTest, EditionsMatchExactlyAndTheLaterOrnaWins) {
  StartIn("C:\\CD");
  Licence("x");
  Discovery found = DiscoverFromCd();
  EXPECT_EQ(SourceRoot, "C:\\CD\\MORVANTEC");
  // A licence alone gives no editions, and the marker keeps its reset value of 10.
  EXPECT_TRUE(found.presentCodes.empty());
  EXPECT_EQ(SuiteMarker, 10);

  Edition("T_VOLARE demo");
  Edition("orna");
  Edition("ORNA Expert");
  Edition("Divers");
  found = DiscoverFromCd();
  // Names must match exactly: "orna" in lower case, "T_VOLARE demo" and "Divers" are not editions,
  // so only ORNA Expert (30) is found.
  EXPECT_EQ(found.presentCodes, std::vector<int>{30});
  EXPECT_EQ(SuiteMarker, 30);

  Edition("ORNA Accord");
  uint32_t attributes = 0;
  if (!sys_.SetAttributes("C:\\CD\\MORVANTEC\\ORNA Accord", kAttrHidden).ok() ||
      !sys_.GetAttributes("C:\\CD\\MORVANTEC\\ORNA Accord", &attributes).ok() ||
      (attributes & kAttrHidden) == 0) {
    GTEST_SKIP() << "no user extended attributes here";
  }
  // A hidden edition folder is ignored, so ORNA Accord adds nothing.
  EXPECT_EQ(DiscoverFromCd().presentCodes, std::vector<int>{30});
}

TEST_F(DiscoveryTest, LicenceEncodingsAndLineBreaks) {
  StartIn("C:\\CD");
  Licence("Premi\xE8re ligne\r\nDeuxi\xE8me\rTroisi\xE8me\n\x80 fin");
  // CR LF, a lone CR and a lone LF all become "\n"; without a byte-order mark the bytes are read
  // as Windows-1252, where 0x80 is the euro sign.
  EXPECT_EQ(DiscoverFromCd().licenceText, "Première ligne\nDeuxième\nTroisième\n€ fin");
  Licence("\xEF\xBB\xBFPremière ligne\r\nÉté");
  // With the mark and valid UTF-8 after it, the text is taken as UTF-8 and the mark is dropped.
  EXPECT_EQ(DiscoverFromCd().licenceText, "Première ligne\nÉté");
  // A byte-order mark before text that is no UTF-8 after all.
  Licence("\xEF\xBB\xBF\xC9t\xE9");
  // The mark is still dropped, and the rest falls back to Windows-1252.
  EXPECT_EQ(DiscoverFromCd().licenceText, "Été");
}

TEST_F(DiscoveryTest, MissingFilesShowTheBoxAndTerminate) {
  StartIn("C:\\CD");
  Discovery found;
  // No MORVANTEC folder fails; editions without licence.txt fail as well, each with its own box.
  EXPECT_FALSE(RunStartupDiscovery(s_, &found));  // no MORVANTEC at all
  Edition("T_VOLARE");
  Edition("ORNA");
  EXPECT_FALSE(RunStartupDiscovery(s_, &found));  // editions but no licence
  // A failed run leaves the marker at 10 even though ORNA is present.
  EXPECT_EQ(SuiteMarker, 10);
  ASSERT_EQ(port_.boxes.size(), 2u);
  for (const auto& box : port_.boxes) {
    EXPECT_EQ(box.request.text, "Fichiers absents : abandon de la procédure.");
    EXPECT_EQ(box.request.caption, "Confirmation");
    EXPECT_EQ(box.request.buttons, BoxButtons::Ok);
  }
  EXPECT_TRUE(port_.terminated);

  port_.terminated = false;
  Licence("Licence");
  // The failed runs may have moved the current folder, so discovery is restarted from the medium's
  // root.
  ASSERT_TRUE(sys_.SetCurrentFolder("C:\\CD").ok());
  EXPECT_TRUE(RunStartupDiscovery(s_, &found));
  // Codes follow the listing order: ORNA (32) before T_VOLARE (0).
  EXPECT_EQ(found.presentCodes, (std::vector<int>{32, 0}));
  EXPECT_FALSE(port_.terminated);
  // A successful run shows no further box.
  EXPECT_EQ(port_.boxes.size(), 2u);
}

}  // namespace
}  // namespace morv
