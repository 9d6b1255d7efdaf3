/*
 * Tests how TArchive builds, runs and answers extraction requests, mostly without the real
 * library. ModuleWrapper hands out FakeExec and FakeVersion as the library's two entry points, and
 * these forward to the globals g_exec and g_version, which each test sets. The default g_exec
 * copies what the request points to into seen_. Other tests script callbacks through Call, which
 * fills an UnzipCallbackInfo, passes it to the request's callback and keeps the answer in
 * lastAnswer_. The last test instead registers the real library and extracts a fixture archive
 * onto the test drives.
 */
#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/archive_messages.h"
#include "archive/password_dialog.h"
#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/scoped.h"
#include "support/zip_builder.h"

namespace morv {
namespace {

// What the library saw of a request, copied while it ran.
struct Seen {
  // The request is copied whole, and the strings it points to are copied into the fields below
  // while the call is still running.
  UnzipRequest request{};
  std::string password, archive;
  std::vector<std::string> specs;
};

// Global because FakeExec is a plain function whose address is given out as an entry point, so it
// cannot capture the fixture.
std::function<int32_t(UnzipRequest*)> g_exec;
// Reset to 170 in SetUp; lowering it to 169 makes the version check fail with the "Old Dll from"
// box.
int32_t g_version = 170;
int32_t FakeExec(UnzipRequest* r) { return g_exec(r); }
int32_t FakeVersion() { return g_version; }

// The module service of the platform, with the library replaced as a test
// needs it: missing, without an entry point, or of another version.
class ModuleWrapper : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  // When set, LoadModule fails with kErrorModNotFound before counting a load.
  bool loadFails = false;
  // Names an entry point to hide; it is checked first, so it can hide either of the two known
  // names.
  std::string missingEntry;
  // Counted so tests can check that every load is matched by an unload.
  int loads = 0, unloads = 0;
  Status LoadModule(const std::string&, ModuleHandle* m) override {
    if (loadFails) return Status::Error(kErrorModNotFound);
    // The wrapper's own address serves as the handle; the other overrides ignore it.
    ++loads;
    *m = this;
    return Status::Ok();
  }
  EntryPoint FindEntryPoint(ModuleHandle, const std::string& name) override {
    if (name == missingEntry) return nullptr;
    if (name == "XtrDllExec") return reinterpret_cast<EntryPoint>(&FakeExec);
    if (name == "GetXtrDllVersion") return reinterpret_cast<EntryPoint>(&FakeVersion);
    return nullptr;
  }
  void UnloadModule(ModuleHandle) override { ++unloads; }
  // A fixed path, so box texts that end with the module path can be compared exactly.
  std::string ModulePath(ModuleHandle) override { return "C:\\prog\\XTRDLL.DLL"; }
};

class ExtractRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // arc.zip holds one entry, doc/a.txt. C:\w is made current so that the relative name "arc.zip"
    // given below resolves.
    drives_.WriteFile("C:\\w\\arc.zip", testing::BuildZip({testing::Item("doc/a.txt", "A")}).bytes);
    ASSERT_TRUE(drives_.platform().SetCurrentFolder("C:\\w").ok());
    g_version = 170;
    // The spec loop runs over archive_.FileSpecs.size(), not r->specCount, because for "*.*"
    // specCount is 0 while the array still carries its elements.
    g_exec = [this](UnzipRequest* r) {
      ++execs_;
      seen_.request = *r;
      seen_.password = r->password;
      seen_.archive = r->archive;
      seen_.specs.clear();
      for (size_t i = 0; i < archive_.FileSpecs.size(); ++i)
        seen_.specs.push_back(r->specs[i].spec);
      return 1;
    };
    archive_.SetZipFileName("arc.zip");
  }
  // Runs one callback of the current request the way the library does.
  UnzipCallbackInfo Call(UnzipRequest* r, int action, int32_t code, intptr_t value,
                         const std::string& text = "") {
    // Zeroed, so unused fields reach the callback as 0. The text is cut to fit the buffer and
    // always terminated.
    UnzipCallbackInfo info{};
    info.structSize = sizeof info;
    info.caller = r->caller;
    info.action = action;
    info.code = code;
    info.value = value;
    text.copy(info.text, sizeof info.text - 1);
    info.text[std::min(text.size(), sizeof info.text - 1)] = '\0';
    // The answer is kept for checks such as kCallbackStop, and info is returned so tests can read
    // the code, value and text that the callback wrote back.
    lastAnswer_ = r->callback(&info);
    return info;
  }

  TempDrives drives_;
  ScriptedPort port_;
  // Members are built in declaration order, and archive_ takes modules_ and port_, so these lines
  // must stay before archive_.
  ModuleWrapper modules_{&drives_.platform()};
  TArchive archive_{modules_, port_};
  Seen seen_;
  int execs_ = 0;
  int32_t lastAnswer_ = 0;
};

TEST_F(ExtractRequestTest, InstallersRequestRecord) {
  archive_.FileSpecs = {"doc\\a.txt"};
  archive_.ExtractOptions = ExtractDirNames | ExtractOverwrite;
  archive_.ExtractSelected();
  ASSERT_EQ(execs_, 1);
  EXPECT_TRUE(port_.boxes.empty());
  const UnzipRequest& r = seen_.request;
  EXPECT_EQ(r.ownerWindow, port_.ApplicationWindow());
  EXPECT_EQ(r.caller, &archive_);
  EXPECT_EQ(r.version, 170);
  EXPECT_NE(r.callback, nullptr);
  EXPECT_EQ(r.trace, 0);
  EXPECT_EQ(seen_.password, "");
  EXPECT_EQ(r.testOnly, 0);
  EXPECT_EQ(r.fixed32, 0);
  EXPECT_EQ(r.fixed36, 0);
  EXPECT_EQ(r.fixed40, -1);
  EXPECT_EQ(r.verbose, 0);
  EXPECT_EQ(r.update, 0);
  EXPECT_EQ(r.freshen, 0);
  EXPECT_EQ(r.dirNames, -1);
  EXPECT_EQ(r.overwrite, -1);
  EXPECT_EQ(r.specCount, 1);
  EXPECT_EQ(seen_.archive, "arc.zip");
  EXPECT_EQ(seen_.specs, std::vector<std::string>{"doc\\a.txt"});
  EXPECT_EQ(r.passwordReqCount, 1);
  EXPECT_EQ(r.baseDir, nullptr);
  EXPECT_EQ(r.outputToMemory, 0);
  EXPECT_EQ(r.check, 7);
  // g_exec returned 1 and the count reads 1; FileSpecs is emptied once the request ends.
  EXPECT_EQ(archive_.ExtractedCount(), 1);
  EXPECT_TRUE(archive_.FileSpecs.empty());
  // The library is loaded for this request and unloaded once it ends.
  EXPECT_EQ(modules_.loads, 1);
  EXPECT_EQ(modules_.unloads, 1);
  EXPECT_FALSE(archive_.ExtractBusy());

  // "*.*" covers every entry; the spec array still has its element.
  archive_.FileSpecs = {"*.*", "x"};
  // With both Freshen and Update asked for, the request carries update -1 and freshen 0.
  archive_.ExtractOptions = ExtractFreshen | ExtractUpdate | ExtractTest;
  archive_.ExtractBaseDir = "C:\\out";
  archive_.Trace = true;
  // A 300-character password reaches the library as 255 characters.
  archive_.SetPassword(std::string(300, 'p'));
  archive_.ExtractSelected();
  EXPECT_EQ(seen_.request.specCount, 0);
  EXPECT_EQ(seen_.specs, (std::vector<std::string>{"*.*", "x"}));
  EXPECT_EQ(seen_.request.update, -1);
  EXPECT_EQ(seen_.request.freshen, 0);
  EXPECT_EQ(seen_.request.testOnly, -1);
  EXPECT_EQ(seen_.request.trace, -1);
  EXPECT_EQ(seen_.request.verbose, -1);
  EXPECT_EQ(seen_.password.size(), 255u);
  // With Trace on, one box shows message 10701 followed by the module path.
  EXPECT_EQ(port_.BoxTexts(),
            std::vector<std::string>{MessageFallback(10701) + " C:\\prog\\XTRDLL.DLL"});
}

TEST_F(ExtractRequestTest, UnattendedWithoutPasswordAndMissingArchive) {
  // Unattended requests show no box and report 10502; the request carries passwordReqCount 0 and
  // ownerWindow 0, while the stored count stays 1.
  archive_.Unattended = true;
  archive_.FileSpecs = {"doc\\a.txt"};
  archive_.ExtractSelected();
  EXPECT_TRUE(port_.boxes.empty());
  EXPECT_EQ(archive_.LastErrorCode(), 10502);
  EXPECT_EQ(seen_.request.passwordReqCount, 0);
  EXPECT_EQ(seen_.request.ownerWindow, 0u);
  EXPECT_EQ(archive_.PasswordReqCount(), 1);

  archive_.Unattended = false;
  // The setter clamps the count: 40 is read back as 15, and a minimum version of 100 is raised to
  // 170.
  archive_.SetPasswordReqCount(40);
  EXPECT_EQ(archive_.PasswordReqCount(), 15);
  archive_.SetMinXtrDllVers(100);
  EXPECT_EQ(archive_.MinXtrDllVers(), 170);

  // After a failed directory read every request only reports 10102.
  archive_.SetZipFileName("absent.zip");
  archive_.SetZipFileName("");
  archive_.FileSpecs = {"x"};
  archive_.ExtractSelected();
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{MessageFallback(10102)});
  EXPECT_EQ(execs_, 1);
  EXPECT_TRUE(archive_.FileSpecs.empty());
}

TEST_F(ExtractRequestTest, LibraryThatCannotBeUsed) {
  archive_.FileSpecs = {"doc\\a.txt"};
  modules_.loadFails = true;
  archive_.ExtractSelected();
  // The failed load is tried twice, each time boxing 10704 and then 10704 with " unloaded", and
  // ends with "Old Dll from " followed by an empty path.
  EXPECT_EQ(port_.BoxTexts(),
            (std::vector<std::string>{MessageFallback(10704), MessageFallback(10704) + " unloaded",
                                      MessageFallback(10704), MessageFallback(10704) + " unloaded",
                                      "Old Dll from "}));
  EXPECT_EQ(execs_, 0);
  EXPECT_TRUE(archive_.FileSpecs.empty());

  port_.boxes.clear();
  modules_.loadFails = false;
  // One version below 170 gives only the "Old Dll" box, and every load is still matched by an
  // unload.
  g_version = 169;
  archive_.ExtractSelected();
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{"Old Dll from C:\\prog\\XTRDLL.DLL"});
  EXPECT_EQ(modules_.loads, modules_.unloads);

  port_.boxes.clear();
  g_version = 170;
  // Hiding the version entry gives 10703 in place of 10704, in the same sequence as above.
  modules_.missingEntry = "GetXtrDllVersion";
  archive_.ExtractSelected();
  EXPECT_EQ(port_.BoxTexts(),
            (std::vector<std::string>{MessageFallback(10703), MessageFallback(10704) + " unloaded",
                                      MessageFallback(10703), MessageFallback(10704) + " unloaded",
                                      "Old Dll from "}));
  EXPECT_EQ(execs_, 0);
  EXPECT_EQ(modules_.loads, modules_.unloads);
  EXPECT_FALSE(archive_.ExtractBusy());
}

TEST_F(ExtractRequestTest, CallbackActions) {
  std::vector<std::string> events;
  archive_.OnProgress = [&](TArchive&, int kind, const std::string& text, int64_t value) {
    events.push_back("progress " + std::to_string(kind) + " " + text + " " + std::to_string(value));
  };
  archive_.OnMessage = [&](TArchive&, int code, const std::string& text) {
    events.push_back("message " + std::to_string(code) + " " + text);
  };
  archive_.OnExtractSkipped = [&](TArchive&, const std::string& text, int kind, int code) {
    events.push_back("skipped " + text + " " + std::to_string(kind) + " " + std::to_string(code));
  };
  g_exec = [&](UnzipRequest* r) {
    // The text comes back as "doc\a.txt": the trailing space and line break are removed and the
    // slash is turned into a backslash.
    Call(r, kActionStartFile, 0, 10, "doc/a.txt \r\n");
    Call(r, kActionProgress, 0, 5);
    Call(r, kActionTotalFiles, 0, 3);
    Call(r, kActionMessage, 0x1234, 0, "bad/entry");
    // Code 0x0507 reaches OnExtractSkipped as 1287 and value 2 as kind 1. LastErrorCode later
    // keeps only the low byte 0x07, while LastFullErrorCode keeps 0x0507.
    Call(r, kActionSkipped, 0x0507, 2, "x");
    // Without a handler a CRC error is answered with code 2; without OnSetNewName the code 5 is
    // left unchanged.
    EXPECT_EQ(Call(r, kActionCrcError, 7, 8).code, 2);  // no handler
    EXPECT_EQ(Call(r, kActionNewName, 5, 0, "n").code, 5);
    archive_.OnSetNewName = [](TArchive&, std::string& name) { name = "renamed\\" + name; };
    UnzipCallbackInfo info = Call(r, kActionNewName, 5, 0, "n");
    EXPECT_EQ(info.code, 1);
    EXPECT_STREQ(info.text, "renamed\\n");
    archive_.OnCRC32Error = [](TArchive&, const std::string&, uint32_t found, uint32_t expected,
                               bool& extract) { extract = found == expected; };
    // The handler leaves extract false because 7 and 8 differ, so the answer's code is 0.
    EXPECT_EQ(Call(r, kActionCrcError, 7, 8).code, 0);
    archive_.OnExtractOverwrite = [](TArchive&, const std::string&, bool older, bool& overwrite) {
      overwrite = older;
    };
    // With code 0x10001 the handler sees older as true, copies it into overwrite, and value comes
    // back 1.
    EXPECT_EQ(Call(r, kActionOverwrite, 0x10001, 0).value, 1);
    archive_.OnFileComment = [](TArchive&, const std::string&, std::string& comment,
                                bool& changed) {
      comment = std::string(600, 'c');
      changed = true;
    };
    // A 600-character comment is cut to 511, and value reports that length.
    info = Call(r, kActionComment, 0, 0, "f");
    EXPECT_EQ(info.code, 1);
    EXPECT_EQ(info.value, 511);
    EXPECT_EQ(std::string(info.text).size(), 511u);
    EXPECT_EQ(Call(r, kActionMemorySize, 0, 100).value, 100);  // not a memory request
    // End of work is reported as progress kind 2 with value 0, the last event in the list below.
    Call(r, kActionEndOfWork, 0, 0);
    archive_.OnProgress = [](TArchive& a, int, const std::string&, int64_t) {
      a.CancelRequested = true;
    };
    // Setting CancelRequested inside a handler makes the callback answer kCallbackStop; the flag
    // is found cleared after the request.
    Call(r, kActionTotalSize, 0, 99);
    EXPECT_EQ(lastAnswer_, kCallbackStop);
    return 1;
  };
  archive_.FileSpecs = {"doc\\a.txt"};
  archive_.ExtractSelected();
  EXPECT_EQ(events, (std::vector<std::string>{"progress 0 doc\\a.txt 10", "progress 1  5",
                                              "progress 3  3", "message 4660 bad\\entry",
                                              "skipped x 1 1287", "progress 2  0"}));
  EXPECT_EQ(archive_.LastMessage(), "bad\\entry");
  EXPECT_EQ(archive_.LastErrorCode(), 0x07);
  EXPECT_EQ(archive_.LastFullErrorCode(), 0x0507);
  EXPECT_EQ(port_.processMessagesCalls, 14);  // one per callback
  EXPECT_FALSE(archive_.CancelRequested);
  EXPECT_TRUE(port_.boxes.empty());
}

TEST_F(ExtractRequestTest, PasswordsNestingAndFailingHandlers) {
  std::vector<UnzipCallbackInfo> answers;
  g_exec = [&](UnzipRequest* r) {
    // The dialog answer comes back with code 1 and value 15, although 20 was passed.
    answers.push_back(Call(r, kActionPassword, 0, 20));
    return 0;
  };
  archive_.FileSpecs = {"doc\\a.txt"};
  // The dialog: type and press OK.
  port_.onShowModal = [](Form& f) {
    f.Get("Edit").text = "secret";
    f.Get("OkButton").onClick();
  };
  archive_.ExtractSelected();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_STREQ(answers[0].text, "secret");
  EXPECT_EQ(answers[0].code, 1);
  EXPECT_EQ(answers[0].value, 15);
  EXPECT_EQ(port_.modalForms, std::vector<std::string>{kMissingMessageText});

  // No to all: an empty answer and no further question.
  port_.onShowModal = [](Form& f) {
    // The dialog without confirmation is 124 * 3 + 35 wide; the confirming one in the next case is
    // 124 narrower.
    EXPECT_EQ(f.clientWidth, 124 * 3 + 35);
    f.Get("NoToAllButton").onClick();
  };
  archive_.ExtractSelected();
  // No to all returns an empty answer: code 0, value 0, and the action set to kActionNone.
  EXPECT_EQ(answers[1].code, 0);
  EXPECT_EQ(answers[1].value, 0);
  EXPECT_EQ(answers[1].action, kActionNone);

  // A confirmed request whose two entries differ.
  int shown = 0;
  port_.onShowModal = [&](Form& f) {
    EXPECT_EQ(f.clientWidth, 124 * 2 + 35);
    f.Get("Edit").text = shown++ == 0 ? "one" : "two";
    f.Get("OkButton").onClick();
  };
  g_exec = [&](UnzipRequest* r) {
    // Code 1 asks for confirmation, so the dialog opens twice; the two different entries give code
    // 0 and a 10104 box.
    answers.push_back(Call(r, kActionPassword, 1, 3));
    return 0;
  };
  archive_.ExtractSelected();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(answers[2].code, 0);
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{MessageFallback(10104)});

  // A handler answers instead of the dialog; its action 3 cancels.
  archive_.OnPasswordError = [](TArchive&, bool, bool confirm, std::string& password, int& count,
                                int& action) {
    password = confirm ? "pw" : "";
    count = 2;
    action = 3;
  };
  archive_.ExtractSelected();
  EXPECT_STREQ(answers[3].text, "pw");
  EXPECT_EQ(answers[3].value, 2);
  EXPECT_EQ(lastAnswer_, kCallbackStop);

  // A request started while one runs returns at once.
  g_exec = [&](UnzipRequest* r) {
    ++execs_;
    archive_.FileSpecs = {"again"};
    // ExtractSelected is called again while the callback pumps messages; it returns without
    // running the library, so execs_ stays 1, and ExtractBusy clears only after the outer request.
    port_.onProcessMessages = [&] { archive_.ExtractSelected(); };
    Call(r, kActionProgress, 0, 1);
    port_.onProcessMessages = nullptr;
    EXPECT_TRUE(archive_.ExtractBusy());
    return 0;
  };
  execs_ = 0;
  archive_.ExtractSelected();
  EXPECT_EQ(execs_, 1);
  EXPECT_FALSE(archive_.ExtractBusy());

  // A handler that throws stops the request; the component reports it.
  port_.boxes.clear();
  // An exception from a handler turns into kCallbackStop, and the request ends with a 10501 box.
  archive_.OnProgress = [](TArchive&, int, const std::string&, int64_t) {
    throw std::runtime_error("x");
  };
  g_exec = [&](UnzipRequest* r) {
    Call(r, kActionProgress, 0, 1);
    EXPECT_EQ(lastAnswer_, kCallbackStop);
    return 0;
  };
  archive_.ExtractSelected();
  EXPECT_EQ(port_.BoxTexts(), std::vector<std::string>{MessageFallback(10501)});
}

// Limits count characters, so an accented password is never cut in half.
TEST_F(ExtractRequestTest, PasswordLimitsKeepWholeCharacters) {
  std::string typed;
  // 81 two-byte characters make 162 bytes. The dialog keeps 160 bytes, which is 80 characters, and
  // SetPassword keeps 510 of the 648 bytes, which is 255 characters.
  for (int i = 0; i < 81; ++i) typed += "é";
  UnzipCallbackInfo answer{};
  g_exec = [&](UnzipRequest* r) {
    answer = Call(r, kActionPassword, 0, 1);
    return 0;
  };
  port_.onShowModal = [&](Form& f) {
    f.Get("Edit").text = typed;
    f.Get("OkButton").onClick();
  };
  archive_.FileSpecs = {"doc\\a.txt"};
  archive_.ExtractSelected();
  EXPECT_EQ(std::string(answer.text), typed.substr(0, 160));
  archive_.SetPassword(typed + typed + typed + typed);
  EXPECT_EQ(archive_.Password(), (typed + typed + typed + typed).substr(0, 510));
}

TEST(ExtractWithLibraryTest, EntriesWrittenUnderTheCurrentFolder) {
  TempDrives drives;
  // The real library is registered and given the drives' platform, so it writes onto the same test
  // drives.
  ScopedSys library(drives.platform());
  ScriptedPort port;
  RegisterXtrDll();
  // An older file is already in place, so the Overwrite option is exercised; it is expected to
  // read "new\n" afterwards.
  drives.WriteFile("C:\\dest\\doc\\a.txt", "old");
  const std::string host = drives.Host("C:\\dest");
  // ezx1.zip: doc/a.txt ("new") and big.txt, zipped from src.
  CopyFixture("archive/request", HostPath(host));
  ASSERT_TRUE(drives.platform().SetCurrentFolder("C:\\dest").ok());
  TArchive a(drives.platform(), port);
  a.SetZipFileName("ezx1.zip");
  ASSERT_EQ(a.Entries().size(), 2u);
  for (const auto& e : a.Entries()) {
    // Each entry is extracted by a request of its own, using its stored entry name as the spec.
    a.FileSpecs = {e.EntryName};
    a.ExtractOptions = ExtractDirNames | ExtractOverwrite;
    a.ExtractSelected();
    EXPECT_EQ(a.ExtractedCount(), 1) << e.EntryName;
    EXPECT_TRUE(a.FileSpecs.empty());
  }
  EXPECT_TRUE(port.boxes.empty());
  EXPECT_EQ(drives.ReadFile("C:\\dest\\doc\\a.txt"), "new\n");
  // big.txt is compared by size with the copy the fixture holds under src.
  EXPECT_EQ(drives.ReadFile("C:\\dest\\big.txt").size(),
            drives.ReadFile("C:\\dest\\src\\big.txt").size());
  // Extraction leaves the current folder as it found it.
  EXPECT_EQ(drives.platform().CurrentFolder(), "C:\\dest");
}

}  // namespace
}  // namespace morv
