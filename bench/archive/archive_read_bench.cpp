// Reads the directory of a 65,535-entry archive with TArchive and lists the
// same file with Info-ZIP's "unzip -l", best of several runs each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive.h"
#include "forms/testing/scripted_port.h"
#include "platform/testing/temp_drives.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs work the given number of times and keeps the shortest elapsed time in milliseconds; with
// zero runs it returns the starting 1e9.
double Best(int runs, auto&& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // The entry count comes from the first argument, 65,535 by default; atoi gives 0 for text that
  // is not a number.
  const int entries = argc > 1 ? std::atoi(argv[1]) : 65535;
  const int runs = 5;
  morv::TempDrives drives;
  morv::ScriptedPort port;
  // Writing a file makes C:\bench exist before its host path is taken and the archive is built
  // there.
  drives.WriteFile("C:\\bench\\.keep", "");
  const std::string host = drives.Host("C:\\bench");
  // The Python script writes empty entries named by i // 1000 and i: i = 1234 becomes
  // dossier001/fichier01234.txt, so each folder holds 1,000 entries.
  const std::string make =
      "cd '" + host + "' && python3 -c \"import zipfile\n" +
      "with zipfile.ZipFile('big.zip', 'w') as z:\n" + "    for i in range(" +
      std::to_string(entries) + "):\n" +
      "        z.writestr('dossier%03d/fichier%05d.txt' % (i // 1000, i), '')\"";
  if (std::system(make.c_str()) != 0) return 1;
  // TArchive is given the bare name big.zip, which resolves against this current folder.
  if (!drives.platform().SetCurrentFolder("C:\\bench").ok()) return 1;

  size_t listed = 0;
  // Each run builds a new TArchive, so every timing covers construction, naming the file and
  // listing its entries.
  const double ours = Best(runs, [&] {
    morv::TArchive archive(drives.platform(), port);
    archive.Unattended = true;
    archive.SetZipFileName("big.zip");
    listed = archive.Entries().size();
  });
  const std::string unzip = "unzip -l '" + host + "/big.zip' > /dev/null";
  int rc = 0;
  const double theirs = Best(runs, [&] { rc = std::system(unzip.c_str()); });
  // listed holds the count from the last run; a wrong count or a failed unzip makes the program
  // exit with status 1.
  if (listed != static_cast<size_t>(entries) || rc != 0) {
    std::fprintf(stderr, "listed %zu of %d entries, unzip status %d\n", listed, entries, rc);
    return 1;
  }
  std::printf("entries %d, best of %d runs\n", entries, runs);
  std::printf("TArchive directory read  %8.2f ms\n", ours);
  std::printf("unzip -l                 %8.2f ms\n", theirs);
  std::printf("ratio unzip / TArchive   %8.2f\n", theirs / ours);
  return 0;
}
