// The installer's flat copy of an edition, and the expansion of an archive
// one extraction request per entry, timed inside the program on prepared
// files: built for Linux and for Windows (run under Wine, with XTRDLL.DLL
// beside it), the same code on the same files. bench/wine/run.sh sets
// them beside cp and unzip.
//   installer_io_bench copy <folder> 0|1       installs T_VOLARE (0) or its Démo (1)
//                                              from <folder>/MORVANTEC
//   installer_io_bench extract <folder> <zip>  expands <folder>/<zip>
//   installer_io_bench none <folder>           only starts: the fixed cost
// <folder> in the system's own syntax; it becomes drive D:. Prints the
// items done and the milliseconds they took.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
#include "installer/globals.h"
#include "installer/install_run.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"

using namespace morv;
using Clock = std::chrono::steady_clock;

namespace {

// The items done, or -1 when something went wrong.
long Copy(Platform& sys, int code) {
  ResetGlobals();
  SourceRoot = "D:\\MORVANTEC";
  ScriptedPort port;
  TMF mf(sys, port);
  TFSave fsave(mf);
  port.onShowModal = [&](Form&) { fsave.btVAClick(); };
  GatherProductFiles(mf, mf.run, code);
  CopyGatheredFiles(mf, mf.run);
  std::vector<DirEntry> listed;
  if (!mf.run.problems.empty() || !port.boxes.empty() ||
      !sys.ListDirectory(mf.run.installedFolder, "*.*", &listed).ok())
    return -1;
  long files = 0;
  for (const DirEntry& e : listed) files += (e.attributes & kAttrDirectory) == 0;
  return files == long(mf.CopyList.size()) ? files : -1;
}

long Extract(Platform& sys, const std::string& zip) {
  ScriptedPort port;
  if (!sys.MakeFolder("D:\\out").ok() || !sys.SetCurrentFolder("D:\\out").ok()) return -1;
  TArchive archive(sys, port);
  archive.SetZipFileName("D:\\" + zip);
  long done = 0;
  for (size_t i = 0; i < archive.Entries().size(); ++i) {
    archive.FileSpecs = {archive.EntryAt(i).EntryName};
    archive.ExtractOptions = ExtractDirNames | ExtractOverwrite;
    archive.ExtractSelected();
    done += archive.ExtractedCount();
  }
  return port.boxes.empty() && done == long(archive.Entries().size()) ? done : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: installer_io_bench copy|extract|none <folder> [0|1|zip]\n");
    return 2;
  }
  const std::string mode = argv[1];
  TempDrives drives;
  Platform& sys = drives.platform();
  drives.MapDrive('D', argv[2]);
#ifndef _WIN32
  // On Windows the library is the DLL beside the program.
  RegisterXtrDll();
  SetSys(&sys);
#endif
  const auto t0 = Clock::now();
  const std::string what = argc > 3 ? argv[3] : "";
  const long items = mode == "copy"      ? Copy(sys, what == "1" ? 1 : 0)
                     : mode == "extract" ? Extract(sys, what)
                                         : 0;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (items < 0) {
    std::fprintf(stderr, "%s: the result differs from the source\n", mode.c_str());
    return 1;
  }
  std::printf("%ld %.1f\n", items, ms);
  return 0;
}
