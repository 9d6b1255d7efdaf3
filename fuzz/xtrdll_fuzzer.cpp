// Feeds arbitrary bytes as an archive to XtrDllExec: a full extraction with
// folder names into a scratch folder, then a test pass. Besides the
// sanitizers, it aborts when anything lands outside the target folder.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/xtrdll/xtrdll.h"
#include "platform/platform.h"
#include "platform/testing/temp_drives.h"

namespace fs = std::filesystem;

namespace {

int32_t AnswerPassword(UnzipCallbackInfo* info) {
  if (info->action == morv::kActionPassword) {
    std::strcpy(info->text, "sesame");
    info->code = 1;
  }
  return morv::kCallbackContinue;
}

// A throw-away prefix, so that nothing outside it is touched. libFuzzer's
// own paths may be relative, so the process's working folder is put back.
struct Scratch {
  fs::path cwd = fs::current_path();
  morv::TempDrives drives;
  fs::path root = fs::path(drives.root()) / "fuzz";
  std::string archive, target;
  Scratch() {
    fs::current_path(cwd);
    fs::create_directories(root / "out");
    // The library finds its platform as the process's.
    morv::SetSys(&drives.platform());
    morv::RegisterXtrDll();
    if (!drives.platform().FromHostPath((root / "in.zip").string(), &archive).ok() ||
        !drives.platform().FromHostPath((root / "out").string(), &target).ok())
      std::abort();
  }
};

int32_t Exec(const Scratch& s, bool test) {
  UnzipRequest r{};
  r.version = GetXtrDllVersion();
  r.callback = &AnswerPassword;
  // Tried in its Windows forms first; the callback's answer opens the seeds.
  r.password = "sésame";
  r.testOnly = test ? -1 : 0;
  r.dirNames = -1;
  r.overwrite = -1;
  r.archive = s.archive.c_str();
  r.passwordReqCount = 1;
  r.baseDir = s.target.c_str();
  r.check = morv::kUnzipRequestCheck;
  return XtrDllExec(&r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch s;
  std::ofstream(s.root / "in.zip", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  Exec(s, false);
  Exec(s, true);
  for (const auto& e : fs::directory_iterator(s.root))
    if (e.path().filename() != "in.zip" && e.path().filename() != "out") std::abort();
  fs::remove_all(s.root / "out");
  fs::create_directories(s.root / "out");
  return 0;
}
