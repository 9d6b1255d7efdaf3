// The extraction library against Info-ZIP unzip on archives made by real
// tools, plus hand-broken archives, through the platform on a temporary
// drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/fault_platform.h"
#include "xtrdll/xtrdll_fixture.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// The passwords, one a line, that every entry of an archive refuses at its
// check byte (found at build time by Python's zipfile). A wrong password
// passes that one-byte check once in 256 tries; such a password would
// decrypt to garbage and fail later, as a corrupt entry.
std::vector<std::string> WrongPasswords(const fs::path& list) {
  std::istringstream in(ReadHostFile(list));
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);) words.push_back(w);
  return words;
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, 0);
  for (auto& c : s) c = char(rng());
  return s;
}

TEST_F(XtrDllTest, ReachedThroughTheModuleService) {
  ModuleHandle module = nullptr;
  ASSERT_TRUE(drives_.platform().LoadModule("xtrdll.dll", &module).ok());
  auto version = reinterpret_cast<GetXtrDllVersionFn>(
      drives_.platform().FindEntryPoint(module, "GetXtrDllVersion"));
  auto exec =
      reinterpret_cast<XtrDllExecFn>(drives_.platform().FindEntryPoint(module, "XtrDllExec"));
  ASSERT_NE(version, nullptr);
  ASSERT_NE(exec, nullptr);
  EXPECT_GE(version(), 170);
  Archives("module");
  const std::string archive = "D:\\zips\\m.zip";
  UnzipRequest r{};
  UnzipFileSpec spec{};
  spec.spec = "a.txt";
  r.password = "";
  r.dirNames = r.overwrite = -1;
  r.specCount = 1;
  r.specs = &spec;
  r.archive = archive.c_str();
  r.check = kUnzipRequestCheck;
  EXPECT_EQ(exec(&r), 1);
  drives_.platform().UnloadModule(module);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "a.txt"), "alpha");
  // A request without the check value is not a request; without a platform
  // for the process the library extracts nothing and throws nothing.
  r.check = 0;
  EXPECT_EQ(exec(&r), 0);
  r.check = kUnzipRequestCheck;
  fs::remove(host_ / "out" / "a.txt");
  {
    ScopedSys none(nullptr);
    EXPECT_EQ(exec(&r), 0);
  }
  EXPECT_FALSE(fs::exists(host_ / "out" / "a.txt"));
}

// Every tool's archives extract to exactly what unzip gives, whole or one
// request per entry, and the current folder stays where it was.
TEST_F(XtrDllTest, TreesMatchUnzipForEveryTool) {
  // Info-ZIP zip deflated, stored and streamed (data descriptors), 7-Zip,
  // and Python's stored/deflated mix written to a pipe.
  const fs::path made = Archives("trees");
  const fs::path src = made / "src";
  for (std::string name :
       {"deflated.zip", "stored.zip", "streamed.zip", "seven.zip", "python.zip"}) {
    SCOPED_TRACE(name);
    const fs::path unzipped = made / ("ref-" + name.substr(0, name.size() - 4));
    auto expected = Tree(unzipped);
    ASSERT_GE(expected.size(), 9u);
    size_t files = 0;
    for (const auto& [rel, content] : expected) files += content != "/";

    ClearOut();
    Job all;
    all.archive = "..\\zips\\" + name;  // relative to the current folder
    EXPECT_EQ(all.Run(), int32_t(files));
    EXPECT_EQ(Tree(host_ / "out"), expected);
    EXPECT_EQ(all.rec.Count(kActionSkipped), 0);
    EXPECT_EQ(all.rec.Count(kActionTotalFiles), 1);
    EXPECT_EQ(all.rec.Count(kActionEndOfWork), 1);
    // Progress pieces add up to the announced total.
    intptr_t pieces = 0;
    for (const auto& c : all.rec.Of(kActionProgress)) pieces += c.value;
    ASSERT_EQ(all.rec.Count(kActionTotalSize), 1);
    EXPECT_EQ(pieces, all.rec.Of(kActionTotalSize)[0].value);
    EXPECT_GT(pieces, 3 << 20);
    // unzip and this library read the same stamps.
    auto theirs = fs::last_write_time(unzipped / "doc" / "guide.txt");
    auto ours = fs::last_write_time(host_ / "out" / "doc" / "guide.txt");
    EXPECT_LE(std::chrono::abs(theirs - ours), std::chrono::seconds(2));

    ClearOut();
    for (const auto& [rel, content] : expected) {
      if (content == "/") continue;
      Job one;
      one.archive = "D:\\zips\\" + name;
      std::string spec = rel;
      std::replace(spec.begin(), spec.end(), '/', '\\');
      one.specs = {spec};
      EXPECT_EQ(one.Run(), 1) << rel;
    }
    auto got = Tree(host_ / "out");
    for (const auto& [rel, content] : expected)
      if (content != "/") {
        EXPECT_EQ(got[rel], content) << rel;
      }
    EXPECT_EQ(drives_.platform().CurrentFolder(), "D:\\out");
  }

  // Data in front of the archive (a self-extractor stub) moves every offset.
  WriteHostFile(Zip("sfx.zip"), Noise(1000, 8) + ReadHostFile(Zip("deflated.zip")));
  ClearOut();
  Job sfx;
  sfx.archive = "D:\\zips\\sfx.zip";
  EXPECT_GT(sfx.Run(), 0);
  EXPECT_EQ(Tree(host_ / "out"), Tree(made / "ref-deflated"));

  // zip streams standard input as ZIP64: its end records and extra fields.
  ASSERT_NE(ReadHostFile(Zip("z64.zip")).find(std::string("PK\x06\x06", 4)), std::string::npos);
  ClearOut();
  Job z64;
  z64.archive = "D:\\zips\\z64.zip";
  z64.specs = {"-"};
  EXPECT_EQ(z64.Run(), 1);
  EXPECT_EQ(Tree(host_ / "out"), Tree(made / "ref-z64"));
  EXPECT_EQ(ReadHostFile(host_ / "out" / "-"), ReadHostFile(src / "doc" / "guide.txt"));
}

TEST_F(XtrDllTest, SwitchesAndBaseFolder) {
  // Entries "nouveau a", "nouveau b", "nouveau c" of 2020-06-01 12:00.
  const fs::path made = Archives("switches");
  auto job = [&](auto tweak) {
    Job j;
    j.archive = "D:\\zips\\s.zip";
    tweak(j);
    return j;
  };
  auto older = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
  auto newer = fs::file_time_type::clock::now();

  // Without folder names, entries land flat.
  Job flat = job([](Job& j) { j.dirNames = false; });
  EXPECT_EQ(flat.Run(), 3);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "a.txt"), "nouveau a");
  EXPECT_FALSE(fs::exists(host_ / "out" / "doc"));

  // Without overwrite: asked first (answer no: skipped), then answer yes.
  WriteHostFile(host_ / "out" / "c.txt", "ancien c");
  Job keep = job([](Job& j) {
    j.overwrite = false;
    j.specs = {"c.txt"};
  });
  EXPECT_EQ(keep.Run(), 0);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "c.txt"), "ancien c");
  ASSERT_EQ(keep.rec.Count(kActionOverwrite), 1);
  ASSERT_EQ(keep.rec.Count(kActionSkipped), 1);
  EXPECT_EQ(keep.rec.Of(kActionSkipped)[0].text, "c.txt");
  Job replace = job([](Job& j) {
    j.overwrite = false;
    j.specs = {"c.txt"};
    j.rec.overwriteAnswer = 1;
  });
  EXPECT_EQ(replace.Run(), 1);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "c.txt"), "nouveau c");

  // Freshen: only older existing files are replaced; nothing is created.
  ClearOut();
  WriteHostFile(host_ / "out" / "doc" / "a.txt", "vieux a");
  fs::last_write_time(host_ / "out" / "doc" / "a.txt", older);
  WriteHostFile(host_ / "out" / "doc" / "b.txt", "récent b");
  fs::last_write_time(host_ / "out" / "doc" / "b.txt", newer);
  Job fresh = job([](Job& j) { j.freshen = true; });
  EXPECT_EQ(fresh.Run(), 1);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "doc" / "a.txt"), "nouveau a");
  EXPECT_EQ(ReadHostFile(host_ / "out" / "doc" / "b.txt"), "récent b");
  EXPECT_FALSE(fs::exists(host_ / "out" / "c.txt"));

  // Update: older replaced, missing created, newer kept.
  fs::last_write_time(host_ / "out" / "doc" / "a.txt", older);
  Job upd = job([](Job& j) { j.update = true; });
  EXPECT_EQ(upd.Run(), 2);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "c.txt"), "nouveau c");
  EXPECT_EQ(ReadHostFile(host_ / "out" / "doc" / "b.txt"), "récent b");

  // Test only: counts the sound entries, writes nothing.
  ClearOut();
  Job test = job([](Job& j) { j.test = true; });
  EXPECT_EQ(test.Run(), 3);
  EXPECT_TRUE(fs::is_empty(host_ / "out"));

  // A base folder instead of the current one; the current folder stays.
  fs::create_directories(host_ / "ailleurs");
  Job based = job([](Job& j) { j.baseDir = "D:\\ailleurs\\"; });
  EXPECT_EQ(based.Run(), 3);
  EXPECT_EQ(ReadHostFile(host_ / "ailleurs" / "doc" / "b.txt"), "nouveau b");
  EXPECT_TRUE(fs::is_empty(host_ / "out"));
  EXPECT_EQ(drives_.platform().CurrentFolder(), "D:\\out");
  Job missing = job([](Job& j) { j.baseDir = "D:\\absent"; });
  EXPECT_EQ(missing.Run(), 0);
  EXPECT_EQ(missing.rec.Count(kActionMessage), 1);

  // The extracted file carries the entry's stamp.
  auto stamp = fs::last_write_time(host_ / "ailleurs" / "c.txt");
  auto source = fs::last_write_time(made / "src" / "c.txt");
  EXPECT_LE(std::chrono::abs(stamp - source), std::chrono::seconds(2));

  // Stopped from the callback: nothing written, no temporary file left.
  ClearOut();
  Job stop = job([](Job& j) { j.rec.stopAt = kActionProgress; });
  EXPECT_EQ(stop.Run(), 0);
  for (const auto& [rel, content] : Tree(host_ / "out")) EXPECT_EQ(content, "/") << rel;
  EXPECT_EQ(stop.rec.Count(kActionStartFile), 1);
  EXPECT_EQ(stop.rec.Count(kActionEndOfWork), 0);
}

TEST_F(XtrDllTest, SpecsMatchAsWindowsDoes) {
  // doc/a.txt, doc/b.txt, doc/ab.txt, doc/notes.md, [x].txt, x.txt, Lisez-Moi.TXT
  Archives("specs");
  auto run = [&](std::vector<std::string> specs) {
    ClearOut();
    Job j;
    j.archive = "D:\\zips\\m.zip";
    j.specs = std::move(specs);
    int32_t n = j.Run();
    std::vector<std::string> names;
    for (const auto& [rel, content] : Tree(host_ / "out"))
      if (content != "/") names.push_back(rel);
    return std::make_pair(n, names);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(run({"doc\\a.txt"}).second, V{"doc/a.txt"});
  EXPECT_EQ(run({"DOC/A.TXT"}).second, V{"doc/a.txt"});
  EXPECT_EQ(run({"lisez-moi.txt"}).second, V{"Lisez-Moi.TXT"});
  EXPECT_EQ(run({"*.*"}).first, 7);
  EXPECT_EQ(run({"doc\\?.txt"}).second, (V{"doc/a.txt", "doc/b.txt"}));
  EXPECT_EQ(run({"*.md", "x.txt"}).second, (V{"doc/notes.md", "x.txt"}));
  EXPECT_EQ(run({"[x].txt"}).second, V{"[x].txt"});
  EXPECT_EQ(run({"doc\\a.txt", "DOC\\A.TXT", "doc\\*"}).first, 4);  // each entry once

  Job none;
  none.archive = "D:\\zips\\m.zip";
  none.specs = {"absent.txt"};
  EXPECT_EQ(none.Run(), 0);
  ASSERT_EQ(none.rec.Count(kActionMessage), 1);
  EXPECT_NE(none.rec.Of(kActionMessage)[0].text.find("absent.txt"), std::string::npos);
}

// A name from a DOS-made archive is stored in code page 850; the spec comes
// converted the way TArchive converts it.
TEST_F(XtrDllTest, DosNamesAreFoundConverted) {
  Archives("dos");  // DOC/R\x90SUM\x90.TXT
  Job j;
  j.archive = "D:\\zips\\dos.zip";
  j.specs = {"doc\\résumé.txt"};
  EXPECT_EQ(j.Run(), 1);
  EXPECT_EQ(ReadHostFile(host_ / "out" / HostPath("DOC/RÉSUMÉ.TXT")), "contenu");
  EXPECT_EQ(j.rec.Of(kActionStartFile).at(0).text, "DOC\\RÉSUMÉ.TXT");
}

TEST_F(XtrDllTest, PasswordsFromRequestOrCallback) {
  // Encrypted by zip with "sesame", the second written to a pipe.
  const fs::path made = Archives("passwords");
  for (std::string name : {"p.zip", "pd.zip"}) {
    SCOPED_TRACE(name);
    const std::string stem = name.substr(0, name.size() - 4);
    ClearOut();
    Job given;
    given.archive = "D:\\zips\\" + name;
    given.password = "sesame";
    EXPECT_EQ(given.Run(), 2);
    EXPECT_EQ(given.rec.Count(kActionPassword), 0);
    EXPECT_EQ(Tree(host_ / "out"), Tree(made / ("ref-" + stem)));

    // Asked through the callback: one wrong answer, then the right one,
    // which then serves the next entry too.
    ClearOut();
    Job asked;
    asked.archive = "D:\\zips\\" + name;
    asked.passwordReqCount = 3;
    const std::vector<std::string> wrongs = WrongPasswords(made / (stem + ".wrong"));
    ASSERT_EQ(wrongs.size(), 3u);
    asked.rec.passwords = {wrongs[0], "sesame"};
    EXPECT_EQ(asked.Run(), 2);
    EXPECT_EQ(asked.rec.Count(kActionPassword), 2);
    EXPECT_EQ(ReadHostFile(host_ / "out" / "petit.txt"), "chut");

    // Never the right one: asked passwordReqCount times per entry, skipped.
    ClearOut();
    Job wrong;
    wrong.archive = "D:\\zips\\" + name;
    wrong.specs = {"secret.txt"};
    wrong.passwordReqCount = 2;
    wrong.rec.passwords = wrongs;
    EXPECT_EQ(wrong.Run(), 0);
    EXPECT_EQ(wrong.rec.Count(kActionPassword), 2);
    ASSERT_EQ(wrong.rec.Count(kActionSkipped), 1);
    EXPECT_NE(wrong.rec.Of(kActionSkipped)[0].code, 0);
    EXPECT_TRUE(fs::is_empty(host_ / "out"));
  }
}

// Some tools write a far longer extra field in the local header than in the
// directory, which moves the data: small entries, encrypted, stored or
// deflated, still come out whole wherever their data starts.
TEST_F(XtrDllTest, LongLocalExtraFieldsMoveTheData) {
  // 150 small entries, each padded by 4 + 2i bytes in its local header.
  const fs::path made = Archives("padded");
  for (std::string name : {"pe.zip", "ps.zip", "pz.zip"}) {
    SCOPED_TRACE(name);
    ClearOut();
    for (int i = 0; i < 150; ++i) {
      Job j;
      j.archive = "D:\\zips\\" + name;
      j.password = "sesame";
      j.specs = {"p" + std::to_string(i) + ".txt"};
      EXPECT_EQ(j.Run(), 1) << i;
    }
    EXPECT_EQ(Tree(host_ / "out"), Tree(made / "src"));
    EXPECT_EQ(Tree(made / ("ref-" + name.substr(0, 2))), Tree(made / "src"));
  }
}

// The directory kept between requests belongs to each request: one made
// from a callback on another archive leaves the running one whole. And two
// archives of one name, size and second are not taken for each other.
TEST_F(XtrDllTest, KeptDirectoryIsSafe) {
  // few.zip: a0.txt … a4.txt; many.zip: b/b0.txt … b/b299.txt, each its
  // number. Twins: un.zip and deux.zip, of one size, another directory.
  const fs::path made = Archives("kept");
  const fs::path src = made / "src";
  fs::create_directories(host_ / "ailleurs");
  bool nested = false;
  Job outer;
  outer.archive = "D:\\zips\\few.zip";
  outer.rec.onCall = [&](const Call& c) {
    if (c.action != kActionStartFile || nested) return;
    nested = true;
    Job inner;
    inner.archive = "D:\\zips\\many.zip";
    inner.baseDir = "D:\\ailleurs";
    EXPECT_EQ(inner.Run(), 300);
  };
  EXPECT_EQ(outer.Run(), 5);
  EXPECT_TRUE(nested);
  for (int i = 0; i < 5; ++i) {
    const std::string name = "a" + std::to_string(i) + ".txt";
    EXPECT_EQ(ReadHostFile(host_ / "out" / name), ReadHostFile(src / name)) << name;
  }
  EXPECT_EQ(Tree(host_ / "out").size(), 5u);
  EXPECT_EQ(ReadHostFile(host_ / "ailleurs" / "b" / "b299.txt"), "299");

  ASSERT_EQ(fs::file_size(Zip("un.zip")), fs::file_size(Zip("deux.zip")));
  fs::copy_file(Zip("un.zip"), Zip("twin.zip"));
  fs::last_write_time(Zip("twin.zip"), fs::last_write_time(Zip("un.zip")));
  Job first;
  first.archive = "D:\\zips\\twin.zip";
  first.specs = {"a.txt"};
  EXPECT_EQ(first.Run(), 1);
  // Removed first: MinGW's copy_file refuses to overwrite.
  fs::remove(Zip("twin.zip"));
  fs::copy_file(Zip("deux.zip"), Zip("twin.zip"));
  fs::last_write_time(Zip("twin.zip"), fs::last_write_time(Zip("un.zip")));
  Job second;
  second.archive = "D:\\zips\\twin.zip";
  second.specs = {"abcdefg.txt"};
  EXPECT_EQ(second.Run(), 1);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "abcdefg.txt"),
            std::string(fs::file_size(Zip("deux.zip")) - 120, 'x'));
}

// A password typed with accented letters opens archives that hold it in
// UTF-8, in the ANSI code page (1252) or in the OEM one (850), as Windows
// tools write them; given with the request or through the callback.
TEST_F(XtrDllTest, AccentedPasswordsMatchWindowsTools) {
  const fs::path made = Archives("accents");
  for (std::string name : {"utf8.zip", "ansi.zip", "oem.zip"}) {
    SCOPED_TRACE(name);
    ClearOut();
    Job given;
    given.archive = "D:\\zips\\" + name;
    given.password = "été";
    EXPECT_EQ(given.Run(), 2);
    EXPECT_EQ(ReadHostFile(host_ / "out" / "secret.txt"),
              ReadHostFile(made / "src" / "secret.txt"));
    ClearOut();
    Job asked;
    asked.archive = "D:\\zips\\" + name;
    asked.rec.passwords = {"été"};
    EXPECT_EQ(asked.Run(), 2);
    EXPECT_EQ(asked.rec.Count(kActionPassword), 1);
    EXPECT_EQ(ReadHostFile(host_ / "out" / "petit.txt"), "chut");
  }
}

// A platform whose open files cannot take a stamp: it is set by path.
TEST_F(XtrDllTest, StampSetByPathWhenTheFileCannotTakeIt) {
  struct Plain : PlatformWrapper {
    using PlatformWrapper::PlatformWrapper;
    struct File : WritableFile {
      std::unique_ptr<WritableFile> out;
      Status Append(const void* d, size_t n) override { return out->Append(d, n); }
      Status Close() override { return out->Close(); }
    };
    Status OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) override {
      auto file = std::make_unique<File>();
      Status st = PlatformWrapper::OpenForWrite(p, &file->out);
      *f = std::move(file);
      return st;
    }
    Status OpenReplacement(const std::string& p, std::unique_ptr<WritableFile>* f) override {
      auto file = std::make_unique<File>();
      Status st = PlatformWrapper::OpenReplacement(p, &file->out);
      *f = std::move(file);
      return st;
    }
  } plain(&drives_.platform());
  Archives("stamps");  // s.zip: s.txt of 2001-09-08 07:06:04
  {
    ScopedSys library(plain);
    Job j;
    j.archive = "D:\\zips\\s.zip";
    EXPECT_EQ(j.Run(), 1);
  }
  FileInfo info;
  ASSERT_TRUE(drives_.platform().GetFileInfo("D:\\out\\s.txt", &info).ok());
  EXPECT_EQ(info.modified, 999925564);  // in Paris, summer time
}

TEST_F(XtrDllTest, UnsafeNamesNeverLeaveTheTarget) {
  // ../evil.txt, a/../../evil2.txt, /abs/root.txt, C:/drive.txt, ok/bon.txt
  Archives("unsafe");
  // python keeps the names as given; check it did.
  ASSERT_NE(ReadHostFile(Zip("t.zip")).find("../evil.txt"), std::string::npos);
  fs::create_directories(host_ / "out" / "deep");
  ASSERT_TRUE(drives_.platform().SetCurrentFolder("D:\\out\\deep").ok());
  Job j;
  j.archive = "D:\\zips\\t.zip";
  EXPECT_EQ(j.Run(), 3);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "deep" / "abs" / "root.txt"), "/abs/root.txt");
  EXPECT_EQ(ReadHostFile(host_ / "out" / "deep" / "drive.txt"), "C:/drive.txt");
  EXPECT_EQ(ReadHostFile(host_ / "out" / "deep" / "ok" / "bon.txt"), "ok/bon.txt");
  EXPECT_FALSE(fs::exists(host_ / "out" / "evil.txt"));
  EXPECT_FALSE(fs::exists(host_ / "evil2.txt"));
  EXPECT_FALSE(fs::exists(host_ / "out" / "evil2.txt"));
  auto skipped = j.rec.Of(kActionSkipped);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].text, "..\\evil.txt");
  EXPECT_EQ(skipped[0].code, int32_t(kErrorBadPathname));
  EXPECT_EQ(j.rec.Count(kActionMessage), 2);
}

// Damaged or unreadable entries never replace a good file, nor leave one
// that looks good.
TEST_F(XtrDllTest, BadEntriesLeaveTheGoodFileAlone) {
  // f.txt deflated, s.txt stored; both in bz.zip (bzip2) and lzma.zip.
  const fs::path made = Archives("bad");
  std::string good = ReadHostFile(Zip("good.zip"));
  std::string stored = ReadHostFile(Zip("stored.zip"));
  // Stored data with one byte changed: a CRC mismatch.
  size_t at = stored.find(ReadHostFile(made / "src" / "s.txt").substr(0, 40));
  ASSERT_NE(at, std::string::npos);
  stored[at + 500] ^= 0x20;
  WriteHostFile(Zip("crc.zip"), stored);
  // Deflated data cut short: the sizes in both headers say less.
  std::string cut = good;
  uint32_t packed;
  std::memcpy(&packed, &cut[18], 4);
  uint32_t shorter = packed / 2;
  std::memcpy(&cut[18], &shorter, 4);
  size_t central = cut.rfind(std::string("PK\x01\x02", 4));
  std::memcpy(&cut[central + 20], &shorter, 4);
  WriteHostFile(Zip("cut.zip"), cut);
  // Methods this library does not inflate.
  std::string deflate64 = good;
  deflate64[8] = 9;
  deflate64[central + 10] = 9;
  WriteHostFile(Zip("deflate64.zip"), deflate64);
  std::string aes = good;  // AES: method 99 on an encrypted entry
  aes[6] |= 1;
  aes[8] = 99;
  aes[central + 8] |= 1;
  aes[central + 10] = 99;
  WriteHostFile(Zip("aes.zip"), aes);

  const std::string previous = "bon fichier d'avant";
  for (std::string name :
       {"crc.zip", "cut.zip", "deflate64.zip", "aes.zip", "bz.zip", "lzma.zip"}) {
    SCOPED_TRACE(name);
    ClearOut();
    WriteHostFile(host_ / "out" / "f.txt", previous);
    WriteHostFile(host_ / "out" / "s.txt", previous);
    Job j;
    j.archive = "D:\\zips\\" + name;
    EXPECT_EQ(j.Run(), 0);
    EXPECT_EQ(ReadHostFile(host_ / "out" / "f.txt"), previous);
    EXPECT_EQ(ReadHostFile(host_ / "out" / "s.txt"), previous);
    // Nothing else in the folder: no temporary file left behind.
    EXPECT_EQ(Tree(host_ / "out").size(), 2u);
    auto skipped = j.rec.Of(kActionSkipped);
    ASSERT_EQ(skipped.size(), name == "bz.zip" || name == "lzma.zip" ? 2u : 1u);
    EXPECT_NE(skipped[0].code, 0);
    EXPECT_EQ(j.rec.Count(kActionMessage), int(skipped.size()));
    if (name == "crc.zip") {
      EXPECT_EQ(j.rec.Count(kActionCrcError), 1);
    }
    Job test;
    test.archive = j.archive;
    test.test = true;
    EXPECT_EQ(test.Run(), 0);
  }
}

// A full disk, a refused write or a vanished drive is reported, and the
// previous file stays.
TEST_F(XtrDllTest, WriteFailuresAreReported) {
  Archives("write");  // sous/f.txt, 600 kB
  struct Case {
    const char* name;
    void (*arm)(FaultPlatform&);
    bool previous;  // a file to replace is there
    int32_t code;
  };
  const Case cases[] = {
      {"disk full", [](FaultPlatform& f) { f.diskSpace = 100000; }, true, int32_t(kErrorDiskFull)},
      {"rename refused", [](FaultPlatform& f) { f.failRenameAt = 1; }, true,
       int32_t(kErrorAccessDenied)},
      {"folder refused", [](FaultPlatform& f) { f.failMakeFolderAt = 1; }, false,
       int32_t(kErrorAccessDenied)},
      // Gone after the writer opened: putting the file in place meets a
      // drive not ready.
      {"drive gone",
       [](FaultPlatform& f) {
         f.vanishDrive = 'D';
         f.vanishAfter = 4;
       },
       true, int32_t(kErrorNotReady)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearOut();
    if (c.previous) WriteHostFile(host_ / "out" / "sous" / "f.txt", "avant");
    FaultPlatform fault(&drives_.platform());
    c.arm(fault);
    Job j;
    j.archive = "D:\\zips\\w.zip";
    {
      ScopedSys library(fault);
      EXPECT_EQ(j.Run(), 0);
    }
    if (c.previous) {
      EXPECT_EQ(ReadHostFile(host_ / "out" / "sous" / "f.txt"), "avant");
      // No temporary file left, but on a drive that is gone it cannot be removed.
      for (const auto& [rel, content] : Tree(host_ / "out"))
        if (rel != "sous" && rel != "sous/f.txt") {
          EXPECT_EQ(c.code, int32_t(kErrorNotReady)) << rel;
          EXPECT_EQ(fs::path(rel).extension(), ".tmp");
        }
    } else {
      EXPECT_TRUE(fs::is_empty(host_ / "out"));
    }
    ASSERT_EQ(j.rec.Count(kActionSkipped), 1);
    EXPECT_EQ(j.rec.Of(kActionSkipped)[0].code, c.code);
    ASSERT_EQ(j.rec.Count(kActionMessage), 1);
    EXPECT_EQ(j.rec.Of(kActionMessage)[0].code, c.code);
  }
}

// The directory is kept between requests, and read again once the archive changes.
TEST_F(XtrDllTest, DirectoryCacheFollowsTheArchive) {
  // c.zip: f0.txt … f799.txt, each its number; c2.zip: a new f2.txt, f3.txt.
  const fs::path made = Archives("cache");
  uint64_t directorySize = 800 * (46 + 8);

  // Counts the bytes read from archives.
  struct Counting : PlatformWrapper {
    using PlatformWrapper::PlatformWrapper;
    struct File : ReadableFile {
      std::unique_ptr<ReadableFile> in;
      uint64_t* total;
      Status Read(void* b, size_t n, size_t* got) override {
        Status st = in->Read(b, n, got);
        *total += *got;
        return st;
      }
      Status Seek(uint64_t o) override { return in->Seek(o); }
      Status Size(uint64_t* s) override { return in->Size(s); }
    };
    Status OpenForRead(const std::string& p, std::unique_ptr<ReadableFile>* f) override {
      auto file = std::make_unique<File>();
      Status st = PlatformWrapper::OpenForRead(p, &file->in);
      file->total = &bytes;
      *f = std::move(file);
      return st;
    }
    uint64_t bytes = 0;
  } counting(&drives_.platform());
  auto one = [&](const std::string& spec) {
    ScopedSys library(counting);
    Job j;
    j.archive = "D:\\zips\\c.zip";
    j.specs = {spec};
    counting.bytes = 0;
    return j.Run();
  };
  EXPECT_EQ(one("f1.txt"), 1);
  EXPECT_GT(counting.bytes, directorySize);
  EXPECT_EQ(one("f2.txt"), 1);
  EXPECT_LT(counting.bytes, 1000u);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "f2.txt"), "2");

  // Same name, new content and size: the new directory is read.
  fs::remove(Zip("c.zip"));
  fs::copy_file(Zip("c2.zip"), Zip("c.zip"));
  EXPECT_EQ(one("f2.txt"), 1);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "f2.txt"), "deux, remplacé");
  EXPECT_EQ(one("f5.txt"), 0);

  // Twins (same name, size and stamp) in two folders, named relative to the
  // current folder: each is its own archive.
  // x.txt holds AAAA in un, BBBB in deux.
  for (std::string twin : {"un", "deux"}) {
    CopyFixture("xtrdll/cache/" + twin, host_ / twin);
    fs::last_write_time(host_ / twin / "c.zip", fs::last_write_time(made / "un" / "c.zip"));
  }
  ASSERT_EQ(fs::file_size(host_ / "un" / "c.zip"), fs::file_size(host_ / "deux" / "c.zip"));
  for (std::string twin : {"un", "deux", "un"}) {
    ASSERT_TRUE(drives_.platform().SetCurrentFolder("D:\\" + twin).ok());
    Job j;
    j.archive = "c.zip";
    j.baseDir = "D:\\out";
    EXPECT_EQ(j.Run(), 1);
    EXPECT_EQ(ReadHostFile(host_ / "out" / "x.txt"), twin == "un" ? "AAAA" : "BBBB");
  }
}

}  // namespace
}  // namespace morv
