// The component and the extraction library together, as the installer uses
// them: a directory read, then one request per listed entry, on archives
// made by real tools and on hand-made ZIP64 and broken ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive/archive.h"
#include "archive/archive_messages.h"
#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/scoped.h"
#include "support/zip_builder.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using testing::BuildZip;
using testing::Item;
using testing::Put16;
using testing::Put32;
using testing::ZipItem;

// Relative path -> content of every file below root but the archive itself.
std::map<std::string, std::string> Files(const fs::path& root) {
  auto files = FilesBelow(root);
  files.erase("a.zip");
  return files;
}

// What came of one archive.
struct Expansion {
  bool read = false;  // ZipFileName kept
  std::vector<std::string> names;
  std::vector<std::string> failed;  // entries whose request did not extract exactly one
  int64_t leading = 0;
  std::vector<std::string> boxes;
  std::string lastMessage;
};

class WithLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterXtrDll();
    drives_.WriteFile("C:\\w\\.keep", "");
    host_ = drives_.Host("C:\\w");
  }

  // Puts bytes as a.zip into a folder of its own, made current, and expands
  // it there as the installer does.
  Expansion Expand(const std::string& folder, const std::string& bytes,
                   CodePageMode mode = CodePageMode::Auto) {
    drives_.WriteFile("C:\\w\\" + folder + "\\a.zip", bytes);
    EXPECT_TRUE(drives_.platform().SetCurrentFolder("C:\\w\\" + folder).ok());
    port_.boxes.clear();
    Expansion x;
    TArchive a(drives_.platform(), port_);
    a.CodePage = mode;
    a.SetZipFileName("a.zip");
    x.read = !a.ZipFileName().empty();
    x.leading = a.LeadingDataSize();
    for (size_t i = 0; i < a.Entries().size(); ++i) {
      x.names.push_back(a.EntryAt(i).EntryName);
      a.FileSpecs = {x.names.back()};
      a.ExtractOptions = ExtractDirNames | ExtractOverwrite;
      a.ExtractSelected();
      if (a.ExtractedCount() != 1) x.failed.push_back(x.names.back());
    }
    x.boxes = port_.BoxTexts();
    x.lastMessage = a.LastMessage();
    EXPECT_TRUE(drives_.platform().SetCurrentFolder("C:\\w").ok());
    return x;
  }

  // What the library extracts of a.zip in folder when asked for everything.
  int32_t LibraryAlone(const std::string& folder) {
    const std::string archive = "C:\\w\\" + folder + "\\a.zip";
    const std::string base = "C:\\w\\" + folder;
    UnzipRequest r{};
    r.version = GetXtrDllVersion();
    r.password = "";
    r.dirNames = r.overwrite = -1;
    r.archive = archive.c_str();
    r.baseDir = base.c_str();
    r.check = kUnzipRequestCheck;
    return XtrDllExec(&r);
  }

  TempDrives drives_;
  ScopedSys library_{drives_.platform()};
  ScriptedPort port_;
  std::string host_;
};

TEST_F(WithLibraryTest, Zip64ArchivesFromRealToolsAreReadWholeAndExtracted) {
  // zip reading standard input writes ZIP64 end records with every 32-bit
  // field valid; -fz writes them everywhere; python, its limit lowered,
  // moves sizes and offsets into extra fields in every combination; 7-Zip
  // writes none. ref-NAME is unzip's tree of each.
  const fs::path made = Fixture("archive/zip64");
  const std::string stub = ReadHostFile(made / "stub");
  for (const std::string name : {"stdin", "forced", "python", "seven"}) {
    const std::string bytes = ReadHostFile(made / (name + ".zip"));
    EXPECT_EQ(bytes.find(std::string("PK\6\6", 4)) != std::string::npos, name != "seven") << name;
    for (bool stubbed : {false, true}) {
      SCOPED_TRACE(name + (stubbed ? " behind a stub" : ""));
      const std::string folder = name + (stubbed ? "-stub" : "");
      const Expansion x = Expand(folder, stubbed ? stub + bytes : bytes);
      EXPECT_TRUE(x.read);
      EXPECT_TRUE(x.failed.empty());
      EXPECT_EQ(x.boxes, stubbed ? std::vector<std::string>{MessageFallback(10203)}
                                 : std::vector<std::string>{});
      EXPECT_EQ(x.leading, stubbed ? 1000 : 0);
      EXPECT_EQ(Files(HostPath(host_) / folder), Files(made / ("ref-" + name)));
    }
  }
}

TEST_F(WithLibraryTest, Zip64ValuesInEveryCombination) {
  const std::string stub(700, 's');
  for (uint8_t mask = 0; mask < 16; ++mask) {
    std::vector<ZipItem> items = {Item("un.txt", "premier"), Item("deux/b.txt", "second contenu"),
                                  Item("vide.txt")};
    for (auto& item : items) item.zip64 = mask;
    testing::Zip64End end;
    end.present = true;
    end.markCounts = mask & 1;
    end.markSize = mask & 2;
    end.markOffset = mask & 4;
    const std::string bytes = BuildZip(items, "", end).bytes;
    for (bool stubbed : {false, true}) {
      SCOPED_TRACE("mask " + std::to_string(mask) + (stubbed ? " behind a stub" : ""));
      const std::string folder = "m" + std::to_string(mask) + (stubbed ? "s" : "");
      const Expansion x = Expand(folder, stubbed ? stub + bytes : bytes);
      EXPECT_TRUE(x.read);
      EXPECT_EQ(x.names, (std::vector<std::string>{"un.txt", "deux\\b.txt", "vide.txt"}));
      EXPECT_TRUE(x.failed.empty());
      EXPECT_EQ(x.boxes.size(), stubbed ? 1u : 0u);
      EXPECT_EQ(x.leading, stubbed ? int64_t(stub.size()) : 0);
      EXPECT_EQ(Files(host_ + "/" + folder),
                (std::map<std::string, std::string>{
                    {"un.txt", "premier"}, {"deux/b.txt", "second contenu"}, {"vide.txt", ""}}));
    }
  }

  // A size marked but missing from the extra field: that entry alone stays.
  auto z = BuildZip({Item("bon.txt", "bon"), Item("sans.txt", "sans")});
  Put32(z.bytes, z.records[1] + 20, 0xFFFFFFFF);
  const Expansion x = Expand("missing", z.bytes);
  EXPECT_TRUE(x.read);
  EXPECT_EQ(x.failed, std::vector<std::string>{"sans.txt"});
  EXPECT_NE(x.lastMessage.find("sans.txt"), std::string::npos);
  EXPECT_EQ(Files(host_ + "/missing"), (std::map<std::string, std::string>{{"bon.txt", "bon"}}));
}

// Every name the component lists comes out by its own request; an archive
// the component refuses, the library refuses too.
TEST_F(WithLibraryTest, ComponentAndLibraryReadEveryArchiveAlike) {
  const std::vector<ZipItem> plain = {Item("un.txt", "1"), Item("dos/deux.txt", "22")};
  auto z = BuildZip(plain);
  struct Case {
    std::string name;
    std::string bytes;
    CodePageMode mode = CodePageMode::Auto;
    bool read = true;
  };
  std::vector<Case> cases;
  // Comments that the file holds in part, or not at all.
  auto commented = BuildZip(plain, std::string(100, 'c'));
  Put16(commented.bytes, commented.endRecord + 20, 300);
  cases.push_back({"past", commented.bytes});
  std::string none = z.bytes;
  Put16(none, z.endRecord + 20, 300);
  cases.push_back({"past-end", none, CodePageMode::Auto, false});
  cases.push_back({"junk", z.bytes + "des octets ajoutés après l'archive"});
  cases.push_back({"stub", std::string(333, '\x7f') + z.bytes});
  cases.push_back(
      {"sig", BuildZip(plain, "voir PK\x05\x06 et la suite du commentaire, assez longue").bytes,
       CodePageMode::Auto, false});
  // Names from Unix (UTF-8 and not), from MS-DOS (code page 850), flagged UTF-8.
  ZipItem flagged = Item("r\xc3\xa9sum\xc3\xa9.txt", "f", 0);
  flagged.flags = 0x0800;
  const std::vector<ZipItem> named = {Item("\xc3\xa9t\xc3\xa9/a.txt", "u", 3),
                                      Item("caf\xe9.txt", "w", 3), Item("\x82t\x82.txt", "d", 0),
                                      flagged};
  for (CodePageMode mode : {CodePageMode::Auto, CodePageMode::Oem, CodePageMode::None})
    cases.push_back({"names" + std::to_string(int(mode)), BuildZip(named).bytes, mode});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Expansion x = Expand(c.name, c.bytes, c.mode);
    EXPECT_EQ(x.read, c.read);
    if (x.read) {
      EXPECT_FALSE(x.names.empty());
      EXPECT_TRUE(x.failed.empty());
    } else {
      EXPECT_EQ(LibraryAlone(c.name), 0);
      EXPECT_EQ(Files(host_ + "/" + c.name).size(), 0u);
    }
  }
}

// End records from a hostile writer: offsets past any file, sizes and
// counts that cannot be. Nothing undefined happens (the sanitizer build
// checks), everything is refused with a message, nothing is written.
TEST_F(WithLibraryTest, HostileZip64RecordsAreRefused) {
  const std::vector<ZipItem> items = {Item("un.txt", "1"), Item("deux.txt", "22")};
  testing::Zip64End end;
  end.present = end.markCounts = end.markSize = end.markOffset = true;
  const size_t record = BuildZip(items, "", end).endRecord - 76;
  struct Field {
    size_t at;  // in the ZIP64 end record
    uint64_t value;
  };
  const Field fields[] = {
      {48, uint64_t{1} << 63}, {48, ~uint64_t{0}},       // the directory's offset
      {40, ~uint64_t{0}},      {40, uint64_t{1} << 63},  // its size
      {32, ~uint64_t{0}},                                // the number of entries
      {4, ~uint64_t{0}},                                 // the record's own size
  };
  int n = 0;
  for (const Field& f : fields) {
    SCOPED_TRACE("field " + std::to_string(f.at));
    std::string bytes = BuildZip(items, "", end).bytes;
    for (int k = 0; k < 8; ++k) bytes[record + f.at + k] = char(f.value >> (8 * k));
    const std::string folder = "h" + std::to_string(n++);
    const Expansion x = Expand(folder, bytes);
    EXPECT_FALSE(x.boxes.empty());
    EXPECT_EQ(x.failed, x.names);
    EXPECT_EQ(Files(host_ + "/" + folder).size(), 0u);
    EXPECT_EQ(LibraryAlone(folder), 0);
  }

  // A volume number no set has.
  auto z = BuildZip(items, "", end);
  Put16(z.bytes, z.endRecord + 4, 0xFFFF);
  Put32(z.bytes, uint32_t(record) + 16, 0x7FFFFFFF);
  const Expansion x = Expand("disk", z.bytes);
  EXPECT_FALSE(x.read);
  EXPECT_EQ(x.boxes, std::vector<std::string>{MessageFallback(10201)});
}

}  // namespace
}  // namespace morv
