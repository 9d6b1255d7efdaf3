// CopyFile beside cp on the same file, and the longest pause between two
// repaints; then case-insensitive lookups in a large folder beside ls.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_drives.h"

using namespace morv;
using Clock = std::chrono::steady_clock;

namespace {

// Measures up to the moment of the call, so the result includes whatever ran since the given time
// point.
double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A failed command is reported but still timed, so the figure printed beside it may be
// meaningless.
double Shell(const std::string& command) {
  auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Ms(t0);
}

}  // namespace

int main(int argc, char** argv) {
  // Size of the test file in MiB, 512 by default.
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  TempDrives t;
  Platform& p = t.platform();
  {
    std::ofstream out(t.Host("C:\\source.bin"), std::ios::binary);
    std::string block(1 << 20, '\0');
    for (uint64_t i = 0; i < mib; ++i) {
      // Only one byte per 4 KiB is set, from i + j truncated to char: block 1, offset 4096 stores
      // 4097, which becomes 1.
      for (size_t j = 0; j < block.size(); j += 4096) block[j] = static_cast<char>(i + j);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  double worst = 0;
  auto t0 = Clock::now();
  auto last = t0;
  // The progress callback records the longest gap between two calls, the first gap counted from
  // t0; failIfExists is false and no file information is requested.
  Status s = p.CopyFileTo(
      "C:\\source.bin", "C:\\copy.bin", false,
      [&](uint64_t, uint64_t) {
        worst = std::max(worst, Ms(last));
        last = Clock::now();
      },
      nullptr);
  double ours = Ms(t0);
  double cp = Shell("cp '" + t.Host("C:\\source.bin") + "' '" + t.Host("C:\\") + "/cp.bin'");
  std::printf(
      "copy %llu MiB: CopyFile %.1f ms (%s), cp %.1f ms, ratio %.2f, longest slice %.1f ms\n",
      static_cast<unsigned long long>(mib), ours, s.ok() ? "ok" : "failed", cp, ours / cp, worst);

  const int files = 20000;
  std::string folder = t.Host("C:\\") + "/Beaucoup";
  std::filesystem::create_directories(folder);
  // Each stream is opened and closed at once, leaving an empty file with a mixed-case name.
  for (int i = 0; i < files; ++i) std::ofstream(folder + "/Fichier" + std::to_string(i) + ".TXT");
  t0 = Clock::now();
  int found = 0;
  uint32_t a = 0;
  // The folder is asked in upper case and the names in lower case, so found reaches files only
  // when every lookup ignores case.
  for (int i = 0; i < files; ++i)
    found += p.GetAttributes("C:\\BEAUCOUP\\fichier" + std::to_string(i) + ".txt", &a).ok();
  double lookups = Ms(t0);
  t0 = Clock::now();
  std::vector<DirEntry> entries;
  (void)p.ListDirectory("C:\\beaucoup", "*.txt", &entries);
  double list = Ms(t0);
  double ls = Shell("ls -l '" + folder + "' > /dev/null");
  std::printf(
      "%d lookups in another case: %d found, %.1f ms; listing %zu: %.1f ms, ls -l %.1f ms, "
      "ratio %.2f\n",
      files, found, lookups, entries.size(), list, ls, list / ls);
}
