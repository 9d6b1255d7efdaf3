// Extraction library against Info-ZIP unzip on the same archives, in one run:
// an installer-style pass (one request per entry) over 5,000 small files,
// then one 500 MB entry. Prints times, ratios and peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/xtrdll/xtrdll.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Random words: compresses about 3:1, not to nothing.
void WriteText(const fs::path& path, uint64_t size, unsigned seed) {
  static const char* words[] = {"morvan ",  "logiciel ", "édition ",        "archive ",
                                "données ", "fichier ",  "dossier ",        "installation ",
                                "\n",       "1789 ",     "Château-Chinon ", "Autun "};
  std::mt19937 rng(seed);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  while (size > 0) {
    chunk.clear();
    while (chunk.size() < std::min<uint64_t>(size, 1 << 20)) chunk += words[rng() % 12];
    chunk.resize(std::min<uint64_t>(size, chunk.size()));
    out << chunk;
    size -= chunk.size();
  }
}

std::string Quote(const fs::path& p) {
  std::string q = p.string();
  q.insert(q.begin(), '\'');
  q.push_back('\'');
  return q;
}

std::string WinPath(const fs::path& host) {
  std::string win;
  if (!morv::Sys().FromHostPath(host.string(), &win).ok()) {
    std::fprintf(stderr, "no Windows path for %s\n", host.c_str());
    std::exit(1);
  }
  return win;
}

int32_t Extract(const std::string& archive, const std::string& spec, bool test) {
  UnzipFileSpec file{};
  file.spec = spec.c_str();
  UnzipRequest r{};
  r.version = GetXtrDllVersion();
  r.password = "";
  r.testOnly = test ? -1 : 0;
  r.fixed40 = -1;
  r.dirNames = -1;
  r.overwrite = -1;
  r.specCount = 1;
  r.archive = archive.c_str();
  r.specs = &file;
  r.passwordReqCount = 1;
  r.check = morv::kUnzipRequestCheck;
  return XtrDllExec(&r);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// User + system time of this process, or of its waited-for children.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Best {
  double wall = 1e9, cpu = 1e9;
  void Keep(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
  }
};

// Best of runs: unzip of the whole archive, then this library with one
// request per name (or testing, with unzip -t), each into a new folder.
// Folders are removed only when keep is false: ext4 searches longer for a
// free inode right after many deletions, which would blur small files.
// Wall time suffers from whatever else runs on the machine; CPU time less so.
void Compare(const char* title, const fs::path& zip, const std::vector<std::string>& names,
             const fs::path& work, int runs, double aim, bool test, bool keep) {
  Best unzip, ours;
  const std::string archive = WinPath(zip);
  static int serial = 0;
  for (int i = 0; i < runs; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "u%d", ++serial);
    fs::path u = work / name;
    std::snprintf(name, sizeof name, "o%d", serial);
    fs::path o = work / name;
    Run("sync");
    double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto t = Clock::now();
    Run((test ? "unzip -t -q " : "unzip -o -q ") + Quote(zip) + " -d " + Quote(u) + " >/dev/null");
    unzip.Keep(Seconds(t), CpuSeconds(RUSAGE_CHILDREN) - cpu);

    fs::create_directories(o);
    if (!morv::Sys().SetCurrentFolder(WinPath(o)).ok()) std::exit(1);
    Run("sync");
    cpu = CpuSeconds(RUSAGE_SELF);
    t = Clock::now();
    size_t done = 0;
    for (const auto& name : names) done += size_t(Extract(archive, name, test));
    ours.Keep(Seconds(t), CpuSeconds(RUSAGE_SELF) - cpu);
    if (done != names.size()) {
      std::fprintf(stderr, "%s: extracted %zu of %zu\n", title, done, names.size());
      std::exit(1);
    }
    if (!morv::Sys().SetCurrentFolder(WinPath(work)).ok()) std::exit(1);
    if (!keep) {
      fs::remove_all(u);
      fs::remove_all(o);
    }
  }
  std::printf("%s (best of %d; aim <= %.1fx)\n", title, runs, aim);
  std::printf("  wall: unzip %7.3f s  xtrdll %7.3f s  ratio %.2fx\n", unzip.wall, ours.wall,
              ours.wall / unzip.wall);
  std::printf("  cpu:  unzip %7.3f s  xtrdll %7.3f s  ratio %.2fx\n", unzip.cpu, ours.cpu,
              ours.cpu / unzip.cpu);
  std::printf("  peak RSS %ld KB\n", PeakRssKb());
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t bigMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500;
  // XTRDLL_BENCH_DIR=/dev/shm takes the file system's own costs out.
  const char* base = std::getenv("XTRDLL_BENCH_DIR");
  fs::path work =
      fs::path(base != nullptr ? base : "/tmp") / ("xtrdll-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "small");
  auto platform = morv::NewPosixPlatform(morv::PosixOptions{});
  morv::SetSys(platform.get());
  morv::RegisterXtrDll();
  std::printf("start: peak RSS %ld KB\n", PeakRssKb());

  // 5,000 files of 200 bytes to 6 KB in 50 folders.
  std::vector<std::string> names;
  std::mt19937 rng(1);
  for (int i = 0; i < 5000; ++i) {
    char rel[32];
    std::snprintf(rel, sizeof rel, "d%d/f%d.txt", i % 50, i);
    fs::create_directories((work / "small" / rel).parent_path());
    WriteText(work / "small" / rel, 200 + rng() % 6000, unsigned(i));
    names.push_back(rel);
    std::replace(names.back().begin(), names.back().end(), '/', '\\');
  }
  Run("cd " + Quote(work / "small") + " && zip -q -r ../small.zip .");
  Compare("5,000 small files, one per request", work / "small.zip", names, work, 5, 1.2, false,
          true);
  // The cost of a request itself, without writing files.
  Compare("5,000 small files tested, one per request", work / "small.zip", names, work, 5, 1.2,
          true, true);

  fs::create_directories(work / "big");
  WriteText(work / "big" / "grand.dat", bigMb << 20, 7);
  Run("cd " + Quote(work / "big") + " && zip -q ../big.zip grand.dat");
  fs::remove_all(work / "big");
  Compare((std::to_string(bigMb) + " MB entry").c_str(), work / "big.zip", {"grand.dat"}, work, 3,
          1.1, false, false);

  morv::SetSys(nullptr);
  fs::remove_all(work);
  return 0;
}
