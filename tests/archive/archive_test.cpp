#include "archive/archive.h"

#include <gtest/gtest.h>

#include <sstream>

#include "archive/archive_messages.h"
#include "forms/testing/scripted_port.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/zip_builder.h"

namespace morv {
namespace {

using testing::BuildZip;
using testing::Item;
using testing::Put16;
using testing::Put32;
using testing::ZipItem;

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.WriteFile("C:\\w\\.keep", "");
    host_ = drives_.Host("C:\\w");
    ASSERT_TRUE(sys_->SetCurrentFolder("C:\\w").ok());
  }

  // Reads name into a fresh component that records its events.
  std::unique_ptr<TArchive> Open(const std::string& name, bool unattended = false) {
    auto a = std::make_unique<TArchive>(*sys_, port_);
    a->Unattended = unattended;
    a->UseDirOnlyEntries = useDirOnly_;
    a->OnDirUpdate = [this](TArchive&) { ++dirUpdates_; };
    a->OnMessage = [this](TArchive&, int, const std::string& text) { messages_.push_back(text); };
    a->SetZipFileName(name);
    return a;
  }

  void Write(const std::string& name, const std::string& bytes) {
    drives_.WriteFile("C:\\w\\" + name, bytes);
  }

  // Expects one failure of the read: its box, the codes, the emptied name.
  void ExpectFailure(const TArchive& a, int id, size_t listed) {
    EXPECT_EQ(a.LastErrorCode(), id);
    EXPECT_EQ(a.LastMessage(), MessageFallback(id));
    EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{MessageFallback(id)});
    EXPECT_EQ(a.ZipFileName(), "");
    EXPECT_EQ(a.Entries().size(), listed);
    EXPECT_EQ(a.EntryCount(), 0);
    EXPECT_EQ(a.LeadingDataSize(), 0);
  }

  TempDrives drives_;
  Platform* sys_ = &drives_.platform();  // what the components are given
  ScriptedPort port_;
  std::string host_;
  bool useDirOnly_ = false;
  int dirUpdates_ = 0;
  std::vector<std::string> messages_;
};

std::vector<std::string> Names(const TArchive& a) {
  std::vector<std::string> names;
  for (const auto& e : a.Entries()) names.push_back(e.EntryName);
  return names;
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s.empty() ? "-" : s;
}

TEST_F(ArchiveTest, InfoZipArchiveMatchesPythonsReading) {
  // By zip: doc/, doc/sub/, doc/a.txt, big.txt with comments, then
  // doc/a.txt again, stored, and the archive's comment.
  CopyFixture("archive/info", HostPath(host_));
  auto a = Open("arc.zip");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(a->ZipFileName(), "arc.zip");
  EXPECT_EQ(Names(*a), (std::vector<std::string>{"doc\\a.txt", "big.txt"}));
  EXPECT_EQ(a->EntryCount(), 2);
  EXPECT_EQ(a->SkippedFolderEntries(), 2);
  EXPECT_EQ(a->ArchiveComment(), "the archive comment");
  EXPECT_EQ(a->Entries()[0].EntryComment, "comment A");
  EXPECT_EQ(a->Entries()[0].Method, 0);
  EXPECT_EQ(a->Entries()[1].Method, 8);
  EXPECT_EQ(a->LeadingDataSize(), 0);
  EXPECT_EQ(a->DriveRoot(), "C:\\");
  EXPECT_EQ(dirUpdates_, 1);
  EXPECT_EQ(port_.busyCursorCalls, 1);
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);

  // Every field against python's zipfile, folder entries included.
  useDirOnly_ = true;
  std::vector<int> sequence;
  a = Open("arc.zip");
  // As python's zipfile read it at build time.
  const std::string expected = ReadHostFile(Fixture("archive/info/arc.expected"));
  std::ostringstream got;
  for (size_t i = 0; i < a->Entries().size(); ++i) {
    const ArchiveEntry e = a->EntryAt(i);
    EXPECT_EQ(e.ExtraBytes, a->Entries()[i].ExtraBytes);  // the copy shares the buffer
    got << int{e.CreatorVersion} << ' ' << int{e.CreatorHost} << ' ' << e.NeededVersion << ' '
        << e.GeneralFlags << ' ' << e.Method << ' ' << e.ModTimeDate << ' ' << e.Crc << ' '
        << e.PackedSize << ' ' << e.UnpackedSize << ' ' << e.NameLength << ' ' << e.ExtraLength
        << ' ' << e.CommentLength << ' ' << e.FirstVolume << ' ' << e.InternalAttributes << ' '
        << e.ExternalAttributes << ' ' << e.LocalHeaderOffset << ' '
        << Hex(e.ExtraBytes, e.ExtraLength) << ' ' << e.EntryName << '\n';
    if (e.ExtraBytes != nullptr) {
      EXPECT_EQ(e.ExtraBytes[e.ExtraLength], 0);
    }
  }
  EXPECT_EQ(got.str(), expected);
  EXPECT_EQ(a->Entries().size(), 4u);
  EXPECT_EQ(a->SkippedFolderEntries(), 0);
  EXPECT_THROW(a->EntryAt(4), std::out_of_range);
}

TEST_F(ArchiveTest, EventsCountEveryRecordAndANewNameReplacesTheList) {
  Write("h.zip", BuildZip({Item("d/"), Item("d/x"), Item("y")}).bytes);
  Write("g.zip", BuildZip({Item("only")}).bytes);
  TArchive a(*sys_, port_);
  std::vector<std::pair<int, std::string>> seen;
  a.OnNewName = [&](TArchive& sender, int n, const ArchiveEntry& e) {
    EXPECT_EQ(&sender, &a);
    seen.emplace_back(n, e.EntryName);
  };
  a.SetZipFileName("h.zip");
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{2, "d\\x"}, {3, "y"}}));
  a.SetZipFileName("g.zip");
  EXPECT_EQ(Names(a), std::vector<std::string>{"only"});
  EXPECT_EQ(a.SkippedFolderEntries(), 0);
}

TEST_F(ArchiveTest, PrependedStubWithAndWithoutAdjustedOffsets) {
  const size_t stub = 1000;
  // a.txt and b.txt zipped behind 1000 bytes, and the same adjusted by zip -A.
  CopyFixture("archive/stub", HostPath(host_));
  auto a = Open("sfx.zip");
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{MessageFallback(10203)});
  EXPECT_EQ(port_.boxes[0].request.caption, kApplicationTitle);
  EXPECT_EQ(a->LastErrorCode(), 10203);
  EXPECT_EQ(Names(*a), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(a->ZipFileName(), "sfx.zip");
  EXPECT_EQ(a->LeadingDataSize(), static_cast<int64_t>(stub));

  port_.boxes.clear();
  a = Open("adjusted.zip");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(a->Entries().size(), 2u);
  EXPECT_EQ(a->Entries()[0].LocalHeaderOffset, stub);
  EXPECT_EQ(a->LeadingDataSize(), static_cast<int64_t>(stub));
}

TEST_F(ArchiveTest, ToolsNamesAndCodePages) {
  CopyFixture("archive/tools", HostPath(host_));
  // 7-Zip writes UTF-8 names with flag bit 11 on a Unix host.
  auto a = Open("seven.zip");
  EXPECT_EQ(Names(*a), std::vector<std::string>{"été\\ça.txt"});

  // python: a UTF-8 name flagged by bit 11 on a DOS host stays UTF-8.
  a = Open("py.zip");
  EXPECT_EQ(Names(*a), (std::vector<std::string>{"Données\\élève.txt", "plain.txt"}));
  EXPECT_EQ(a->Entries()[0].CreatorHost, 0);
  EXPECT_EQ(a->Entries()[1].EntryComment, "note");

  // Raw bytes: code page 850 from DOS, kept or read as Windows-1252 elsewhere.
  Write("raw.zip",
        BuildZip({Item("\x82t\x82/d\x85.txt", "", 0, 20, "r\x82sum\x82"),
                  Item("caf\xc3\xa9", "", 3), Item("caf\xe9", "", 3), Item("\x82", "", 11, 50),
                  Item("\x82", "", 11, 63), Item("\x87", "", 6)})
            .bytes);
  a = Open("raw.zip");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(Names(*a), (std::vector<std::string>{"été\\dà.txt", "café", "café", "é", "‚", "ç"}));
  EXPECT_EQ(a->Entries()[0].EntryComment, "résumé");

  a = std::make_unique<TArchive>(*sys_, port_);
  a->CodePage = CodePageMode::Oem;
  a->SetZipFileName("raw.zip");
  EXPECT_EQ(a->Entries()[1].EntryName, "caf├®");
  EXPECT_EQ(a->Entries()[3].EntryName, "é");
}

TEST_F(ArchiveTest, BrokenDirectories) {
  const std::vector<ZipItem> items = {Item("a", "1"), Item("dir/"), Item("b", "22")};

  // The end record claims one entry more than there are: the walk meets the
  // end record itself, 22 bytes (short read) or, with a comment, a wrong signature.
  auto z = BuildZip(items);
  Put16(z.bytes, z.endRecord + 8, 4);
  Put16(z.bytes, z.endRecord + 10, 4);
  Write("more.zip", z.bytes);
  auto a = Open("more.zip");
  ExpectFailure(*a, 11013, 2);
  EXPECT_EQ(a->SkippedFolderEntries(), 1);
  EXPECT_EQ(dirUpdates_, 1);
  EXPECT_EQ(messages_, std::vector<std::string>{MessageFallback(11013)});

  z = BuildZip(items, std::string(30, 'c'));
  Put16(z.bytes, z.endRecord + 10, 4);
  Write("more2.zip", z.bytes);
  port_.boxes.clear();
  a = Open("more2.zip");
  ExpectFailure(*a, 11015, 2);

  z = BuildZip(items);
  z.bytes[z.records[1]] = 'X';
  Write("sig.zip", z.bytes);
  port_.boxes.clear();
  ExpectFailure(*Open("sig.zip"), 11015, 1);

  // A central directory cut short: the end record follows part of it but
  // still counts all of it.
  z = BuildZip(items);
  std::string cut = z.bytes.substr(0, z.records[2] + 20) + z.bytes.substr(z.endRecord);
  Put32(cut, cut.size() - 10, static_cast<uint32_t>(z.records[2] + 20 - z.records[0]));
  Write("cut.zip", cut);
  port_.boxes.clear();
  ExpectFailure(*Open("cut.zip"), 11013, 1);

  // Name, extra field and comment running past the end of the file.
  for (auto [field, id] : {std::pair{28, 11017}, {30, 10201}, {32, 11022}}) {
    z = BuildZip(items);
    Put16(z.bytes, z.records[2] + field, 60000);
    Write("long.zip", z.bytes);
    port_.boxes.clear();
    ExpectFailure(*Open("long.zip"), id, 1);
  }

  // A hostile end record: every entry claimed, a directory larger than the file.
  z = BuildZip(items);
  Put16(z.bytes, z.endRecord + 10, 0xFFFF);
  Put32(z.bytes, z.endRecord + 12, 0xFFFFFFF0);
  Write("huge.zip", z.bytes);
  port_.boxes.clear();
  a = Open("huge.zip");
  EXPECT_EQ(a->LastErrorCode(), 10201);
  EXPECT_EQ(port_.BoxTexts(),
            (std::vector<std::string>{MessageFallback(10203), MessageFallback(10201)}));
}

TEST_F(ArchiveTest, DataAfterTheEndRecord) {
  const std::string comment(300, 'k');
  // Pad the stored data so that the archive plus 200 bytes fills whole blocks.
  ZipItem item = Item("f.txt");
  const size_t base = BuildZip({item}, comment).bytes.size();
  item.data.assign((512 - (base + 200) % 512) % 512, 'd');
  const std::string archive = BuildZip({item}, comment).bytes;
  ASSERT_EQ((archive.size() + 200) % 512, 0u);

  Write("padded.zip", archive + std::string(200, '\0'));
  auto a = Open("padded.zip");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(a->LastErrorCode(), 0);
  EXPECT_EQ(a->ArchiveComment(), comment);
  EXPECT_EQ(Names(*a), std::vector<std::string>{"f.txt"});

  std::string tail(200, '\0');
  tail[150] = 1;
  Write("junk.zip", archive + tail);
  a = Open("junk.zip");
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{MessageFallback(10204)});
  EXPECT_EQ(a->ZipFileName(), "junk.zip");
  EXPECT_EQ(Names(*a), std::vector<std::string>{"f.txt"});

  // Zeros, but the file does not end on a block boundary.
  port_.boxes.clear();
  Write("zeros.zip", archive + std::string(100, '\0'));
  a = Open("zeros.zip");
  EXPECT_EQ(a->LastErrorCode(), 10204);
  EXPECT_EQ(port_.boxes.size(), 1u);

  // A comment that stops at its first zero byte, and one cut by the end of the file.
  port_.boxes.clear();
  std::string z = BuildZip({}, "abc").bytes;
  z[z.size() - 2] = '\0';
  Write("zero.zip", z);
  EXPECT_EQ(Open("zero.zip")->ArchiveComment(), "a");
  z = BuildZip({}, "abcdef").bytes;
  Write("short.zip", z.substr(0, z.size() - 3));
  a = Open("short.zip");
  EXPECT_EQ(a->ArchiveComment(), "abc");
  EXPECT_EQ(a->LastErrorCode(), 10204);
}

TEST_F(ArchiveTest, NotAnArchiveMissingAndEmpty) {
  Write("text.zip", std::string(70000, 'x'));
  auto a = Open("text.zip");
  ExpectFailure(*a, 11036, 0);

  // Unattended: the same report without a box.
  port_.boxes.clear();
  a = Open("text.zip", true);
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(a->LastErrorCode(), 11036);
  EXPECT_EQ(a->ZipFileName(), "");
  EXPECT_EQ(messages_.back(), MessageFallback(11036));

  messages_.clear();
  dirUpdates_ = 0;
  a = Open("absent.zip");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(a->ZipFileName(), "absent.zip");
  EXPECT_EQ(a->EntryCount(), 0);
  EXPECT_EQ(dirUpdates_, 1);

  CopyFixture("archive/tools", HostPath(host_));  // empty.zip by python
  EXPECT_EQ(drives_.ReadFile("C:\\w\\empty.zip").size(), 22u);
  a = Open("empty.zip");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_TRUE(a->Entries().empty());
  EXPECT_EQ(a->ZipFileName(), "empty.zip");
  EXPECT_EQ(a->LeadingDataSize(), 0);

  Write("tiny.zip", "PK\x05\x06");
  ExpectFailure(*Open("tiny.zip"), 11036, 0);
}

TEST_F(ArchiveTest, FailuresOfHandlersAreReportedNotThrown) {
  Write("two.zip", BuildZip({Item("a"), Item("b")}).bytes);
  TArchive a(*sys_, port_);
  a.OnNewName = [](TArchive&, int, const ArchiveEntry&) { throw std::runtime_error(" boom"); };
  a.SetZipFileName("two.zip");
  EXPECT_EQ(a.LastMessage(), MessageFallback(10202) + " boom");
  EXPECT_EQ(a.LastErrorCode(), 10202);
  EXPECT_EQ(a.Entries().size(), 1u);
  EXPECT_EQ(a.ZipFileName(), "");

  a.OnNewName = [](TArchive&, int, const ArchiveEntry&) { throw std::bad_alloc(); };
  a.SetZipFileName("two.zip");
  EXPECT_EQ(a.LastMessage(), MessageFallback(10103));
  EXPECT_EQ(port_.boxes.size(), 2u);
  EXPECT_EQ(port_.GetCursor(), Cursor::Default);

  // Even a message handler that throws stays inside the component.
  a.OnNewName = nullptr;
  a.OnMessage = [](TArchive&, int, const std::string&) { throw std::runtime_error("x"); };
  Write("bad.zip", "no archive");
  EXPECT_NO_THROW(a.SetZipFileName("bad.zip"));
  EXPECT_EQ(a.LastErrorCode(), 11036);
}

// Drives and volumes as a test needs them; everything else is the real platform.
class DriveWrapper : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  DriveType type = DriveType::Fixed;
  std::string label;
  uint32_t drives = ~0u;
  std::string fullPrefix;  // replaces the drive of every full path
  DriveType DriveTypeOf(const std::string&) override { return type; }
  uint32_t LogicalDrives() override { return drives; }
  Status GetVolumeInfo(const std::string& root, VolumeInfo* info) override {
    Status s = PlatformWrapper::GetVolumeInfo(root, info);
    info->label = label;
    return s;
  }
  Status FullPath(const std::string& p, std::string* full) override {
    Status s = PlatformWrapper::FullPath(p, full);
    if (!fullPrefix.empty()) *full = fullPrefix + full->substr(2);
    return s;
  }
};

class VolumeTest : public ArchiveTest {
 protected:
  VolumeTest() { sys_ = &wrapper_; }
  DriveWrapper wrapper_{&drives_.platform()};
};

TEST_F(VolumeTest, DrivesThatCannotBeUsed) {
  Write("a.zip", BuildZip({Item("a")}).bytes);
  wrapper_.drives = 0;
  ExpectFailure(*Open("a.zip"), 11004, 0);

  port_.boxes.clear();
  wrapper_.drives = ~0u;
  wrapper_.fullPrefix = "1:";
  ExpectFailure(*Open("a.zip"), 11003, 0);

  port_.boxes.clear();
  wrapper_.fullPrefix = "c:";
  auto a = Open("a.zip");
  EXPECT_EQ(a->DriveRoot(), "C:\\");
  EXPECT_EQ(a->EntryCount(), 1);
}

TEST_F(VolumeTest, MultiVolumeSets) {
  // Two volumes: the directory starts on the first and goes on on the second.
  auto z = BuildZip({Item("a", "1"), Item("b", "2"), Item("c")});
  const std::string first = z.bytes.substr(0, z.records[2]);
  std::string last = z.bytes.substr(z.records[2]);
  const size_t end = z.endRecord - z.records[2];
  Put16(last, end + 4, 1);  // this disk
  Put16(last, end + 6, 0);  // disk of the directory
  Write("set001.zip", first);
  Write("set002.zip", last);
  auto a = Open("set002.zip");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(Names(*a), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(a->IsMultiVolume());
  EXPECT_EQ(a->LastVolumeNumber(), 1);
  EXPECT_EQ(a->CurrentVolume(), 1);

  // The first volume missing on a fixed drive.
  Write("lone002.zip", last);
  ExpectFailure(*Open("lone002.zip"), 11001, 0);

  // A removable drive asks for the disk; Cancel ends the read silently.
  port_.boxes.clear();
  wrapper_.type = DriveType::Removable;
  port_.boxAnswers = {kResultCancel};
  a = Open("set002.zip");
  ASSERT_EQ(port_.boxes.size(), 1u);
  EXPECT_EQ(port_.boxes[0].request.text, "Please insert disk volume 1 of 2\r\nin drive: C:\\");
  EXPECT_EQ(port_.boxes[0].request.buttons, BoxButtons::OkCancel);
  EXPECT_EQ(port_.boxes[0].request.caption, kApplicationTitle);
  EXPECT_EQ(a->LastErrorCode(), 11007);
  EXPECT_EQ(a->ZipFileName(), "");

  // A disk labelled as the wanted volume is read under the same name; here
  // it holds the last volume again, so the walk asks for volume 2, and a
  // disk with the wrong label is asked for again.
  port_.boxes.clear();
  wrapper_.label = "PKBACK# 001";
  port_.boxAnswers = {kResultOk, kResultOk, kResultCancel};
  Write("same.zip", last);
  a = Open("same.zip");
  EXPECT_EQ(port_.BoxTexts(),
            (std::vector<std::string>{"Please insert disk volume 1 of 2\r\nin drive: C:\\",
                                      "Please insert disk volume 2 of 2\r\nin drive: C:\\",
                                      "Please insert disk volume 2 of 2\r\nin drive: C:\\"}));
  EXPECT_EQ(a->VolumeLabel(), "PKBACK# 001");
  EXPECT_EQ(a->LastErrorCode(), 11007);

  port_.boxes.clear();
  a = Open("set002.zip", true);
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(a->LastErrorCode(), 11025);

  // No end record in the first volume of a set: the label decides the message.
  Write("first.zip", "PK\x07\x08PK\x03\x04" + std::string(100, 'x'));
  for (auto [label, id] : {std::pair{"PKBACK# 001", 11037}, {"PKBACK# 002", 11045}, {"", 11045}}) {
    wrapper_.label = label;
    EXPECT_EQ(Open("first.zip", true)->LastErrorCode(), id) << label;
  }
  Write("other.zip", std::string(100, 'x'));
  wrapper_.label = "PKBACK# 003";
  EXPECT_EQ(Open("other.zip", true)->LastErrorCode(), 11038);
  wrapper_.label = "PKBACK# x";
  EXPECT_EQ(Open("other.zip", true)->LastErrorCode(), 11036);
}

}  // namespace
}  // namespace morv
