// Real parts for the medium and the destination: a disc that fails its
// reads (FUSE), a full disk (a small tmpfs in a mount namespace of the
// test's own).
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/install_run.h"
#include "installer/install_run_fixture.h"
#include "support/files.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// Runs scenario in a child process that has its own mount namespace, where
// folder is a tmpfs of the given size; the child's report ("" when all went
// well) comes back through a pipe. Empty optional: no namespace here.
std::optional<std::string> OnSmallTmpfs(const std::string& folder, const char* size,
                                        const std::function<std::string()>& scenario) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe";
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    auto write = [](const char* file, const std::string& text) {
      std::ofstream out(file);
      out << text;
      out.flush();
      return out.good();
    };
    std::string report = "skip";
    bool own = false;
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
      // Files made by an unmapped user could not be created at all.
      own = write("/proc/self/setgroups", "deny") &&
            write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
            write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else {
      own = unshare(CLONE_NEWNS) == 0;
    }
    // Nothing mounted here may reach the parent's namespace.
    if (own && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("none", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0) {
      try {
        report = scenario();
      } catch (const std::exception& e) {
        report = e.what();
      }
    }
    (void)!::write(pipeFds[1], report.data(), report.size());
    // No destructor of the parent's objects may run here: they would remove
    // the parent's files.
    _exit(0);
  }
  close(pipeFds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child process ended abnormally";
  if (report == "skip") return std::nullopt;
  return report;
}

// A real small disk. Too small for the edition: asked before anything is
// written, and the edition can be left out. Filled by something else once
// checked: the first large file fits, the second does not and would have
// replaced a good one.
TEST_F(InstallRunTest, ASmallDiskIsToldBeforeAndAFullOneLosesNothing) {
  const std::string first(300 << 10, 'a'), second(300 << 10, 'b');
  drives_.WriteFile("D:\\MORVANTEC\\T_VOLARE\\gros1.bin", first);
  drives_.WriteFile("D:\\MORVANTEC\\T_VOLARE\\gros2.bin", second);
  const auto tooSmall = OnSmallTmpfs(drives_.Host("C:\\"), "400k", [&] {
    drives_.WriteFile("C:\\MORVANTEC\\T_VOLARE\\gros2.bin", "bonne version");
    TakeFolderThenCancel();
    Select({0});
    Run();
    std::string problems;
    if (port_.boxes.empty() ||
        port_.boxes[0].request.text.rfind("Espace insuffisant sur le lecteur C: : « T_VOLARE » "
                                          "demande 1 Mo, il reste 0 Mo.",
                                          0) != 0)
      problems += "no space box first\n";
    if (dialogs_ != 2) problems += "the dialog not opened again\n";
    if (drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\gros2.bin") != "bonne version" ||
        Exists("C:\\MORVANTEC\\T_VOLARE\\gros1.bin"))
      problems += "something written\n";
    return problems;
  });
  if (!tooSmall) GTEST_SKIP() << "no mount namespace for a small tmpfs on this machine";
  EXPECT_EQ(*tooSmall, "");

  const auto report = OnSmallTmpfs(drives_.Host("C:\\"), "1000k", [&] {
    std::string problems;
    auto check = [&](bool ok, const std::string& what) {
      if (!ok) problems += what + "\n";
    };
    drives_.WriteFile("C:\\MORVANTEC\\T_VOLARE\\gros2.bin", "bonne version");
    bool chosen = false, filled = false;
    port_.onShowModal = [&](Form&) {
      chosen = true;
      fsave_->btVAClick();
    };
    port_.onProcessMessages = [&] {
      if (!chosen || filled) return;
      filled = true;
      drives_.WriteFile("C:\\autre.bin", std::string(500 << 10, 'x'));
    };
    Select({0});
    Run();
    check(filled, "not filled");
    check(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\gros1.bin") == first, "gros1.bin");
    check(drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\gros2.bin") == "bonne version",
          "gros2.bin replaced");
    check(Exists("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.hlp"), "the run stopped");
    std::vector<DirEntry> temporaries;
    check(sys_.ListDirectory("C:\\MORVANTEC\\T_VOLARE", "*.tmp", &temporaries).ok() &&
              temporaries.empty(),
          "temporary file left");
    check(mf_.run.problems.size() == 1 &&
              mf_.run.problems[0].find("gros2.bin") != std::string::npos &&
              mf_.run.problems[0].find("Erreur E/S 112") != std::string::npos,
          "problems: " + (mf_.run.problems.empty() ? std::string() : mf_.run.problems[0]));
    check(mf_.lbRC1.caption == kPartialCopyText, "outcome: " + mf_.lbRC1.caption);
    return problems;
  });
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, "");
}

// The sample medium served again through FUSE, its reads failing with EIO
// while the stain is there: the box asks; the disc cleaned, Réessayer
// installs the file.
TEST_F(InstallRunTest, AStainedDiscReadsAgainOnceCleaned) {
  const fs::path work = fs::temp_directory_path() / ("morv-flaky-" + std::to_string(getpid()));
  const fs::path mount = work / "cd", stain = work / "stain";
  fs::create_directories(mount);
  WriteHostFile(stain, "");
  const std::string source = HostPath(medium_).string();
  const pid_t server = fork();
  if (server == 0) {
    // Debian's Python, which has the package's FUSE binding.
    execl("/usr/bin/python3", "python3", MORV_FLAKY_MEDIUM, source.c_str(), mount.c_str(),
          stain.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  bool mounted = false;
  for (int i = 0; i < 100 && !mounted; ++i) {
    mounted = fs::exists(mount / "MORVANTEC");
    if (!mounted) usleep(50000);
  }
  auto cleanup = [&] {
    if (mounted) (void)std::system(("fusermount -u '" + mount.string() + "'").c_str());
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    fs::remove_all(work);
  };
  if (!mounted) {
    cleanup();
    GTEST_SKIP() << "no FUSE here";
  }
  drives_.MapDrive('D', mount.string());
  ASSERT_TRUE(sys_.SetCurrentFolder("D:\\").ok());
  port_.onBox = [&](const BoxRequest& r) -> int {
    if (r.buttons != BoxButtons::AbortRetryIgnore) return DefaultButton(r);
    fs::remove(stain);
    return kResultRetry;
  };
  Select({0});
  Run();
  const std::string installed = drives_.ReadFile("C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe");
  cleanup();
  ASSERT_FALSE(port_.boxes.empty());
  EXPECT_NE(port_.boxes[0].request.text.find("(erreur d'entrée/sortie sur le périphérique)"),
            std::string::npos)
      << port_.boxes[0].request.text;
  EXPECT_EQ(installed, Medium("T_VOLARE/T_VOLARE.exe"));
  EXPECT_TRUE(mf_.run.problems.empty());
}

}  // namespace
}  // namespace morv
