// ListFolder and ListTree beside find | sort -f on the same folders.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "forms/testing/scripted_port.h"
#include "installer/folders.h"
#include "platform/platform.h"
#include "platform/testing/temp_drives.h"

namespace {

using morv::StringList;

void MakeFile(const std::string& path) {
  // Empty: listing never reads the data, and writing it only slows the set-up.
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ::close(fd) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// Names that do not come in sorted order and differ in case and accents.
std::string FileName(int i) {
  static const char* const kStems[] = {"Fichier", "élément", "Zèbre", "archive", "Ébauche"};
  return std::string(kStems[(i * 7) % 5]) + "_" + std::to_string((i * 7919) % 1000003) + ".dat";
}

struct Took {
  double wall = 1e9;
  double cpu = 1e9;  // user + system, of this process and of the commands it ran
};

double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// Best of five: the machine is shared, the least disturbed round counts.
Took Time(const std::function<void()>& run) {
  Took best;
  for (int round = 0; round < 5; ++round) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    best.wall = std::min(best.wall, wall.count());
    best.cpu = std::min(best.cpu, CpuSeconds() - cpu);
  }
  return best;
}

Took TimeFind(const std::string& hostDir) {
  const std::string command = "find '" + hostDir + "' | sort -f > /dev/null";
  return Time([&] {
    if (std::system(command.c_str()) != 0) std::exit(1);
  });
}

void Report(const char* what, size_t items, Took ours, Took find) {
  std::printf(
      "%-24s %7zu items | wall %6.3f s, find|sort -f %6.3f s, ratio %5.2f"
      " | cpu %6.3f s, find|sort -f %6.3f s, ratio %5.2f\n",
      what, items, ours.wall, find.wall, ours.wall / find.wall, ours.cpu, find.cpu,
      ours.cpu / find.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int folders = argc > 2 ? std::atoi(argv[2]) : 1000;

  // A third argument names a host folder that keeps the data between runs.
  morv::TempDrives drives;
  morv::ScriptedPort port;
  const morv::Services services{drives.platform(), port};
  const std::string data = drives.MapDrive('B', argc > 3 ? argv[3] : "");
  const std::string flat = data + "/flat";
  const std::string tree = data + "/tree";
  const std::string half = data + "/half";
  if (!std::filesystem::exists(data + "/complete")) {
    std::filesystem::create_directories(flat);
    std::filesystem::create_directories(half);
    for (int i = 0; i < files; ++i) MakeFile(flat + "/" + FileName(i));
    for (int i = 0; i < files / 2; ++i) MakeFile(half + "/" + FileName(i));
    // Two levels: groups of ten folders, the files spread over them.
    for (int d = 0; d < folders; ++d) {
      const std::string dir =
          tree + "/Groupe " + std::to_string(d / 10) + "/Dossier " + std::to_string(d % 10);
      std::filesystem::create_directories(dir);
      for (int i = d; i < files; i += folders) MakeFile(dir + "/" + FileName(i));
    }
    MakeFile(data + "/complete");
  }

  StringList items;
  const Took listOurs =
      Time([&] { items = morv::ListFolder(services, "B:\\flat", "*.*", morv::ListKinds::Files); });
  Report("ListFolder, one folder", items.size(), listOurs, TimeFind(flat));

  StringList list, dirs;
  const Took treeOurs = Time([&] {
    list.clear();
    morv::ListTree(services, "B:\\tree", list, dirs);
  });
  Report("ListTree, tree", list.size(), treeOurs, TimeFind(tree));
  std::printf("(%zu folders walked)\n", dirs.size());

  // Growth: half the files should take a little less than half the time.
  const Took halfOurs =
      Time([&] { items = morv::ListFolder(services, "B:\\half", "*.*", morv::ListKinds::Files); });
  std::printf("ListFolder growth n/2 -> n: cpu x%.2f (n log n gives x%.2f)\n",
              listOurs.cpu / halfOurs.cpu, 2.0 * std::log2(files) / std::log2(files / 2.0));
  return 0;
}
