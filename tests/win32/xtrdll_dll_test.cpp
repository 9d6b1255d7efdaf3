// The extraction library as a real DLL, found and checked by the archive
// component's own search: the real one, stand-ins of other versions or
// without an entry point, and one only in the current folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "forms/testing/scripted_port.h"
#include "platform/testing/temp_drives.h"
#include "support/messages.h"

namespace morv {
namespace {

class XtrDllFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Left by an earlier run: a real library stays mapped until its process ends.
    (void)sys().RemoveFile(beside_);
    ASSERT_TRUE(sys().MakeFolder(work_).ok());
    ASSERT_TRUE(sys().SetCurrentFolder(work_).ok());
    ASSERT_TRUE(sys().CopyFileTo(program_ + "\\sample.zip", "arc.zip", false, {}, nullptr).ok());
    archive_.SetZipFileName("arc.zip");
    ASSERT_EQ(archive_.Entries().size(), 2u);
  }
  void TearDown() override { (void)sys().RemoveFile(beside_); }

  Platform& sys() { return drives_.platform(); }
  void Extract(const std::string& spec) {
    archive_.FileSpecs = {spec};
    archive_.ExtractOptions = ExtractDirNames | ExtractOverwrite;
    archive_.ExtractSelected();
  }
  static bool Mapped(const std::string& dll) { return GetModuleHandleA(dll.c_str()) != nullptr; }

  TempDrives drives_;
  const std::string program_ = sys().ProgramFolder();
  const std::string beside_ = program_ + "\\XTRDLL.DLL";
  const std::string work_ = drives_.root() + "\\work";
  ScriptedPort port_;
  TArchive archive_{sys(), port_};
};

// Each of these lines is a message box; "Old Dll from " ends the request.
const std::vector<std::string> kNotLoaded = {
    MessageFallback(10704), MessageFallback(10704) + " unloaded", MessageFallback(10704),
    MessageFallback(10704) + " unloaded", "Old Dll from "};

TEST_F(XtrDllFileTest, MissingBesideTheProgramIsNotTakenFromTheCurrentFolder) {
  ASSERT_TRUE(
      sys().CopyFileTo(program_ + "\\real\\XTRDLL.DLL", "XTRDLL.DLL", false, {}, nullptr).ok());
  Extract("doc\\a.txt");
  EXPECT_EQ(port_.BoxTexts(), kNotLoaded);
  EXPECT_EQ(archive_.ExtractedCount(), 0);
  EXPECT_FALSE(sys().IsFile("doc\\a.txt"));

  // A folder without the library falls back to the program's folder.
  port_.boxes.clear();
  archive_.SetLibraryDirectory(drives_.root());
  Extract("doc\\a.txt");
  EXPECT_EQ(port_.BoxTexts(), kNotLoaded);
  EXPECT_FALSE(sys().IsFile("doc\\a.txt"));
}

TEST_F(XtrDllFileTest, VersionAndEntryPointsDecide) {
  const std::string old = program_ + "\\old\\XTRDLL.DLL";
  archive_.SetLibraryDirectory(program_ + "\\old");
  Extract("doc\\a.txt");
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{"Old Dll from " + old});
  EXPECT_EQ(archive_.ExtractedCount(), 0);
  EXPECT_FALSE(Mapped(old));

  for (const auto& [folder, message] : {std::pair{"noexec", 10702}, {"noversion", 10703}}) {
    port_.boxes.clear();
    archive_.SetLibraryDirectory(program_ + "\\" + folder);
    Extract("doc\\a.txt");
    EXPECT_EQ(port_.BoxTexts(),
              (std::vector<std::string>{
                  MessageFallback(message), MessageFallback(10704) + " unloaded",
                  MessageFallback(message), MessageFallback(10704) + " unloaded", "Old Dll from "}))
        << folder;
    EXPECT_FALSE(Mapped(program_ + "\\" + folder + "\\XTRDLL.DLL"));
  }

  // 170 is the oldest accepted; the stand-in answers 7 without extracting.
  port_.boxes.clear();
  archive_.SetLibraryDirectory(program_ + "\\v170");
  Extract("doc\\a.txt");
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(archive_.ExtractedCount(), 7);
  EXPECT_FALSE(Mapped(program_ + "\\v170\\XTRDLL.DLL"));
}

// A library on a disc taken out or damaged gives an error, never the
// system's own box; the thread's mode is put back after the load.
TEST_F(XtrDllFileTest, LoadedWithoutTheSystemsErrorBoxes) {
  DWORD before = 0;
  ASSERT_TRUE(SetThreadErrorMode(0, &before));
  ModuleHandle m = nullptr;
  ASSERT_TRUE(sys().LoadModule(program_ + "\\v170\\XTRDLL.DLL", &m).ok());
  const auto atLoad = reinterpret_cast<uint32_t (*)()>(sys().FindEntryPoint(m, "ErrorModeAtLoad"));
  ASSERT_NE(atLoad, nullptr);
  const DWORD quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  EXPECT_EQ(atLoad() & quiet, quiet);
  sys().UnloadModule(m);
  EXPECT_EQ(GetThreadErrorMode(), 0u);
  SetThreadErrorMode(before, nullptr);
}

// Last in the file: once used, the real library stays mapped in the process.
TEST_F(XtrDllFileTest, RealLibraryBesideTheProgramExtracts) {
  ASSERT_TRUE(sys().CopyFileTo(program_ + "\\real\\XTRDLL.DLL", beside_, false, {}, nullptr).ok());
  archive_.Trace = true;
  Extract("doc\\a.txt");
  ASSERT_EQ(port_.boxes.size(), 1u);
  EXPECT_EQ(sys().FoldCase(port_.BoxTexts()[0]),
            sys().FoldCase(MessageFallback(10701) + " " + beside_));
  EXPECT_EQ(archive_.ExtractedCount(), 1);
  EXPECT_EQ(drives_.ReadFile(work_ + "\\doc\\a.txt"), [] {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "morvantec ";
    return text;
  }());

  // The next request, as the installer makes one per entry, after the unload.
  archive_.Trace = false;
  Extract("Démo\\été.txt");
  EXPECT_EQ(archive_.ExtractedCount(), 1);
  EXPECT_EQ(drives_.ReadFile(work_ + "\\Démo\\été.txt"), "soleil");
  EXPECT_EQ(sys().CurrentFolder(), work_);
  EXPECT_EQ(port_.boxes.size(), 1u);

  // A destination longer than the system's plain paths: the library finds
  // the archive and writes its entries where the program stands.
  std::string deep = work_;
  while (deep.size() < 300) {
    deep += "\\" + std::string(40, 'l');
    ASSERT_TRUE(sys().MakeFolder(deep).ok());
  }
  ASSERT_TRUE(sys().CopyFileTo("arc.zip", deep + "\\arc.zip", false, {}, nullptr).ok());
  ASSERT_TRUE(sys().SetCurrentFolder(deep).ok());
  TArchive there(sys(), port_);
  there.SetZipFileName("arc.zip");
  there.FileSpecs = {"doc\\a.txt"};
  there.ExtractOptions = ExtractDirNames | ExtractOverwrite;
  there.ExtractSelected();
  EXPECT_EQ(there.ExtractedCount(), 1);
  EXPECT_TRUE(sys().IsFile(deep + "\\doc\\a.txt"));
  EXPECT_EQ(port_.boxes.size(), 1u) << port_.BoxTexts().back();
  ASSERT_TRUE(sys().SetCurrentFolder(work_).ok());

  // More requests than a process can load and unload the library for, had
  // it not been kept loaded.
  ASSERT_TRUE(sys().CopyFileTo(program_ + "\\many.zip", "many.zip", false, {}, nullptr).ok());
  TArchive many(sys(), port_);
  many.SetZipFileName("many.zip");
  ASSERT_EQ(many.Entries().size(), 1200u);
  int extracted = 0;
  for (size_t i = 0; i < many.Entries().size(); ++i) {
    many.FileSpecs = {many.EntryAt(i).EntryName};
    many.ExtractOptions = ExtractDirNames | ExtractOverwrite;
    many.ExtractSelected();
    extracted += many.ExtractedCount();
  }
  EXPECT_EQ(extracted, 1200);
  EXPECT_EQ(drives_.ReadFile(work_ + "\\many\\1199.txt"), "1199");
  EXPECT_EQ(port_.boxes.size(), 1u);
}

}  // namespace
}  // namespace morv
