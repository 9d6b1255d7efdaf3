// Reads the directory of whatever bytes libFuzzer hands over, as the
// installer would read an archive from a damaged or hostile medium.
#include <cstddef>
#include <cstdint>
#include <string>

#include <unistd.h>

#include "archive/archive.h"
#include "forms/testing/scripted_port.h"
#include "platform/testing/temp_drives.h"

namespace {

std::string WorkingFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

// One temporary drive for the whole run; made on first use. libFuzzer's own
// paths are relative, so the process's working folder is put back.
struct World {
  std::string cwd = WorkingFolder();
  morv::TempDrives drives;
  morv::ScriptedPort port;
  World() {
    if (chdir(cwd.c_str()) != 0) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  world.drives.WriteFile("C:\\fuzz\\input.zip",
                         std::string(reinterpret_cast<const char*>(data), size));
  morv::TArchive archive(world.drives.platform(), world.port);
  archive.Unattended = true;
  archive.SetZipFileName("C:\\fuzz\\input.zip");
  if (!world.port.boxes.empty()) __builtin_trap();  // Unattended shows nothing
  // Read back every listed field so that a bad record shows under the sanitizers.
  size_t sum = archive.ArchiveComment().size();
  for (size_t i = 0; i < archive.Entries().size(); ++i) {
    const morv::ArchiveEntry e = archive.EntryAt(i);
    sum += e.EntryName.size() + e.EntryComment.size();
    if (e.ExtraBytes != nullptr) sum += e.ExtraBytes[0] + e.ExtraBytes[e.ExtraLength];
  }
  volatile size_t sink = sum;
  (void)sink;
  return 0;
}
