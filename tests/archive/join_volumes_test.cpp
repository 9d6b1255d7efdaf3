/*
 * Tests the joining of split zip sets, where the archive is opened through its last volume and the
 * parts are joined in the temp folder before extraction. JoinPlatform adds a drive type and a
 * switch that makes every open for writing fail. The library and TArchive share this platform, so
 * both meet the same faults. WriteSet builds a three-part set by hand with known offsets.
 * FailureAfter first reads a sound set, then breaks one thing, and checks the error number, the
 * box and that no temp file remains.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive.h"
#include "archive/archive_messages.h"
#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
#include "platform/testing/fault_platform.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/scoped.h"
#include "support/zip_builder.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using testing::Crc32;
using testing::Item;
using testing::Put16;
using testing::Put32;

// The fault platform, with a drive type and a joined copy that cannot be opened.
class JoinPlatform : public FaultPlatform {
 public:
  using FaultPlatform::FaultPlatform;
  // Makes every OpenForWrite fail with kErrorAccessDenied; the 11009 case uses it.
  bool failWrite = false;
  // Returned for every path; setting it to Removable brings up the insert-disk prompts.
  DriveType type = DriveType::Fixed;
  DriveType DriveTypeOf(const std::string&) override { return type; }
  Status OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    return failWrite ? Status::Error(kErrorAccessDenied) : FaultPlatform::OpenForWrite(p, f);
  }
};

class JoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterXtrDll();
    // Writing and then removing a file leaves C:\tmp in place and empty, which is the state
    // TempFiles checks against.
    drives_.WriteFile("C:\\tmp\\x", "");
    ASSERT_TRUE(fault_.RemoveFile("C:\\tmp\\x").ok());
    archive_.TempDir = "C:\\tmp";
    archive_.ExtractOptions = ExtractDirNames | ExtractOverwrite;
  }
  // Lists the temp folder without "." and "..". Tests expect it empty after every request, whether
  // it failed or not.
  std::vector<std::string> TempFiles() {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(fault_.ListDirectory("C:\\tmp", "*.*", &entries).ok());
    std::vector<std::string> names;
    for (const auto& e : entries)
      if (e.name != "." && e.name != "..") names.push_back(e.name);
    return names;
  }

  // Entries "a" and "bb" (extra field, 12-byte descriptor) stored: the marker
  // and the local entries (183 bytes; bb's header at 39, name at 69, data at
  // 71, descriptor at 171), changed, cut into set001.zip and set002.zip; the
  // directory alone in set003.zip, whose end record names disk 1 as the last.
  void WriteSet(size_t cut = 183, const std::function<void(std::string&)>& change = nullptr) {
    auto b = Item("bb", std::string(100, 'b'));
    // Flag bit 3 marks that a data descriptor follows the data.
    b.flags = 8;
    b.extra = "XY";
    const std::vector<testing::ZipItem> items = {Item("a", "AAAA"), b};
    auto z = testing::BuildZip(items, "comment");
    std::string data = "PK\x07\x08";
    // The offset advances by 30 plus the name and data sizes: "a" takes 30 + 1 + 4 = 35, so bb's
    // header starts at 4 + 35 = 39, after the marker.
    for (size_t i = 0, at = 0; i < items.size();
         at += 30 + items[i].name.size() + items[i].data.size(), ++i) {
      // The CRC is written into both the local header and the directory record, so that they
      // agree.
      Put32(z.bytes, at + 14, Crc32(items[i].data));
      Put32(z.bytes, z.records[i] + 16, Crc32(items[i].data));
      data += z.bytes.substr(at, 30 + items[i].name.size() + items[i].data.size());
    }
    // 39 + 30 + 2 + 100 = 171, and the 12 descriptor bytes bring the total to 183.
    data += std::string(12, 'd');
    if (change) change(data);
    std::string dir = z.bytes.substr(z.records[0]);
    // These patch the end record's two disk numbers to 1 and the directory offset to 0, because
    // the directory begins set003.zip.
    Put16(dir, kDirEnd + 4, 1);
    Put16(dir, kDirEnd + 6, 1);
    Put32(dir, kDirEnd + 16, 0);
    drives_.WriteFile("C:\\w\\set001.zip", data.substr(0, 30));
    // A cut below 183 shortens the second part, which is how the truncation cases are made.
    drives_.WriteFile("C:\\w\\set002.zip", data.substr(30, cut - 30));
    drives_.WriteFile("C:\\w\\set003.zip", dir);
  }
  static constexpr size_t kDirEnd = 47 + 50;  // the end record in set003.zip

  // Reads a sound set, breaks it and asks for every entry: the failure reported.
  int FailureAfter(const std::function<void()>& breakIt) {
    // The set is read sound before it is broken, so each fault is met during extraction, not while
    // the directory is read.
    WriteSet();
    port_.boxes.clear();
    archive_.SetZipFileName("C:\\w\\set003.zip");
    EXPECT_EQ(archive_.EntryCount(), 2);
    breakIt();
    archive_.ExtractSelected();
    EXPECT_FALSE(port_.boxes.empty());
    EXPECT_EQ(port_.boxes.back().request.text, archive_.LastMessage());
    EXPECT_EQ(archive_.ExtractedCount(), 0);
    EXPECT_TRUE(TempFiles().empty());
    return archive_.LastErrorCode();
  }

  TempDrives drives_;
  ScriptedPort port_;
  JoinPlatform fault_{&drives_.platform()};
  // Joined sets are expanded by the library, which meets the faults too.
  ScopedSys library_{fault_};
  TArchive archive_{fault_, port_};
};

TEST_F(JoinTest, SetsMadeByZipExtractAsTheWholeArchiveDoes) {
  // d/small.txt, rand.bin and seq.txt split by zip into 64 kB parts, as
  // s001.zip … and, with data descriptors (-sp), p001.zip …; ref/ is unzip's
  // tree of the whole.
  const fs::path made = Fixture("archive/join");
  CopyFixture("archive/join", HostPath(drives_.Host("C:\\w")));
  for (const std::string set : {"s", "p"}) {
    int parts = 1;
    uint32_t attributes = 0;
    auto name = [&](int n) {
      return "C:\\w\\" + set + (n < 10 ? "00" : "0") + std::to_string(n) + ".zip";
    };
    while (fault_.GetAttributes(name(parts + 1), &attributes).ok()) ++parts;
    ASSERT_GT(parts, 2);
    const std::string last = name(parts);
    // The last volume gets a known time. The final progress check expects the joined .zip in the
    // temp folder to carry that time.
    ASSERT_TRUE(fault_.SetModifiedTime(last, 1500000000).ok());
    archive_.SetZipFileName(last);
    // The volume number is zero-based, so it equals the number of parts minus one.
    ASSERT_EQ(archive_.LastVolumeNumber(), parts - 1) << set;
    std::vector<std::string> copied;
    archive_.OnMessage = [&](TArchive&, int, const std::string& t) { copied.push_back(t); };
    archive_.OnProgress = [&](TArchive&, int kind, const std::string&, int64_t) {
      const auto names = TempFiles();
      FileInfo info;
      // Kind 3 with exactly one temp file records that file's last four characters and its
      // modified time.
      if (kind == 3 && names.size() == 1 && fault_.GetFileInfo("C:\\tmp\\" + names[0], &info).ok())
        copied.push_back(names[0].substr(names[0].size() - 4) + std::to_string(info.modified));
    };
    ASSERT_TRUE(fault_.MakeFolder("C:\\out" + set).ok());
    ASSERT_TRUE(fault_.SetCurrentFolder("C:\\out" + set).ok());
    archive_.ExtractSelected();
    EXPECT_EQ(archive_.ExtractedCount(), 3);
    EXPECT_TRUE(port_.boxes.empty());
    EXPECT_NE(std::find(copied.begin(), copied.end(), "Copying: d\\small.txt"), copied.end());
    EXPECT_EQ(copied.back(), ".zip1500000000");
    EXPECT_EQ(FilesBelow(HostPath(drives_.Host("C:\\out" + set))), FilesBelow(made / "ref"));
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(JoinTest, RemovableDisksAreAskedFor) {
  WriteSet();
  archive_.SetZipFileName("C:\\w\\set003.zip");
  fault_.type = DriveType::Removable;
  // OK answers the first prompt and Cancel the second, which ends the request with 11007.
  // Unattended, the request ends with 11025.
  port_.boxAnswers = {kResultOk, kResultCancel};
  archive_.ExtractSelected();
  EXPECT_EQ(port_.BoxTexts(),
            (std::vector<std::string>{"Please insert last disk in set\r\nin drive: C:\\",
                                      "Please insert disk volume 1 of 2\r\nin drive: C:\\"}));
  EXPECT_EQ(port_.boxes[0].request.icon, BoxIcon::Error);
  EXPECT_EQ(archive_.LastErrorCode(), 11007);
  EXPECT_TRUE(TempFiles().empty());
  archive_.Unattended = true;
  archive_.ExtractSelected();
  EXPECT_EQ(archive_.LastErrorCode(), 11025);
}

TEST_F(JoinTest, EveryFailureHasItsNumberAndLeavesNoFile) {
  // data rewrites the whole set with a cut and a change; dir patches only the directory volume
  // that WriteSet left.
  auto data = [&](size_t cut, std::function<void(std::string&)> change = nullptr) {
    return [=, this] { WriteSet(cut, change); };
  };
  auto dir = [&](std::function<void(std::string&)> change) {
    return [=, this] {
      std::string d = drives_.ReadFile("C:\\w\\set003.zip");
      change(d);
      drives_.WriteFile("C:\\w\\set003.zip", d);
    };
  };
  const std::vector<std::pair<int, std::function<void()>>> cases = {
      {11031, data(183, [](std::string& d) { d[0] = 'X'; })},
      {11014, data(183, [](std::string& d) { d[39] = 'X'; })},
      {11026, data(183, [](std::string& d) { d[70] = 'x'; })},
      {11012, data(50)},
      {11016, data(70)},
      {11018, data(72, [](std::string& d) { Put16(d, 39 + 28, 2); })},
      {11021, data(150)},
      {11020, data(180)},
      {11015, dir([](std::string& d) { d[47] = 'X'; })},
      {11013, dir([](std::string& d) { Put16(d, kDirEnd + 10, 3); })},
      {11017, dir([](std::string& d) { Put16(d, 28, 0xFFFF); })},
      {11019, dir([](std::string& d) { Put16(d, 30, 0xFFFF); })},
      {11022, dir([](std::string& d) { Put16(d, 32, 0xFFFF); })},
      {11023, dir([](std::string& d) { Put16(d, kDirEnd + 20, 8); })},
      {11038, [&] { drives_.WriteFile("C:\\w\\set003.zip", "no end record"); }},
      {11001, [&] { ASSERT_TRUE(fault_.RemoveFile("C:\\w\\set002.zip").ok()); }},
      {11027, [&] { archive_.TempDir = "C:\\absent\\"; }},
      {11027, [&] { fault_.failRenameAt = fault_.renames + 1; }},
      {11009, [&] { fault_.failWrite = true; }},
      {11024,
       [&] {
         archive_.OnMessage = [](TArchive&, int, const std::string&) {
           throw std::runtime_error(" x");
         };
       }},
  };
  // FailureAfter restores none of these, so the temp folder, the write switch and the handler are
  // reset after each case.
  for (const auto& [id, breakIt] : cases) {
    EXPECT_EQ(FailureAfter(breakIt), id);
    archive_.TempDir = "C:\\tmp";
    fault_.failWrite = false;
    archive_.OnMessage = nullptr;
  }
  // The last case's thrown text " x" follows 11024 in the message.
  EXPECT_EQ(archive_.LastMessage(), kMissingMessageText + std::string("11024 x"));

  // Writes that fail: local header, data, descriptor, directory, end record,
  // comment. The joined copy is 183 - 4 + 97 + 22 + 7 = 305 bytes.
  for (auto [space, id] :
       {std::pair{10, 11028}, {100, 11021}, {170, 11020}, {200, 11029}, {290, 11030}, {300, 11023}})
    EXPECT_EQ(FailureAfter([&] { fault_.diskSpace = space; }), id) << space;

  // Just room for the joined copy and the entries, stored in the other order.
  WriteSet(183, [](std::string& d) { d = d.substr(0, 4) + d.substr(39) + d.substr(4, 35); });
  // Room for the 305-byte joined copy plus the 4 + 100 bytes of the two entries.
  fault_.diskSpace = 305 + 104;
  archive_.SetZipFileName("C:\\w\\set003.zip");
  archive_.ExtractSelected();
  EXPECT_EQ(archive_.ExtractedCount(), 2);
  EXPECT_EQ(drives_.ReadFile("C:\\bb"), std::string(100, 'b'));

  // The number in the name of a last volume without its end record.
  drives_.WriteFile("C:\\w\\x001.zip", drives_.ReadFile("C:\\w\\set003.zip"));
  // The name is read while the file is still sound; the file then loses its end record, and the
  // request reports 11037.
  archive_.SetZipFileName("C:\\w\\x001.zip");
  drives_.WriteFile("C:\\w\\x001.zip", "no end record");
  archive_.ExtractSelected();
  EXPECT_EQ(archive_.LastErrorCode(), 11037);
}

}  // namespace
}  // namespace morv
