/*
 * Tests the file calls of Platform against a TempDrives tree that follows Windows rules. It covers
 * case-insensitive names (accented letters included), wildcard listing masks, attributes, copy,
 * rename and removal, temporary files, replacements that appear only on Close, reserved
 * characters, shares and local-time conversion. Each test builds its own TempDrives, often writes
 * sources straight through the fixture, and compares what Platform reports with what the fixture
 * reads back from the host. Names turns a listing into a set of names, and Marks strips the
 * host-dependent archive and normal bits before attributes are compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/testing/temp_drives.h"
#include "support/files.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// Gathers entry names into a set, so comparisons ignore listing order.
std::set<std::string> Names(const std::vector<DirEntry>& entries) {
  std::set<std::string> names;
  for (const auto& e : entries) names.insert(e.name);
  return names;
}

// The bits a test sets: Windows adds the archive bit to every file written,
// Linux says "normal" when no bit is set.
uint32_t Marks(uint32_t attributes) { return attributes & ~(kAttrArchive | kAttrNormal); }

TEST(Names, FoundWithoutRegardToCase) {
  TempDrives t;
  Platform& p = t.platform();
  // Case folding covers accented letters, so "Été", "ÉTÉ" and "été" all name the same folder.
  t.WriteFile("C:\\Été\\Licence.TXT", "texte");
  EXPECT_EQ(ReadInPieces(p, "c:\\ÉTÉ\\licence.txt"), "texte");
  EXPECT_EQ(ReadInPieces(p, "C:\\été\\LICENCE.txt"), "texte");

  // Writing over another-case name replaces that file.
  std::unique_ptr<WritableFile> w;
  ASSERT_TRUE(p.OpenForWrite("C:\\ÉTÉ\\LICENCE.TXT", &w).ok());
  ASSERT_TRUE(w->Append("neuf", 4).ok());
  ASSERT_TRUE(w->Close().ok());
  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory("C:\\été", "*", &list).ok());
  // There is still one entry, spelled as first written; no second file in the new case appeared.
  EXPECT_EQ(Names(list), (std::set<std::string>{".", "..", "Licence.TXT"}));
  EXPECT_EQ(t.ReadFile("C:\\Été\\Licence.TXT"), "neuf");

  t.WriteFile("C:\\Été\\source.bin", "copie");
  // The target matches the existing Licence.TXT by case-insensitive name, and the copy overwrites
  // it.
  ASSERT_TRUE(
      p.CopyFileTo("C:\\été\\SOURCE.BIN", "c:\\été\\licence.txt", false, nullptr, nullptr).ok());
  EXPECT_EQ(t.ReadFile("C:\\Été\\Licence.TXT"), "copie");
  ASSERT_TRUE(p.ListDirectory("C:\\été", "*", &list).ok());
  // The four entries are ".", "..", Licence.TXT and source.bin, so the copy added none.
  EXPECT_EQ(list.size(), 4u);

  // A name added behind the platform's back is found too.
  t.WriteFile("C:\\Été\\Nouveau.txt", "n");
  // A file written directly on the host is still found under another case.
  EXPECT_EQ(ReadInPieces(p, "C:\\ÉTÉ\\NOUVEAU.TXT"), "n");

  // A name under a file cannot exist.
  uint32_t a = 0;
  // A path through a file gives kErrorPathNotFound, while a trailing backslash after a file gives
  // kErrorInvalidName. A missing leaf and a missing parent are told apart as file and path not
  // found.
  EXPECT_EQ(p.GetAttributes("C:\\Été\\licence.txt\\x", &a).code(), kErrorPathNotFound);
  EXPECT_EQ(p.GetAttributes("C:\\Été\\licence.txt\\", &a).code(), kErrorInvalidName);
  EXPECT_EQ(p.GetAttributes("C:\\Été\\absent.txt", &a).code(), kErrorFileNotFound);
  EXPECT_EQ(p.GetAttributes("C:\\absent\\absent.txt", &a).code(), kErrorPathNotFound);

  ASSERT_TRUE(p.MakeFolder("C:\\Été\\Sous").ok());
  // The existing Sous is found under another case.
  EXPECT_EQ(p.MakeFolder("C:\\ÉTÉ\\SOUS").code(), kErrorAlreadyExists);
  EXPECT_EQ(p.MakeFolder("C:\\absent\\sous").code(), kErrorPathNotFound);
  // A rename that changes only the case succeeds, and the listing shows the new spelling. The mask
  // "s*" matches SOUS and source.bin alike.
  ASSERT_TRUE(p.RenameFile("C:\\été\\sous", "C:\\été\\SOUS", false).ok());
  ASSERT_TRUE(p.ListDirectory("C:\\été", "s*", &list).ok());
  EXPECT_EQ(Names(list), (std::set<std::string>{"SOUS", "source.bin"}));
}

TEST(Listing, MasksDotsAndAttributes) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\D\\ezx1.zip", "1234");
  t.WriteFile("C:\\D\\EZX2.ZIP", "");
  t.WriteFile("C:\\D\\readme", "");
  t.WriteFile("C:\\D\\a.b.c", "");
  t.WriteFile("C:\\D\\.cache", "");
  ASSERT_TRUE(p.MakeFolder("C:\\D\\Sub").ok());
  std::vector<DirEntry> list;
  auto names = [&](const std::string& mask) {
    EXPECT_TRUE(p.ListDirectory("C:\\D", mask, &list).ok()) << mask;
    return Names(list);
  };
  using S = std::set<std::string>;
  // "*.*" matches every name, including those with no dot (readme, Sub), and "." and ".." appear
  // in a folder below the root.
  EXPECT_EQ(names("*.*"),
            (S{".", "..", "ezx1.zip", "EZX2.ZIP", "readme", "a.b.c", ".cache", "Sub"}));
  EXPECT_EQ(names("*"), names("*.*"));
  EXPECT_EQ(names("ezx*.zip"), (S{"ezx1.zip", "EZX2.ZIP"}));
  // "?" stands for exactly one character, and the mask itself is matched without regard to case.
  EXPECT_EQ(names("EZX?.ZiP"), (S{"ezx1.zip", "EZX2.ZIP"}));
  // With no ".zip" part the mask must cover the whole name, so ezx1.zip does not match.
  EXPECT_EQ(names("ezx?"), S{});
  EXPECT_EQ(names("*.c"), (S{"a.b.c"}));
  // The trailing ".*" also matches a name with no extension, so readme is listed.
  EXPECT_EQ(names("read*.*"), (S{"readme"}));
  EXPECT_EQ(names("nothing*"), S{});
  // A mask without wildcards matches just that name in any case, and the entry comes back as
  // spelled on disk.
  EXPECT_EQ(names("sub"), (S{"Sub"}));

  ASSERT_TRUE(p.ListDirectory("C:\\D", "*", &list).ok());
  for (const auto& e : list) {
    // Only Sub, "." and ".." carry kAttrDirectory once Marks has stripped the host-dependent bits;
    // every file shows no mark.
    bool folder = e.name == "Sub" || e.name == "." || e.name == "..";
    // A dot-name is not hidden by that alone.
    EXPECT_EQ(Marks(e.attributes), folder ? kAttrDirectory : 0u) << e.name;
    if (e.name == "ezx1.zip") {
      EXPECT_EQ(e.size, 4u);
    }
  }
  // A drive root lists no "." or ".." entries.
  ASSERT_TRUE(p.ListDirectory("C:\\", "*", &list).ok());
  EXPECT_EQ(Names(list).count("."), 0u);
  EXPECT_EQ(Names(list).count(".."), 0u);
  EXPECT_EQ(p.ListDirectory("C:\\absent", "*", &list).code(), kErrorPathNotFound);
  // Listing a file as if it were a folder gives kErrorDirectory.
  EXPECT_EQ(p.ListDirectory("C:\\D\\readme", "*", &list).code(), kErrorDirectory);
}

TEST(Files, CopyRenameRemove) {
  TempDrives t;
  Platform& p = t.platform();
  std::string big(3 << 20, '\0');
  // Three MB of bytes computed from i*7 plus i/251, so the data is not a short repeating pattern.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  t.WriteFile("C:\\src\\big.bin", big);
  ASSERT_TRUE(p.SetModifiedTime("C:\\src\\big.bin", 1000000000).ok());
  ASSERT_TRUE(p.MakeFolder("C:\\dst").ok());
  uint64_t lastDone = 0, lastTotal = 0;
  // The progress callback must see strictly growing done counts, and the last pair it keeps must
  // show the whole size as both done and total.
  const auto slices = [&](uint64_t d, uint64_t tot) {
    EXPECT_GT(d, lastDone);
    lastDone = d;
    lastTotal = tot;
  };
  // The true flag refuses an existing target, as CopyOntoNewTargetsOnly shows; C:\dst\big.bin is
  // new here.
  ASSERT_TRUE(p.CopyFileTo("C:\\src\\big.bin", "C:\\dst\\big.bin", true, slices, nullptr).ok());
  EXPECT_EQ(lastDone, big.size());
  EXPECT_EQ(lastTotal, big.size());
  EXPECT_EQ(t.ReadFile("C:\\dst\\big.bin"), big);
  FileInfo info;
  ASSERT_TRUE(p.GetFileInfo("C:\\dst\\big.bin", &info).ok());
  // The copy keeps the modification time set on the source above.
  EXPECT_EQ(info.modified, 1000000000);
  EXPECT_EQ(info.size, big.size());

  // Read-only files are neither written over nor deleted, as on Windows.
  ASSERT_TRUE(p.SetAttributes("C:\\dst\\big.bin", kAttrReadOnly).ok());
  uint32_t a = 0;
  ASSERT_TRUE(p.GetAttributes("C:\\dst\\big.bin", &a).ok());
  EXPECT_EQ(Marks(a), kAttrReadOnly);
  // Even with replacement allowed (false), a read-only target refuses the copy with
  // kErrorAccessDenied.
  EXPECT_EQ(p.CopyFileTo("C:\\src\\big.bin", "C:\\dst\\big.bin", false, nullptr, nullptr).code(),
            kErrorAccessDenied);
  EXPECT_EQ(p.RemoveFile("C:\\dst\\big.bin").code(), kErrorAccessDenied);
  // The copy keeps the source's attributes.
  ASSERT_TRUE(p.CopyFileTo("C:\\dst\\big.bin", "C:\\dst\\ro.bin", false, nullptr, nullptr).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\dst\\ro.bin", &a).ok());
  EXPECT_EQ(Marks(a), kAttrReadOnly);
  ASSERT_TRUE(p.SetAttributes("C:\\dst\\big.bin", 0).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\dst\\big.bin", &a).ok());
  EXPECT_EQ(Marks(a), 0u);
  // Source and target are the same file spelled in another case. The copy fails with
  // kErrorSharingViolation and the content stays whole.
  EXPECT_EQ(p.CopyFileTo("C:\\dst\\big.bin", "C:\\DST\\BIG.BIN", false, nullptr, nullptr).code(),
            kErrorSharingViolation);
  EXPECT_EQ(t.ReadFile("C:\\dst\\big.bin"), big);
  EXPECT_EQ(p.CopyFileTo("C:\\src\\absent", "C:\\dst\\x", false, nullptr, nullptr).code(),
            kErrorFileNotFound);
  EXPECT_EQ(p.CopyFileTo("C:\\src\\big.bin", "C:\\absent\\x", false, nullptr, nullptr).code(),
            kErrorPathNotFound);
  // A folder given as the source gives kErrorAccessDenied.
  EXPECT_EQ(p.CopyFileTo("C:\\src", "C:\\dst\\x", false, nullptr, nullptr).code(),
            kErrorAccessDenied);

  // Without the replace flag, an existing target, found without regard to case, gives
  // kErrorAlreadyExists.
  EXPECT_EQ(p.RenameFile("C:\\dst\\big.bin", "C:\\src\\BIG.BIN", false).code(),
            kErrorAlreadyExists);
  ASSERT_TRUE(p.RenameFile("C:\\dst\\big.bin", "C:\\src\\BIG.BIN", true).ok());
  // Replacing keeps the existing spelling: the host still has src/big.bin rather than BIG.BIN, and
  // dst/big.bin is gone.
  EXPECT_FALSE(fs::exists(t.Host("C:\\dst") + "/big.bin"));
  EXPECT_TRUE(fs::exists(t.Host("C:\\src") + "/big.bin"));
  EXPECT_EQ(p.RenameFile("C:\\dst\\absent", "C:\\dst\\x", false).code(), kErrorFileNotFound);
  // A read-only file is not replaced.
  t.WriteFile("C:\\dst\\garde.txt", "gardé");
  ASSERT_TRUE(p.SetAttributes("C:\\dst\\garde.txt", kAttrReadOnly).ok());
  t.WriteFile("C:\\dst\\neuf.txt", "neuf");
  // The replace flag does not override a read-only target.
  EXPECT_EQ(p.RenameFile("C:\\dst\\neuf.txt", "C:\\dst\\garde.txt", true).code(),
            kErrorAccessDenied);
  EXPECT_EQ(t.ReadFile("C:\\dst\\garde.txt"), "gardé");

  // A non-empty folder gives kErrorDirNotEmpty, RemoveFolder on a file gives kErrorDirectory, and
  // RemoveFile on a folder gives kErrorAccessDenied.
  EXPECT_EQ(p.RemoveFolder("C:\\src").code(), kErrorDirNotEmpty);
  EXPECT_EQ(p.RemoveFolder("C:\\src\\big.bin").code(), kErrorDirectory);
  EXPECT_EQ(p.RemoveFile("C:\\src").code(), kErrorAccessDenied);
  ASSERT_TRUE(p.RemoveFile("C:\\SRC\\BIG.bin").ok());
  ASSERT_TRUE(p.SetCurrentFolder("C:\\src").ok());
  // The current folder cannot be removed until the current folder moves off it.
  EXPECT_EQ(p.RemoveFolder("C:\\src").code(), kErrorSharingViolation);
  ASSERT_TRUE(p.SetCurrentFolder("C:\\").ok());
  ASSERT_TRUE(p.RemoveFolder("C:\\SRC").ok());
  // The parent is gone, so the error is path not found rather than file not found.
  EXPECT_EQ(p.RemoveFile("C:\\src\\big.bin").code(), kErrorPathNotFound);
}

// The copy that refuses an existing target: what it tells of the source,
// the mode it gives a new file, and a write limit met half-way.
TEST(Files, CopyOntoNewTargetsOnly) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\src\\a.txt", "nouveau");
  t.WriteFile("C:\\dst\\A.TXT", "gardé");
  ASSERT_TRUE(p.SetModifiedTime("C:\\src\\a.txt", 1100000000).ok());
  ASSERT_TRUE(p.SetAttributes("C:\\src\\a.txt", kAttrHidden | kAttrReadOnly).ok());
  FileInfo info;
  // The target already exists as A.TXT. With the true flag the copy refuses it with
  // kErrorFileExists and leaves it untouched; a folder given as target is refused the same way.
  EXPECT_EQ(p.CopyFileTo("C:\\src\\a.txt", "C:\\dst\\a.txt", true, nullptr, &info).code(),
            kErrorFileExists);
  EXPECT_EQ(t.ReadFile("C:\\dst\\A.TXT"), "gardé");
  EXPECT_EQ(p.CopyFileTo("C:\\src\\a.txt", "C:\\dst", true, nullptr, &info).code(),
            kErrorFileExists);

  ASSERT_TRUE(p.CopyFileTo("C:\\src\\a.txt", "C:\\dst\\b.txt", true, nullptr, &info).ok());
  // On success, info describes the source: its hidden and read-only marks, 7 bytes for "nouveau"
  // and its modification time. The new file gets the same marks.
  EXPECT_EQ(Marks(info.attributes), kAttrHidden | kAttrReadOnly);
  EXPECT_EQ(info.size, 7u);
  EXPECT_EQ(info.modified, 1100000000);
  uint32_t a = 0;
  ASSERT_TRUE(p.GetAttributes("C:\\dst\\b.txt", &a).ok());
  EXPECT_EQ(Marks(a), kAttrHidden | kAttrReadOnly);
  EXPECT_EQ(t.ReadFile("C:\\dst\\b.txt"), "nouveau");
}

TEST(Files, TempFilesReadWriteAndSeek) {
  TempDrives t;
  Platform& p = t.platform();
  // TempFolder is returned with its trailing backslash.
  EXPECT_EQ(p.TempFolder().back(), '\\');
  std::string a, b;
  std::unique_ptr<WritableFile> w;
  // With a null writer, CreateFreshFile only makes an empty file; given a writer, it leaves the
  // file open for writing.
  ASSERT_TRUE(p.CreateFreshFile("C:\\", "éxyz", &a, nullptr).ok());
  ASSERT_TRUE(p.CreateFreshFile("C:\\", "éxyz", &b, &w).ok());
  ASSERT_TRUE(w->Append("kept", 4).ok());
  ASSERT_TRUE(w->Close().ok());
  EXPECT_NE(a, b);
  for (const auto& n : {a, b}) {
    // Each name is the folder, then the prefix cut to three characters ("éxy" from "éxyz"), then
    // hex digits, then ".tmp".
    EXPECT_EQ(n.rfind("C:\\éxy", 0), 0u) << n;
    EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
    // "C:\éxy" is 7 bytes because é takes two in UTF-8, so dropping it and the 4 bytes of ".tmp"
    // leaves exactly the hex part.
    std::string hex = n.substr(std::string("C:\\éxy").size(), n.size() - 4 - 7);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << n;
  }
  EXPECT_EQ(t.ReadFile(a), "");
  EXPECT_EQ(t.ReadFile(b), "kept");
  // A missing folder gives kErrorPathNotFound; a file given as the folder gives kErrorDirectory.
  EXPECT_EQ(p.CreateFreshFile("C:\\absent", "x", &a, nullptr).code(), kErrorPathNotFound);
  EXPECT_EQ(p.CreateFreshFile(b, "x", &a, nullptr).code(), kErrorDirectory);

  ASSERT_TRUE(p.OpenForWrite("C:\\f.bin", &w).ok());
  ASSERT_TRUE(w->Append("0123456789", 10).ok());
  ASSERT_TRUE(w->Close().ok());
  std::unique_ptr<ReadableFile> r;
  ASSERT_TRUE(p.OpenForRead("c:\\F.BIN", &r).ok());
  uint64_t size = 0;
  ASSERT_TRUE(r->Size(&size).ok());
  EXPECT_EQ(size, 10u);
  // At offset 7 of 10 bytes, an 8-byte read returns the 3 bytes left, "789". The next read
  // succeeds with 0 bytes, which marks the end.
  ASSERT_TRUE(r->Seek(7).ok());
  char buf[8];
  size_t got = 0;
  ASSERT_TRUE(r->Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "789");
  ASSERT_TRUE(r->Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(got, 0u);
  // Opening a folder for reading gives kErrorAccessDenied.
  EXPECT_EQ(p.OpenForRead("C:\\", &r).code(), kErrorAccessDenied);
  EXPECT_EQ(p.OpenForWrite("C:\\absent\\f", &w).code(), kErrorPathNotFound);

  uint64_t t1 = p.TickCount();
  // TickCount does not go backward between the two calls.
  EXPECT_GE(p.TickCount(), t1);
}

// Names Windows refuses never reach the disk, on either system.
TEST(Names, ReservedCharactersRefused) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\a.txt", "a");
  std::unique_ptr<WritableFile> w;
  // Covers < > " | ? *, a colon after the drive part and a tab; each of the three creating calls
  // refuses every one of these names.
  for (const char* bad : {"C:\\a<b", "C:\\a>b", "C:\\a\"b", "C:\\a|b", "C:\\a?", "C:\\*.txt",
                          "C:\\x\\a:b", "C:\\tab\there"}) {
    EXPECT_EQ(p.OpenForWrite(bad, &w).code(), kErrorInvalidName) << bad;
    EXPECT_EQ(p.MakeFolder(bad).code(), kErrorInvalidName) << bad;
    EXPECT_EQ(p.CopyFileTo("C:\\a.txt", bad, false, nullptr, nullptr).code(), kErrorInvalidName)
        << bad;
  }
  std::vector<DirEntry> list;
  // Only a.txt matches "a*", so no call created an entry for a refused name.
  ASSERT_TRUE(p.ListDirectory("C:\\", "a*", &list).ok());
  EXPECT_EQ(list.size(), 1u);
}

// A CD copied to a server and started from there: the share is listed,
// entered and copied from as a drive is.
TEST(Names, SharesReachedAsDrivesAre) {
  TempDrives t;
  Platform& p = t.platform();
  t.MapShare("serveur", "cd");
  t.WriteFile("\\\\serveur\\cd\\MORVANTEC\\licence.txt", "texte");
  // Server and share names match in any case, and the current folder keeps the spelling it was
  // given.
  ASSERT_TRUE(p.SetCurrentFolder("\\\\SERVEUR\\CD\\morvantec").ok());
  EXPECT_EQ(p.CurrentFolder(), "\\\\SERVEUR\\CD\\morvantec");
  std::vector<DirEntry> list;
  // "." lists the current folder on the share.
  ASSERT_TRUE(p.ListDirectory(".", "*.txt", &list).ok());
  EXPECT_EQ(Names(list), (std::set<std::string>{"licence.txt"}));
  // The leading backslash goes to the root of the share, not of C:, and licence.txt is not there.
  EXPECT_EQ(p.CopyFileTo("\\licence.txt", "C:\\l.txt", false, nullptr, nullptr).code(),
            kErrorFileNotFound);  // the share's root
  // A relative name resolves against the share folder, in any case.
  ASSERT_TRUE(p.CopyFileTo("LICENCE.TXT", "C:\\l.txt", false, nullptr, nullptr).ok());
  EXPECT_EQ(t.ReadFile("C:\\l.txt"), "texte");
  // An unknown share gives kErrorBadNetPath and leaves the current folder as it was.
  EXPECT_EQ(p.SetCurrentFolder("\\\\serveur\\absent").code(), kErrorBadNetPath);
  EXPECT_EQ(p.CurrentFolder(), "\\\\SERVEUR\\CD\\morvantec");
  // Moves back to C:, since the process's working folder follows the current folder.
  ASSERT_TRUE(p.SetCurrentFolder("C:\\").ok());
}

// "Volare " typed in a dialog: made, entered and written into as the folder
// Volare, the one later paths reach, on both systems.
TEST(Names, TrailingSpacesAndPeriodsGoAsOnWindows) {
  TempDrives t;
  Platform& p = t.platform();
  ASSERT_TRUE(p.MakeFolder("C:\\Jeux").ok());
  // The trailing space is dropped, so the folder is made as Volare.
  ASSERT_TRUE(p.MakeFolder("C:\\Jeux\\Volare ").ok());
  // Trailing periods and spaces are also stripped on lookup, so "Volare. " enters the same folder.
  ASSERT_TRUE(p.SetCurrentFolder("C:\\Jeux\\Volare. ").ok());
  EXPECT_EQ(p.CurrentFolder(), "C:\\Jeux\\Volare");
  std::unique_ptr<WritableFile> w;
  // "carte.dat." is written as carte.dat in the current folder.
  ASSERT_TRUE(p.OpenForWrite("carte.dat.", &w).ok());
  ASSERT_TRUE(w->Close().ok());
  ASSERT_TRUE(p.SetCurrentFolder("C:\\").ok());
  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory("C:\\Jeux", "V*", &list).ok());
  // Only one V entry exists, so no second folder kept the trailing characters.
  EXPECT_EQ(Names(list), (std::set<std::string>{"Volare"}));
  EXPECT_TRUE(p.IsFile("C:\\Jeux\\Volare\\carte.dat"));
}

// Archive stamps are wall-clock times: fields out of range carry over, and
// the offset is one of the world's.
TEST(Files, LocalTimeCarriesOver) {
  TempDrives t;
  Platform& p = t.platform();
  const int64_t newYear = p.LocalTimeToEpoch({2025, 1, 1, 12, 0, 0});
  // newYear may differ from the fixed constant by at most 14 hours, the widest zone offset.
  EXPECT_LE(std::abs(newYear - 1735732800), 14 * 3600);
  // Month 13 of 2024 carries into January 2025.
  EXPECT_EQ(p.LocalTimeToEpoch({2024, 13, 1, 12, 0, 0}), newYear);
  // Day 32 of December carries into January 1.
  EXPECT_EQ(p.LocalTimeToEpoch({2024, 12, 32, 12, 0, 0}), newYear);
  // Hour 36 of December 31 is noon on January 1.
  EXPECT_EQ(p.LocalTimeToEpoch({2024, 12, 31, 36, 0, 0}), newYear);
  // Second 60 of 11:59 rolls over to 12:00.
  EXPECT_EQ(p.LocalTimeToEpoch({2025, 1, 1, 11, 59, 60}), newYear);
  // 2024 is a leap year, so February 30 is one day past the 29th, which is March 1.
  EXPECT_EQ(p.LocalTimeToEpoch({2024, 2, 30, 12, 0, 0}),
            p.LocalTimeToEpoch({2024, 3, 1, 12, 0, 0}));
  // One calendar day later is exactly 86400 seconds.
  EXPECT_EQ(p.LocalTimeToEpoch({2025, 1, 2, 12, 0, 0}) - newYear, 86400);
}

// A replacement takes the place of the file only when closed, over the
// file in whatever case it is spelled; unclosed, it leaves nothing.
TEST(Files, ReplacementsArePutInPlaceWhenClosed) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\d\\LIRE.TXT", "ancien");
  // Returns at once if the open fails. Otherwise it appends, then closes only when asked, so an
  // unclosed writer is dropped when the lambda returns.
  auto write = [&](const std::string& path, const std::string& text, bool close) {
    std::unique_ptr<WritableFile> w;
    Status s = p.OpenReplacement(path, &w);
    if (!s.ok()) return s;
    EXPECT_TRUE(w->Append(text.data(), text.size()).ok());
    return close ? w->Close() : Status::Ok();
  };
  // Lists the folder's names without "." and "..".
  auto names = [&] {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(p.ListDirectory("C:\\d", "*", &entries).ok());
    std::set<std::string> n = Names(entries);
    n.erase(".");
    n.erase("..");
    return n;
  };
  ASSERT_TRUE(write("C:\\d\\lire.txt", "coupé", false).ok());
  ASSERT_TRUE(write("C:\\d\\neuf.txt", "coupé", false).ok());
  // Neither unclosed replacement leaves a trace: there is no neuf.txt, and LIRE.TXT keeps its old
  // text.
  EXPECT_EQ(names(), std::set<std::string>{"LIRE.TXT"});
  EXPECT_EQ(t.ReadFile("C:\\d\\LIRE.TXT"), "ancien");

  ASSERT_TRUE(p.SetCurrentFolder("C:\\d").ok());
  // Once closed, the replacement named lire.txt lands over LIRE.TXT and keeps that spelling, while
  // a new name gets a file of its own.
  ASSERT_TRUE(write("lire.txt", "nouveau", true).ok());
  ASSERT_TRUE(write("neuf.txt", "neuf", true).ok());
  EXPECT_EQ(names(), (std::set<std::string>{"LIRE.TXT", "neuf.txt"}));
  EXPECT_EQ(t.ReadFile("C:\\d\\LIRE.TXT"), "nouveau");
  EXPECT_EQ(t.ReadFile("C:\\d\\neuf.txt"), "neuf");
  // IsFile is true for a file named in any case, and false for a folder or a missing name.
  EXPECT_TRUE(p.IsFile("NEUF.TXT"));
  EXPECT_FALSE(p.IsFile("C:\\d"));
  EXPECT_FALSE(p.IsFile("absent.txt"));

  ASSERT_TRUE(p.SetAttributes("neuf.txt", kAttrReadOnly).ok());
  // A read-only target is refused with kErrorAccessDenied, and so is a folder; a missing parent
  // gives kErrorPathNotFound.
  EXPECT_EQ(write("neuf.txt", "x", true).code(), kErrorAccessDenied);
  EXPECT_EQ(write("C:\\d", "x", true).code(), kErrorAccessDenied);
  EXPECT_EQ(write("C:\\absent\\x", "x", true).code(), kErrorPathNotFound);
}

// Stamps read and set through open files belong to those files, whatever
// the path names by then.
TEST(Files, StampsThroughOpenFiles) {
  TempDrives t;
  Platform& p = t.platform();
  std::unique_ptr<WritableFile> w;
  ASSERT_TRUE(p.OpenForWrite("C:\\s.txt", &w).ok());
  ASSERT_TRUE(w->Append("12345", 5).ok());
  // A time set through the writer before Close survives the Close.
  ASSERT_TRUE(w->SetModifiedTime(1000000000).ok());
  ASSERT_TRUE(w->Close().ok());
  // After Close the writer's handle is gone, so the call gives kErrorInvalidHandle.
  EXPECT_EQ(w->SetModifiedTime(1000000000).code(), kErrorInvalidHandle);
  FileInfo info;
  ASSERT_TRUE(p.GetFileInfo("C:\\s.txt", &info).ok());
  EXPECT_EQ(info.modified, 1000000000);

  // The open file moves away and another takes its name.
  std::unique_ptr<ReadableFile> r;
  ASSERT_TRUE(p.OpenForRead("C:\\S.TXT", &r).ok());
  ASSERT_TRUE(p.RenameFile("C:\\s.txt", "C:\\old.txt", false).ok());
  t.WriteFile("C:\\s.txt", "autre contenu");
  uint64_t size = 0;
  int64_t modified = 0;
  // The reader still describes the renamed file, with 5 bytes and the time set above, while the
  // path now holds the 13-byte "autre contenu".
  ASSERT_TRUE(r->Stamp(&size, &modified).ok());
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(modified, 1000000000);
  ASSERT_TRUE(p.GetFileInfo("C:\\s.txt", &info).ok());
  EXPECT_EQ(info.size, 13u);
}

TEST(Attributes, SetReadAndCarriedByCopies) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\f.txt", "x");
  uint32_t a = 0;
  // The directory bit is ignored on a file, so only hidden and read-only are kept, and the listing
  // reports the same marks.
  ASSERT_TRUE(p.SetAttributes("C:\\f.txt", kAttrHidden | kAttrReadOnly | kAttrDirectory).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\F.TXT", &a).ok());
  EXPECT_EQ(Marks(a), kAttrHidden | kAttrReadOnly);
  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory("C:\\", "f.txt", &list).ok());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Marks(list[0].attributes), kAttrHidden | kAttrReadOnly);
  ASSERT_TRUE(p.SetAttributes("C:\\f.txt", 0).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\f.txt", &a).ok());
  EXPECT_EQ(Marks(a), 0u);
  EXPECT_TRUE(p.RemoveFile("C:\\f.txt").ok());

  // Read-only means nothing for a folder.
  ASSERT_TRUE(p.MakeFolder("C:\\d").ok());
  // A folder keeps kAttrSystem and its directory bit but drops read-only.
  ASSERT_TRUE(p.SetAttributes("C:\\d", kAttrSystem | kAttrReadOnly).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\d", &a).ok());
  EXPECT_EQ(Marks(a), kAttrDirectory | kAttrSystem);
  // Setting the attributes of a missing name gives kErrorFileNotFound.
  EXPECT_EQ(p.SetAttributes("C:\\absent", 0).code(), kErrorFileNotFound);

  // A copy carries the source's attributes onto a new file, and onto one it
  // replaces: a plain source leaves the replaced file's marks nowhere.
  t.WriteFile("C:\\plain.txt", "plain");
  t.WriteFile("C:\\marked.txt", "marked");
  ASSERT_TRUE(p.SetAttributes("C:\\marked.txt", kAttrHidden | kAttrSystem).ok());
  ASSERT_TRUE(p.CopyFileTo("C:\\marked.txt", "C:\\copy.txt", false, nullptr, nullptr).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\copy.txt", &a).ok());
  EXPECT_EQ(Marks(a), kAttrHidden | kAttrSystem);
  // Copying the plain source over copy.txt, spelled in another case, clears the hidden and system
  // marks it had.
  ASSERT_TRUE(p.CopyFileTo("C:\\plain.txt", "C:\\COPY.TXT", false, nullptr, nullptr).ok());
  ASSERT_TRUE(p.GetAttributes("C:\\copy.txt", &a).ok());
  EXPECT_EQ(Marks(a), 0u);
  EXPECT_EQ(t.ReadFile("C:\\copy.txt"), "plain");
  // Writing over a hidden file keeps it, as on Windows.
  std::unique_ptr<WritableFile> w;
  // Opened under another case, the hidden and system file takes the new content.
  ASSERT_TRUE(p.OpenForWrite("C:\\MARKED.txt", &w).ok());
  ASSERT_TRUE(w->Append("new", 3).ok());
  ASSERT_TRUE(w->Close().ok());
  EXPECT_EQ(t.ReadFile("C:\\marked.txt"), "new");
}

}  // namespace
}  // namespace morv
