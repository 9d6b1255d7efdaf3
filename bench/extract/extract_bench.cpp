// The archive component and its extraction library against Info-ZIP unzip on
// the same archives, in one run: an installer-style pass through TArchive
// (one request per entry) over 5,000 small files, then one 500 MB entry.
// Prints times, ratios, system calls per entry (strace) and peak memory.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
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

// As the installer does: the archive lies in the destination folder, made
// current, and is named bare; its directory is read once, then one request
// per listed entry. Returns the number of entries extracted (or tested).
size_t ExtractEach(const fs::path& folder, const std::string& archive, bool test) {
  if (!morv::Sys().SetCurrentFolder(WinPath(folder)).ok()) std::exit(1);
  morv::ScriptedPort port;
  morv::TArchive a(morv::Sys(), port);
  a.Unattended = true;
  a.SetZipFileName(archive);
  size_t done = 0;
  for (size_t i = 0; i < a.Entries().size(); ++i) {
    a.FileSpecs = {a.Entries()[i].EntryName};
    a.ExtractOptions = morv::ExtractDirNames | (test ? morv::ExtractTest : morv::ExtractOverwrite);
    a.ExtractSelected();
    done += size_t(a.ExtractedCount());
  }
  return done;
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

// System calls that command makes, children included, counted by strace;
// -1 when strace cannot run.
long CountSyscalls(const std::string& command, const fs::path& work) {
  const fs::path log = work / "strace.txt";
  if (std::system(("strace -f -c -o " + Quote(log) + " " + command + " >/dev/null 2>&1").c_str()) !=
      0)
    return -1;
  std::ifstream in(log);
  // The summary ends with "100.00 seconds usecs/call calls [errors] total".
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (!w.empty() && w.back() == "total" && w.size() >= 5) return std::stol(w[3]);
  }
  return -1;
}

// Best of runs: unzip of the whole archive, then the component with one
// request per entry (or testing, with unzip -t), each into a new folder.
// Folders are removed only when keep is false: ext4 searches longer for a
// free inode right after many deletions, which would blur small files.
// Wall time suffers from whatever else runs on the machine; CPU time less so.
// With count, one more run of each side under strace gives the system calls
// per entry, start-up and directory read included.
void Compare(const char* title, const fs::path& zip, size_t entries, const fs::path& work, int runs,
             double aim, bool test, bool keep, bool count) {
  Best unzip, ours;
  const std::string archive = zip.filename().string();
  const std::string unzipCommand = (test ? "unzip -t -q " : "unzip -o -q ") + Quote(zip) + " -d ";
  static int serial = 0;
  // Ours get a copy of the archive, as the installer copies it in first.
  auto folder = [&](char side) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%d", side, ++serial);
    fs::create_directories(work / name);
    if (side == 'o') fs::copy_file(zip, work / name / archive);
    return work / name;
  };
  for (int i = 0; i < runs; ++i) {
    const fs::path u = folder('u');
    Run("sync");
    double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto t = Clock::now();
    Run(unzipCommand + Quote(u) + " >/dev/null");
    unzip.Keep(Seconds(t), CpuSeconds(RUSAGE_CHILDREN) - cpu);

    const fs::path o = folder('o');
    Run("sync");
    cpu = CpuSeconds(RUSAGE_SELF);
    t = Clock::now();
    const size_t done = ExtractEach(o, archive, test);
    ours.Keep(Seconds(t), CpuSeconds(RUSAGE_SELF) - cpu);
    if (done != entries) {
      std::fprintf(stderr, "%s: extracted %zu of %zu\n", title, done, entries);
      std::exit(1);
    }
    if (!morv::Sys().SetCurrentFolder(WinPath(work)).ok()) std::exit(1);
    if (!keep) {
      fs::remove_all(u);
      fs::remove_all(o);
    }
  }
  std::printf("%s (best of %d; aim <= %.1fx)\n", title, runs, aim);
  std::printf("  wall: unzip %7.3f s  TArchive %7.3f s  ratio %.2fx\n", unzip.wall, ours.wall,
              ours.wall / unzip.wall);
  std::printf("  cpu:  unzip %7.3f s  TArchive %7.3f s  ratio %.2fx\n", unzip.cpu, ours.cpu,
              ours.cpu / unzip.cpu);
  if (count) {
    const long theirs = CountSyscalls(unzipCommand + Quote(folder('u')), work);
    const long mine =
        CountSyscalls("/proc/" + std::to_string(getpid()) + "/exe --each " + Quote(folder('o')) +
                          " " + Quote(archive) + (test ? " test" : ""),
                      work);
    if (theirs < 0 || mine < 0)
      std::printf("  system calls: strace unavailable\n");
    else
      std::printf("  system calls per entry: unzip %.1f  TArchive %.1f (aim <= 14)\n",
                  double(theirs) / double(entries), double(mine) / double(entries));
  }
  std::printf("  peak RSS %ld KB\n", PeakRssKb());
}

// The processor this runs on, as /proc/cpuinfo names it.
std::string ProcessorName() {
  const int cpu = sched_getcpu();
  std::ifstream in("/proc/cpuinfo");
  int current = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("processor", 0) == 0) current = std::atoi(line.c_str() + line.find(':') + 1);
    if (current == cpu && line.rfind("model name", 0) == 0)
      return "cpu " + std::to_string(cpu) + ":" + line.substr(line.find(':') + 1);
  }
  return "cpu " + std::to_string(cpu);
}

}  // namespace

int main(int argc, char** argv) {
  // XTRDLL_BENCH_DIR=/dev/shm takes the file system's own costs out.
  const char* base = std::getenv("XTRDLL_BENCH_DIR");
  fs::path work =
      fs::path(base != nullptr ? base : "/tmp") / ("xtrdll-bench-" + std::to_string(getpid()));
  // Drives of its own (only Z: is used): nothing read from the home's prefix.
  morv::PosixOptions options;
  options.winePrefix = (work / "prefix").string();
  options.home = work.string();
  auto platform = morv::NewPosixPlatform(options);
  morv::SetSys(platform.get());
  morv::RegisterXtrDll();
  // The side that strace counts: extract_bench --each FOLDER ARCHIVE [test]
  if (argc >= 4 && std::string(argv[1]) == "--each")
    return ExtractEach(argv[2], argv[3], argc > 4) > 0 ? 0 : 1;
  uint64_t bigMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500;
  fs::create_directories(work / "small");
  std::printf("%s; start: peak RSS %ld KB\n", ProcessorName().c_str(), PeakRssKb());

  // 5,000 files of 200 bytes to 6 KB in 50 folders.
  std::mt19937 rng(1);
  for (int i = 0; i < 5000; ++i) {
    char rel[32];
    std::snprintf(rel, sizeof rel, "d%d/f%d.txt", i % 50, i);
    fs::create_directories((work / "small" / rel).parent_path());
    WriteText(work / "small" / rel, 200 + rng() % 6000, unsigned(i));
  }
  Run("cd " + Quote(work / "small") + " && zip -q -r ../small.zip .");
  Compare("5,000 small files, one per request", work / "small.zip", 5000, work, 5, 1.2, false, true,
          true);
  // The cost of a request itself, without writing files.
  Compare("5,000 small files tested, one per request", work / "small.zip", 5000, work, 5, 1.2, true,
          true, true);

  fs::create_directories(work / "big");
  WriteText(work / "big" / "grand.dat", bigMb << 20, 7);
  Run("cd " + Quote(work / "big") + " && zip -q ../big.zip grand.dat");
  fs::remove_all(work / "big");
  Compare((std::to_string(bigMb) + " MB entry").c_str(), work / "big.zip", 1, work, 3, 1.1, false,
          false, false);

  morv::SetSys(nullptr);
  fs::remove_all(work);
  return 0;
}
