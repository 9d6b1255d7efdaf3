// What the extraction library's tests share: a recorded request, filled as
// TArchive fills it, on a temporary drive D: that holds the archives made
// at build time by real tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/xtrdll/xtrdll.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/scoped.h"

namespace morv {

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

inline int32_t RecordCall(UnzipCallbackInfo* info) {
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

// Relative path (UTF-8, "/" separators) -> content ("/" for a folder) of a
// whole tree.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    out[Utf8(std::filesystem::relative(e.path(), root).generic_u8string())] =
        e.is_directory() ? "/" : ReadHostFile(e.path());
  return out;
}

class XtrDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // Stamps are local time: off UTC, a wrong conversion shows. The archives
    // were made in this zone (Wine is given it by scripts/build-windows.sh).
    setenv("TZ", "Europe/Paris", 1);
    tzset();
#endif
    RegisterXtrDll();
    host_ = HostPath(drives_.MapDrive('D'));
    std::filesystem::create_directories(host_ / "out");
    std::filesystem::create_directories(host_ / "zips");
    ASSERT_TRUE(drives_.platform().SetCurrentFolder("D:\\out").ok());
  }

  std::filesystem::path Zip(const std::string& name) { return host_ / "zips" / name; }

  // Copies the archives of a case made at build time into D:\zips and
  // returns the case's folder, which keeps the sources and unzip's trees.
  std::filesystem::path Archives(const std::string& name) {
    const std::filesystem::path made = Fixture("xtrdll/" + name);
    for (const auto& e : std::filesystem::directory_iterator(made))
      if (e.path().extension() == ".zip")
        std::filesystem::copy_file(e.path(), Zip(Utf8(e.path().filename())));
    return made;
  }

  // Empties the current folder without removing it.
  void ClearOut() {
    for (const auto& e : std::filesystem::directory_iterator(host_ / "out"))
      std::filesystem::remove_all(e.path());
  }

  TempDrives drives_;
  // The library finds its platform as the process's.
  ScopedSys library_{drives_.platform()};
  std::filesystem::path host_;
};

}  // namespace morv
