// A throw-away Wine-style prefix in a temporary folder, with the POSIX
// platform on it installed as Sys() for the object's life.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace morv {

class TempDrives {
 public:
  // Fields of options left empty are filled so that nothing outside the
  // temporary folder is touched: prefix, start folder (drive C), home,
  // configuration folder (home/.config) and temporary folder.
  explicit TempDrives(PosixOptions options = {});
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // Maps letter to hostFolder (by default a new folder in the temporary
  // area) and returns the host folder.
  std::string MapDrive(char letter, const std::string& hostFolder = "");
  // Maps letter to a fresh copy of the repository's sample medium, marked as
  // a pressed CD would be (hidden, system, read-only), and returns the host
  // folder. *marksKept tells whether the file system kept the hidden marks.
  std::string MapSampleMedium(char letter, bool* marksKept = nullptr);
  // Host path of a Windows path; throws when it has none.
  std::string Host(const std::string& winPath);
  // Writes bytes to winPath, creating the folders on the way; throws on failure.
  void WriteFile(const std::string& winPath, std::string_view bytes);
  // The file's bytes; throws when it cannot be read.
  std::string ReadFile(const std::string& winPath);

  const std::string& root() const { return root_; }
  const PosixOptions& options() const { return options_; }
  Platform& platform() { return *platform_; }

 private:
  std::string root_;
  std::string savedCwd_;
  PosixOptions options_;
  std::unique_ptr<Platform> platform_;
  Platform* previous_ = nullptr;
};

}  // namespace morv
