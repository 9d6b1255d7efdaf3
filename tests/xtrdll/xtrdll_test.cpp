// The extraction library against Info-ZIP unzip on archives made by real
// tools, plus hand-broken archives, through the POSIX platform on a
// temporary drive.
#include "archive/xtrdll/xtrdll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_platform.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/scoped.h"
#include "support/shell.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

struct Call {
  int32_t action;
  int32_t code;
  intptr_t value;
  std::string text;
};

// Records every callback and answers as told.
struct Recorder {
  std::vector<Call> calls;
  std::vector<std::string> passwords;  // answers to action 8, in turn
  intptr_t overwriteAnswer = 0;
  int32_t stopAt = -1;
  std::function<void(const Call&)> onCall;  // runs inside the callback

  int Count(int32_t action) const {
    int n = 0;
    for (const auto& c : calls) n += c.action == action;
    return n;
  }
  std::vector<Call> Of(int32_t action) const {
    std::vector<Call> out;
    for (const auto& c : calls)
      if (c.action == action) out.push_back(c);
    return out;
  }
};

int32_t RecordCall(UnzipCallbackInfo* info) {
  auto* r = static_cast<Recorder*>(info->caller);
  r->calls.push_back({info->action, info->code, info->value, info->text});
  if (r->onCall) r->onCall(r->calls.back());
  if (info->action == kActionPassword) {
    if (r->passwords.empty()) {
      info->code = 0;
      info->text[0] = 0;
    } else {
      std::strcpy(info->text, r->passwords.front().c_str());
      r->passwords.erase(r->passwords.begin());
      info->code = 1;
    }
  }
  if (info->action == kActionOverwrite) info->value = r->overwriteAnswer;
  return info->action == r->stopAt ? kCallbackStop : kCallbackContinue;
}

// One request, filled as TArchive fills it.
struct Job {
  std::string archive;
  std::vector<std::string> specs;
  std::string password;
  std::string baseDir;
  bool dirNames = true, overwrite = true, freshen = false, update = false, test = false;
  int32_t passwordReqCount = 1;
  Recorder rec;

  int32_t Run() {
    std::vector<UnzipFileSpec> list(specs.size() + 1);
    for (size_t i = 0; i < specs.size(); ++i) list[i].spec = specs[i].c_str();
    UnzipRequest r{};
    r.caller = &rec;
    r.version = GetXtrDllVersion();
    r.callback = &RecordCall;
    r.password = password.c_str();
    r.testOnly = test ? -1 : 0;
    r.fixed40 = -1;
    r.update = update ? -1 : 0;
    r.freshen = freshen ? -1 : 0;
    r.dirNames = dirNames ? -1 : 0;
    r.overwrite = overwrite ? -1 : 0;
    r.specCount = int32_t(specs.size());
    r.archive = archive.c_str();
    r.specs = list.data();
    r.passwordReqCount = passwordReqCount;
    r.baseDir = baseDir.empty() ? nullptr : baseDir.c_str();
    r.check = kUnzipRequestCheck;
    return XtrDllExec(&r);
  }
};

// n passwords that every entry of an encrypted archive refuses at its check
// byte. A wrong password passes that one-byte check once in 256 tries; such
// a password would decrypt to garbage and fail later, as a corrupt entry.
std::vector<std::string> WrongPasswords(const fs::path& zip, size_t n) {
  std::istringstream in(
      ShOutput("python3 -c \"import zipfile,sys\n"
               "z=zipfile.ZipFile(sys.argv[1])\n"
               "def refused(p):\n"
               " for i in z.infolist():\n"
               "  try:\n"
               "   z.open(i,pwd=p.encode()).close()\n"
               "   return False\n"
               "  except RuntimeError:\n"
               "   pass\n"
               " return True\n"
               "print('\\n'.join([p for p in ('faux%d'%k for k in range(64)) if "
               "refused(p)][:int(sys.argv[2])]))\" " +
               Quote(zip) + " " + std::to_string(n)));
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);) words.push_back(w);
  return words;
}

// Relative path -> content ("/" for a folder) of a whole tree.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    out[rel] = e.is_directory() ? "/" : ReadHostFile(e.path());
  }
  return out;
}

// Words in random order: compresses, but not to nothing.
std::string Text(size_t size, unsigned seed) {
  static const char* words[] = {"morvan",  "logiciel", "édition",      "archive", "données",
                                "fichier", "dossier",  "installation", "\n",      "1789"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) s.append(words[rng() % 10]).push_back(' ');
  s.resize(size);
  return s;
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, 0);
  for (auto& c : s) c = char(rng());
  return s;
}

class XtrDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stamps are local time: off UTC, a wrong conversion shows.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    RegisterXtrDll();
    host_ = fs::path(drives_.MapDrive('D'));
    fs::create_directories(host_ / "out");
    fs::create_directories(host_ / "zips");
    ASSERT_TRUE(drives_.platform().SetCurrentFolder("D:\\out").ok());
  }

  // A source tree with nested folders, empty, binary and multi-megabyte files.
  fs::path MakeSource() {
    fs::path src = host_ / "src";
    WriteHostFile(src / "lisezmoi.txt", Text(5000, 1));
    WriteHostFile(src / "vide.txt", "");
    WriteHostFile(src / "doc" / "guide.txt", Text(70000, 2));
    WriteHostFile(src / "doc" / "images" / "logo.bin", Noise(40000, 3));
    WriteHostFile(src / "doc" / "images" / "grand.dat", Text(3 << 20, 4));
    WriteHostFile(src / "prog" / "a" / "b" / "c" / "profond.ini", "[x]\r\ny=1\r\n");
    return src;
  }

  fs::path Zip(const std::string& name) { return host_ / "zips" / name; }

  // Extracts with Info-ZIP unzip into a fresh folder and returns its tree.
  std::map<std::string, std::string> Unzip(const fs::path& zip) {
    fs::path dir = host_ / "unzip";
    fs::remove_all(dir);
    Sh("unzip -o -q " + Quote(zip) + " -d " + Quote(dir));
    return Tree(dir);
  }

  // Empties the current folder without removing it.
  void ClearOut() {
    for (const auto& e : fs::directory_iterator(host_ / "out")) fs::remove_all(e.path());
  }

  TempDrives drives_;
  // The library finds its platform as the process's.
  ScopedSys library_{drives_.platform()};
  fs::path host_;
};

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
  WriteHostFile(host_ / "src" / "a.txt", "alpha");
  Sh("cd " + Quote(host_ / "src") + " && zip -q " + Quote(Zip("m.zip")) + " a.txt");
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
  fs::path src = MakeSource();
  std::string in = "cd " + Quote(src) + " && ";
  Sh(in + "zip -q -r " + Quote(Zip("deflated.zip")) + " .");
  Sh(in + "zip -q -r -0 " + Quote(Zip("stored.zip")) + " .");
  Sh(in + "zip -q -r - . | cat > " + Quote(Zip("streamed.zip")));  // data descriptors
  Sh(in + "7z a -tzip -bd " + Quote(Zip("seven.zip")) + " .");
  // Python: a stored/deflated mix, written to a pipe (data descriptors).
  Sh(in +
     "python3 -c \"import zipfile,os,sys\n"
     "z=zipfile.ZipFile(sys.stdout.buffer,'w')\n"
     "for d,_,fs in sorted(os.walk('.')):\n"
     " for i,f in enumerate(sorted(fs)):\n"
     "  p=os.path.join(d,f)[2:]\n"
     "  z.write(p,p,zipfile.ZIP_STORED if i%2 else zipfile.ZIP_DEFLATED)\n"
     "z.close()\" | cat > " +
     Quote(Zip("python.zip")));

  for (std::string name :
       {"deflated.zip", "stored.zip", "streamed.zip", "seven.zip", "python.zip"}) {
    SCOPED_TRACE(name);
    auto expected = Unzip(Zip(name));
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
    auto unzipped = fs::last_write_time(host_ / "unzip" / "doc" / "guide.txt");
    auto ours = fs::last_write_time(host_ / "out" / "doc" / "guide.txt");
    EXPECT_LE(std::chrono::abs(unzipped - ours), std::chrono::seconds(2));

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
  EXPECT_EQ(Tree(host_ / "out"), Unzip(Zip("deflated.zip")));

  // zip streams standard input as ZIP64: its end records and extra fields.
  Sh("cat " + Quote(src / "doc" / "guide.txt") + " | zip -q " + Quote(Zip("z64.zip")) + " -");
  ASSERT_NE(ReadHostFile(Zip("z64.zip")).find(std::string("PK\x06\x06", 4)), std::string::npos);
  ClearOut();
  Job z64;
  z64.archive = "D:\\zips\\z64.zip";
  z64.specs = {"-"};
  EXPECT_EQ(z64.Run(), 1);
  EXPECT_EQ(Tree(host_ / "out"), Unzip(Zip("z64.zip")));
  EXPECT_EQ(ReadHostFile(host_ / "out" / "-"), ReadHostFile(src / "doc" / "guide.txt"));
}

TEST_F(XtrDllTest, SwitchesAndBaseFolder) {
  WriteHostFile(host_ / "src" / "doc" / "a.txt", "nouveau a");
  WriteHostFile(host_ / "src" / "doc" / "b.txt", "nouveau b");
  WriteHostFile(host_ / "src" / "c.txt", "nouveau c");
  Sh("cd " + Quote(host_ / "src") + " && touch -d '2020-06-01 12:00:00' doc/a.txt doc/b.txt c.txt" +
     " && zip -q -r " + Quote(Zip("s.zip")) + " .");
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
  auto source = fs::last_write_time(host_ / "src" / "c.txt");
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
  fs::path src = host_ / "src";
  for (const char* f : {"doc/a.txt", "doc/b.txt", "doc/ab.txt", "doc/notes.md", "[x].txt", "x.txt",
                        "Lisez-Moi.TXT"})
    WriteHostFile(src / f, f);
  Sh("cd " + Quote(src) + " && zip -q -r " + Quote(Zip("m.zip")) + " .");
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
  Python(
      "import zipfile\n"
      "z=zipfile.ZipFile('dos.zip','w')\n"
      "i=zipfile.ZipInfo('DOC/R_SUM_.TXT',(2021,3,4,5,6,8))\n"
      "i.create_system=0\n"
      "z.writestr(i,'contenu')\n"
      "z.close()\n"
      "d=open('dos.zip','rb').read().replace(b'R_SUM_',b'R\\x90SUM\\x90')\n"
      "open('dos.zip','wb').write(d)",
      host_ / "zips");
  Job j;
  j.archive = "D:\\zips\\dos.zip";
  j.specs = {"doc\\résumé.txt"};
  EXPECT_EQ(j.Run(), 1);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "DOC" / "RÉSUMÉ.TXT"), "contenu");
  EXPECT_EQ(j.rec.Of(kActionStartFile).at(0).text, "DOC\\RÉSUMÉ.TXT");
}

TEST_F(XtrDllTest, PasswordsFromRequestOrCallback) {
  WriteHostFile(host_ / "src" / "secret.txt", Text(20000, 9));
  WriteHostFile(host_ / "src" / "petit.txt", "chut");
  std::string in = "cd " + Quote(host_ / "src") + " && ";
  Sh(in + "zip -q -P sesame " + Quote(Zip("p.zip")) + " secret.txt petit.txt");
  Sh(in + "zip -q -P sesame - secret.txt petit.txt | cat > " + Quote(Zip("pd.zip")));
  for (std::string name : {"p.zip", "pd.zip"}) {
    SCOPED_TRACE(name);
    fs::remove_all(host_ / "unzip");
    Sh("unzip -q -P sesame " + Quote(Zip(name)) + " -d " + Quote(host_ / "unzip"));
    ClearOut();
    Job given;
    given.archive = "D:\\zips\\" + name;
    given.password = "sesame";
    EXPECT_EQ(given.Run(), 2);
    EXPECT_EQ(given.rec.Count(kActionPassword), 0);
    EXPECT_EQ(Tree(host_ / "out"), Tree(host_ / "unzip"));

    // Asked through the callback: one wrong answer, then the right one,
    // which then serves the next entry too.
    ClearOut();
    Job asked;
    asked.archive = "D:\\zips\\" + name;
    asked.passwordReqCount = 3;
    const std::vector<std::string> wrongs = WrongPasswords(Zip(name), 3);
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
  fs::path src = host_ / "src";
  std::string list;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "p" + std::to_string(i) + ".txt";
    WriteHostFile(src / name, Text(5 + size_t(i % 7) * 9, unsigned(i)));
    list += " " + name;
  }
  // Pads entry i's local extra field with 4 + 2i bytes and moves the offsets.
  WriteHostFile(
      host_ / "pad.py",
      "import struct,sys\n"
      "raw=open(sys.argv[1],'rb').read()\n"
      "end=raw.rfind(b'PK\\x05\\x06')\n"
      "count,size,cd=struct.unpack('<HII',raw[end+10:end+20])\n"
      "pos,recs=cd,[]\n"
      "for i in range(count):\n"
      " n,m,k=struct.unpack('<HHH',raw[pos+28:pos+34])\n"
      " recs.append(bytearray(raw[pos:pos+46+n+m+k]))\n"
      " pos+=46+n+m+k\n"
      "offs=[struct.unpack('<I',r[42:46])[0] for r in recs]+[cd]\n"
      "order=sorted(range(count),key=lambda i:offs[i])\n"
      "out=b''\n"
      "for j,i in enumerate(order):\n"
      " a=offs[i]\n"
      " b=min([o for o in offs if o>a])\n"
      " h=bytearray(raw[a:b])\n"
      " n,m=struct.unpack('<HH',h[26:30])\n"
      " pad=4+2*j\n"
      " struct.pack_into('<H',h,28,m+pad)\n"
      " recs[i][42:46]=struct.pack('<I',len(out))\n"
      " out+=bytes(h[:30+n+m])+struct.pack('<HH',0xCAFE,pad-4)+bytes(pad-4)+bytes(h[30+n+m:])\n"
      "cd=len(out)\n"
      "for r in recs: out+=bytes(r)\n"
      "tail=bytearray(raw[end:])\n"
      "struct.pack_into('<I',tail,16,cd)\n"
      "open(sys.argv[1],'wb').write(out+bytes(tail))\n");
  std::string in = "cd " + Quote(src) + " && ";
  Sh(in + "zip -q -P sesame " + Quote(Zip("pe.zip")) + list);
  Sh(in + "zip -q -0 " + Quote(Zip("ps.zip")) + list);
  Sh(in + "zip -q " + Quote(Zip("pz.zip")) + list);
  for (std::string name : {"pe.zip", "ps.zip", "pz.zip"}) {
    SCOPED_TRACE(name);
    Sh("python3 " + Quote(host_ / "pad.py") + " " + Quote(Zip(name)));
    fs::remove_all(host_ / "unzip");
    Sh("unzip -q -P sesame " + Quote(Zip(name)) + " -d " + Quote(host_ / "unzip"));
    ClearOut();
    for (int i = 0; i < 150; ++i) {
      Job j;
      j.archive = "D:\\zips\\" + name;
      j.password = "sesame";
      j.specs = {"p" + std::to_string(i) + ".txt"};
      EXPECT_EQ(j.Run(), 1) << i;
    }
    EXPECT_EQ(Tree(host_ / "out"), Tree(src));
    EXPECT_EQ(Tree(host_ / "unzip"), Tree(src));
  }
}

// Whatever mode an entry made on Unix carries, the file it leaves can be
// replaced by the next installation and carries no setuid, setgid or sticky
// bit; a symbolic link comes out as a file holding its text, and a link
// already in the way is replaced, never followed.
TEST_F(XtrDllTest, UnixModesLeaveReplaceableFilesAndLinksStayText) {
  Python(
      "import zipfile\n"
      "z=zipfile.ZipFile('modes.zip','w')\n"
      "for n,m in [('lecture.txt',0o444),('prog',0o555),('moi.txt',0o400),('suid',0o4755),"
      "('tout',0o7777),('normal.txt',0o644)]:\n"
      " i=zipfile.ZipInfo(n)\n"
      " i.create_system=3\n"
      " i.external_attr=(0o100000|m)<<16\n"
      " z.writestr(i,n)\n"
      "i=zipfile.ZipInfo('lien')\n"
      "i.create_system=3\n"
      "i.external_attr=0o120777<<16\n"
      "z.writestr(i,'../dehors.txt')\n"
      "z.close()",
      host_ / "zips");
  // Info-ZIP stores a link as a link with -y.
  fs::create_directories(host_ / "src");
  WriteHostFile(host_ / "src" / "cible.txt", "cible");
  fs::create_symlink("../../dehors.txt", host_ / "src" / "lien2");
  Sh("cd " + Quote(host_ / "src") + " && chmod 444 cible.txt && zip -q -y " +
     Quote(Zip("links.zip")) + " cible.txt lien2");
  WriteHostFile(host_ / "dehors.txt", "à garder");
  fs::create_symlink(host_ / "dehors.txt", host_ / "out" / "lien");

  const std::map<std::string, mode_t> execs = {
      {"lecture.txt", 0}, {"prog", 0111}, {"moi.txt", 0},   {"suid", 0111}, {"tout", 0111},
      {"normal.txt", 0},  {"lien", 0},    {"cible.txt", 0}, {"lien2", 0}};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    for (const char* zip : {"modes.zip", "links.zip"}) {
      Job j;
      j.archive = std::string("D:\\zips\\") + zip;
      EXPECT_EQ(j.Run(), zip == std::string("modes.zip") ? 7 : 2) << zip;
      EXPECT_EQ(j.rec.Count(kActionSkipped), 0) << zip;
    }
    for (const auto& [name, exec] : execs) {
      struct stat st {};
      ASSERT_EQ(lstat((host_ / "out" / name).c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
      EXPECT_EQ(st.st_mode & 07000, 0u) << name;
      EXPECT_NE(st.st_mode & S_IWUSR, 0u) << name;
      EXPECT_EQ(st.st_mode & 0111, exec) << name;
      uint32_t attributes = 0;
      ASSERT_TRUE(drives_.platform().GetAttributes("D:\\out\\" + name, &attributes).ok());
      EXPECT_EQ(attributes & kAttrReadOnly, 0u) << name;
    }
  }
  EXPECT_EQ(ReadHostFile(host_ / "out" / "lien"), "../dehors.txt");
  EXPECT_EQ(ReadHostFile(host_ / "out" / "lien2"), "../../dehors.txt");
  EXPECT_EQ(ReadHostFile(host_ / "dehors.txt"), "à garder");
}

// The directory kept between requests belongs to each request: one made
// from a callback on another archive leaves the running one whole. And two
// archives of one name, size and second are not taken for each other.
TEST_F(XtrDllTest, KeptDirectoryIsSafe) {
  fs::path src = host_ / "src";
  std::string few, many;
  for (int i = 0; i < 5; ++i) {
    WriteHostFile(src / ("a" + std::to_string(i) + ".txt"), Text(100 + size_t(i), unsigned(i)));
    few += " a" + std::to_string(i) + ".txt";
  }
  for (int i = 0; i < 300; ++i) {
    WriteHostFile(src / "b" / ("b" + std::to_string(i) + ".txt"), std::to_string(i));
    many += " b/b" + std::to_string(i) + ".txt";
  }
  Sh("cd " + Quote(src) + " && zip -q " + Quote(Zip("few.zip")) + few + " && zip -q " +
     Quote(Zip("many.zip")) + many);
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

  // Twins: the second has another directory, the same length and stamp.
  Python(
      "import zipfile,os\n"
      "def make(name,entries):\n"
      " with zipfile.ZipFile(name,'w') as z:\n"
      "  for n,d in entries: z.writestr(zipfile.ZipInfo(n,(2020,5,6,7,8,10)),d)\n"
      "make('un.zip',[('a.txt','aaaaaa'),('bb.txt','bbbbb')])\n"
      "make('deux.zip',[('abcdefg.txt','x'*(os.path.getsize('un.zip')-120))])\n"
      "for n in ('un.zip','deux.zip'): os.utime(n,(1600000000,1600000000))",
      host_ / "zips");
  ASSERT_EQ(fs::file_size(Zip("un.zip")), fs::file_size(Zip("deux.zip")));
  fs::copy_file(Zip("un.zip"), Zip("twin.zip"));
  fs::last_write_time(Zip("twin.zip"), fs::last_write_time(Zip("un.zip")));
  Job first;
  first.archive = "D:\\zips\\twin.zip";
  first.specs = {"a.txt"};
  EXPECT_EQ(first.Run(), 1);
  fs::copy_file(Zip("deux.zip"), Zip("twin.zip"), fs::copy_options::overwrite_existing);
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
  WriteHostFile(host_ / "src" / "secret.txt", Text(3000, 11));
  WriteHostFile(host_ / "src" / "petit.txt", "chut");
  std::string in = "cd " + Quote(host_ / "src") + " && zip -q -P ";
  Sh(in + "'été' " + Quote(Zip("utf8.zip")) + " secret.txt petit.txt");
  Sh(in + "\"$(printf '\\351t\\351')\" " + Quote(Zip("ansi.zip")) + " secret.txt petit.txt");
  Sh(in + "\"$(printf '\\202t\\202')\" " + Quote(Zip("oem.zip")) + " secret.txt petit.txt");
  for (std::string name : {"utf8.zip", "ansi.zip", "oem.zip"}) {
    SCOPED_TRACE(name);
    ClearOut();
    Job given;
    given.archive = "D:\\zips\\" + name;
    given.password = "été";
    EXPECT_EQ(given.Run(), 2);
    EXPECT_EQ(ReadHostFile(host_ / "out" / "secret.txt"),
              ReadHostFile(host_ / "src" / "secret.txt"));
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
  Python(
      "import zipfile\n"
      "zipfile.ZipFile('s.zip','w').writestr(zipfile.ZipInfo('s.txt',(2001,9,8,7,6,4)),'s')",
      host_ / "zips");
  {
    ScopedSys library(plain);
    Job j;
    j.archive = "D:\\zips\\s.zip";
    EXPECT_EQ(j.Run(), 1);
  }
  std::tm tm{4, 6, 7, 8, 8, 101, 0, 0, -1, 0, nullptr};
  struct stat st {};
  ASSERT_EQ(stat((host_ / "out" / "s.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, std::mktime(&tm));
}

TEST_F(XtrDllTest, UnsafeNamesNeverLeaveTheTarget) {
  Python(
      "import zipfile\n"
      "z=zipfile.ZipFile('t.zip','w')\n"
      "for n in ['../evil.txt','a/../../evil2.txt','/abs/root.txt','C:/drive.txt','ok/bon.txt']:\n"
      " z.writestr(n,n)\n"
      "z.close()",
      host_ / "zips");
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
  WriteHostFile(host_ / "src" / "f.txt", Text(300000, 5));
  WriteHostFile(host_ / "src" / "s.txt", Text(1000, 6));
  std::string in = "cd " + Quote(host_ / "src") + " && ";
  Sh(in + "zip -q " + Quote(Zip("good.zip")) + " f.txt && zip -q -0 " + Quote(Zip("stored.zip")) +
     " s.txt");
  std::string good = ReadHostFile(Zip("good.zip"));
  std::string stored = ReadHostFile(Zip("stored.zip"));
  // Stored data with one byte changed: a CRC mismatch.
  size_t at = stored.find(Text(1000, 6).substr(0, 40));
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
  Python(
      "import zipfile\n"
      "for name,m in (('bz.zip',zipfile.ZIP_BZIP2),('lzma.zip',zipfile.ZIP_LZMA)):\n"
      " z=zipfile.ZipFile('../zips/'+name,'w',m)\n"
      " z.write('f.txt')\n"
      " z.write('s.txt')\n"
      " z.close()",
      host_ / "src");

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
  WriteHostFile(host_ / "src" / "sous" / "f.txt", Text(600000, 7));
  Sh("cd " + Quote(host_ / "src") + " && zip -q " + Quote(Zip("w.zip")) + " sous/f.txt");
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
  fs::path src = host_ / "src";
  for (int i = 0; i < 800; ++i)
    WriteHostFile(src / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
  Sh("cd " + Quote(src) + " && zip -q " + Quote(Zip("c.zip")) + " *.txt");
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
  WriteHostFile(src / "f2.txt", "deux, remplacé");
  fs::remove(Zip("c.zip"));
  Sh("cd " + Quote(src) + " && zip -q " + Quote(Zip("c.zip")) + " f2.txt f3.txt");
  EXPECT_EQ(one("f2.txt"), 1);
  EXPECT_EQ(ReadHostFile(host_ / "out" / "f2.txt"), "deux, remplacé");
  EXPECT_EQ(one("f5.txt"), 0);

  // Twins (same name, size and stamp) in two folders, named relative to the
  // current folder: each is its own archive.
  for (std::string twin : {"un", "deux"}) {
    WriteHostFile(host_ / twin / "x.txt", twin == "un" ? "AAAA" : "BBBB");
    Sh("cd " + Quote(host_ / twin) + " && touch -d '2021-01-01 10:00' x.txt && zip -q -X c.zip " +
       "x.txt && touch -d '2021-01-01 10:00' c.zip");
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

// Stamps are local time in the zone in force at each request, also when TZ
// changes between requests without a tzset call; near a change of offset too.
TEST_F(XtrDllTest, StampsFollowTheZoneOfEachRequest) {
  const std::vector<std::pair<std::string, std::tm>> stamps = {
      {"ete.txt", {30, 0, 12, 14, 6, 124, 0, 0, -1, 0, nullptr}},
      {"hiver.txt", {10, 30, 8, 15, 0, 124, 0, 0, -1, 0, nullptr}},
      // Either side of the spring change in Paris and in New York.
      {"avant.txt", {0, 30, 1, 31, 2, 124, 0, 0, -1, 0, nullptr}},
      {"apres.txt", {0, 30, 3, 31, 2, 124, 0, 0, -1, 0, nullptr}},
      {"matin.txt", {0, 30, 1, 10, 2, 124, 0, 0, -1, 0, nullptr}},
      {"midi.txt", {0, 0, 12, 10, 2, 124, 0, 0, -1, 0, nullptr}},
  };
  std::string script = "import zipfile\nz=zipfile.ZipFile('t.zip','w')\n";
  for (const auto& [name, tm] : stamps)
    script += "z.writestr(zipfile.ZipInfo('" + name + "',(" + std::to_string(tm.tm_year + 1900) +
              "," + std::to_string(tm.tm_mon + 1) + "," + std::to_string(tm.tm_mday) + "," +
              std::to_string(tm.tm_hour) + "," + std::to_string(tm.tm_min) + "," +
              std::to_string(tm.tm_sec) + ")),'x')\n";
  Python(script, host_ / "zips");

  const char* before = std::getenv("TZ");
  const std::optional<std::string> saved =
      before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  for (const char* zone : {"Europe/Paris", "America/New_York", "UTC", "", "Europe/Paris"}) {
    if (*zone != 0)
      setenv("TZ", zone, 1);
    else
      unsetenv("TZ");
    for (const auto& [name, tm] : stamps) {
      Job j;
      j.archive = "D:\\zips\\t.zip";
      j.specs = {name};
      ASSERT_EQ(j.Run(), 1) << name;
      std::tm local = tm;
      struct stat st {};
      ASSERT_EQ(stat((host_ / "out" / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mtime, std::mktime(&local)) << name << " in " << zone;
    }
  }
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace morv
