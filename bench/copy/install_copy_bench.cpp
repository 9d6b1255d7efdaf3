// The installer's flat copy (GatherProductFiles and CopyGatheredFiles, the
// dialog confirmed) beside `cp -r` of the same folder on the same disk: an
// edition of many small files, then one of a few large files, with the
// longest pause between two repaints while the large files are copied.
//   install_copy_bench [folder] [small files] [large files] [MiB each] [rounds]
// MORV_BENCH_DETAIL=1 adds the time spent listing and copying, and in each
// platform service. The bench and the cp it starts share one processor: on
// a virtual machine two processors can differ in speed by half. Leave
// half a minute between runs: ext4 creates files slowly for a while after
// many deletions, such as the previous run's clean-up.
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
#include "installer/globals.h"
#include "installer/install_run.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"

using namespace morv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double CpuMs(timeval a, timeval b) {
  return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
}

// Times every repaint and message pump the copy asks for.
class TimingPort : public ScriptedPort {
 public:
  void RepaintNow(Form& form) override {
    Tick();
    ScriptedPort::RepaintNow(form);
  }
  void ProcessNonInput() override {
    Tick();
    ScriptedPort::ProcessNonInput();
  }
  void ProcessMessages() override {
    Tick();
    ScriptedPort::ProcessMessages();
  }
  void Start() {
    started_ = false;
    longest = 0;
  }
  double longest = 0;

 private:
  // From the first repaint of the copy on; the listing before it is not a copy.
  void Tick() {
    const auto now = Clock::now();
    if (started_) longest = std::max(longest, Ms(now - last_));
    started_ = true;
    last_ = now;
  }
  bool started_ = false;
  Clock::time_point last_;
};

// Time spent in each platform service the copy calls (MORV_BENCH_DETAIL=1).
class TimingPlatform : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  std::map<std::string, std::pair<int, double>> spent;

  Status GetAttributes(const std::string& p, uint32_t* a) override {
    return Time("GetAttributes", [&] { return PlatformWrapper::GetAttributes(p, a); });
  }
  Status SetAttributes(const std::string& p, uint32_t a) override {
    return Time("SetAttributes", [&] { return PlatformWrapper::SetAttributes(p, a); });
  }
  Status RenameFile(const std::string& f, const std::string& t, bool r) override {
    return Time("RenameFile", [&] { return PlatformWrapper::RenameFile(f, t, r); });
  }
  Status CopyFileTo(const std::string& s, const std::string& t, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& cb, FileInfo* info) override {
    return Time("CopyFileTo",
                [&] { return PlatformWrapper::CopyFileTo(s, t, failIfExists, cb, info); });
  }
  Status CreateFreshFile(const std::string& f, const std::string& p, std::string* n,
                         std::unique_ptr<WritableFile>* w) override {
    return Time("CreateFreshFile", [&] { return PlatformWrapper::CreateFreshFile(f, p, n, w); });
  }
  Status ListDirectory(const std::string& f, const std::string& m,
                       std::vector<DirEntry>* e) override {
    return Time("ListDirectory", [&] { return PlatformWrapper::ListDirectory(f, m, e); });
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    bool same = false;
    (void)Time("SameFile", [&] {
      same = PlatformWrapper::SameFile(a, b);
      return Status::Ok();
    });
    return same;
  }
  void Print() const {
    for (const auto& [name, t] : spent)
      std::printf("  %-14s %7d calls %8.0f ms\n", name.c_str(), t.first, t.second);
  }

 private:
  template <typename F>
  Status Time(const char* name, F f) {
    const auto t0 = Clock::now();
    Status s = f();
    auto& entry = spent[name];
    ++entry.first;
    entry.second += Ms(Clock::now() - t0);
    return s;
  }
};

uint64_t FreeBytes(const std::string& folder) {
  struct statvfs s;
  return statvfs(folder.c_str(), &s) == 0 ? uint64_t(s.f_bavail) * s.f_frsize : 0;
}

// Files and bytes directly in folder.
std::pair<size_t, uint64_t> Census(const fs::path& folder) {
  size_t files = 0;
  uint64_t bytes = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) ++files, bytes += e.file_size();
  return {files, bytes};
}

struct Figures {
  double ours = 1e300, cp = 1e300, longestGap = 0;
};

class Bench {
 public:
  Bench() {
    RegisterXtrDll();
    ResetGlobals();
    medium_ = drives_.MapDrive('D');
    fs::create_directories(medium_ + "/MORVANTEC");
    SourceRoot = "D:\\MORVANTEC";
    fsave_ = std::make_unique<TFSave>(mf_);
    port_.onShowModal = [this](Form&) { fsave_->btVAClick(); };
  }

  std::string EditionFolder(int code) {
    return medium_ + "/MORVANTEC/" + (code == 0 ? "T_VOLARE" : "T_VOLARE Demo");
  }

  // Installs the edition as the run does, then copies its folder with cp -r;
  // the best of rounds for each, the order swapped every round. Copies are
  // set aside, not deleted: ext4 is slow to create files right after many
  // deletions, and that would weigh on whichever copy came next.
  Figures Measure(int code, int rounds) {
    Figures f;
    const std::string name = code == 0 ? "T_VOLARE" : "T_VOLARE Demo";
    const fs::path ours = drives_.Host("C:\\") + "/MORVANTEC/" + name;
    const auto source = Census(EditionFolder(code));
    for (int round = 0; round < rounds; ++round) {
      const std::string kept = drives_.root() + "/copies/" + name + std::to_string(round);
      fs::create_directories(kept);
      for (int step = 0; step < 2; ++step) {
        sync();
        if ((step == 0) == (round % 2 == 0)) {
          port_.Start();
          const auto t0 = Clock::now();
          GatherProductFiles(mf_, mf_.run, code);
          const auto tg = Clock::now();
          rusage r0, r1;
          getrusage(RUSAGE_SELF, &r0);
          CopyGatheredFiles(mf_, mf_.run);
          getrusage(RUSAGE_SELF, &r1);
          if (std::getenv("MORV_BENCH_DETAIL") != nullptr)
            std::printf("  gather %.1f ms, copy %.1f ms (user %.1f ms, system %.1f ms)\n",
                        Ms(tg - t0), Ms(Clock::now() - tg), CpuMs(r0.ru_utime, r1.ru_utime),
                        CpuMs(r0.ru_stime, r1.ru_stime));
          f.ours = std::min(f.ours, Ms(Clock::now() - t0));
          f.longestGap = std::max(f.longestGap, port_.longest);
          if (Census(ours) != source || !mf_.run.problems.empty() || !port_.boxes.empty()) {
            std::fprintf(stderr, "the installed copy differs from the medium\n");
            std::exit(1);
          }
          fs::rename(ours, kept + "/installer");
        } else {
          const auto t0 = Clock::now();
          const std::string cp = "cp -r '" + EditionFolder(code) + "' '" + kept + "/cp'";
          if (std::system(cp.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cp.c_str());
          f.cp = std::min(f.cp, Ms(Clock::now() - t0));
        }
      }
    }
    return f;
  }

  TempDrives drives_;
  TimingPlatform timing_{&drives_.platform()};
  std::string medium_;
  TimingPort port_;
  TMF mf_{std::getenv("MORV_BENCH_DETAIL") != nullptr ? static_cast<Platform&>(timing_)
                                                      : drives_.platform(),
          port_};
  std::unique_ptr<TFSave> fsave_;
};

void Report(const char* what, const Figures& f) {
  std::printf(
      "%s: installer %.0f ms, cp -r %.0f ms, ratio %.2f; longest pause between repaints %.0f ms\n",
      what, f.ours, f.cp, f.ours / f.cp, f.longestGap);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  const int smallFiles = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int largeFiles = argc > 3 ? std::atoi(argv[3]) : 20;
  const uint64_t largeMib = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 100;
  const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 2;
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "%s is not a folder\n", folder.c_str());
    return 2;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(0, sched_getcpu()), &one);
  sched_setaffinity(0, sizeof one, &one);
  // Everything the bench writes lives in one temporary folder there.
  setenv("TMPDIR", folder.c_str(), 1);
  Bench bench;
  std::printf("bench folder: %s\n", bench.drives_.root().c_str());

  std::mt19937 random(1);
  std::string bytes(8192, '\0');
  if (smallFiles > 0) {
    const std::string small = bench.EditionFolder(0);
    fs::create_directories(small);
    uint64_t total = 0;
    for (int i = 0; i < smallFiles; ++i) {
      const size_t size = 1024 + random() % 7169;
      for (size_t j = 0; j < size; j += 4) bytes[j] = char(random());
      std::ofstream(small + "/fichier" + std::to_string(i) + ".dat", std::ios::binary)
          .write(bytes.data(), std::streamsize(size));
      total += size;
    }
    char what[96];
    std::snprintf(what, sizeof what, "%d files of 1-8 KB (%.1f MB)", smallFiles, total / 1e6);
    Report(what, bench.Measure(0, rounds));
    if (std::getenv("MORV_BENCH_DETAIL") != nullptr) bench.timing_.Print();
  }

  // The medium, two copies a round, and some room to spare.
  const uint64_t largeTotal = uint64_t(largeFiles) * largeMib << 20;
  const uint64_t needed = (1 + 2 * uint64_t(rounds)) * largeTotal + (256u << 20);
  const uint64_t free = FreeBytes(folder);
  if (largeFiles <= 0) return 0;
  if (free < needed) {
    std::printf("large files skipped: they need %.1f GB free in %s, there are %.1f GB\n",
                needed / 1e9, folder.c_str(), free / 1e9);
    return 0;
  }
  const std::string large = bench.EditionFolder(1);
  fs::create_directories(large);
  std::string block(1 << 20, '\0');
  for (int i = 0; i < largeFiles; ++i) {
    std::ofstream out(large + "/gros" + std::to_string(i) + ".bin", std::ios::binary);
    for (uint64_t m = 0; m < largeMib; ++m) {
      for (size_t j = 0; j < block.size(); j += 512) block[j] = char(random());
      out.write(block.data(), std::streamsize(block.size()));
    }
  }
  char what[96];
  std::snprintf(what, sizeof what, "%d files of %llu MB", largeFiles,
                static_cast<unsigned long long>(largeMib));
  bench.timing_.spent.clear();
  Report(what, bench.Measure(1, rounds));
  if (std::getenv("MORV_BENCH_DETAIL") != nullptr) bench.timing_.Print();
  return 0;
}
