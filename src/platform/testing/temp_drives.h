// A throw-away set of drives in a temporary folder, and the platform on it,
// which tests hand to what they exercise. On Linux it is a Wine-style
// prefix of its own. On Windows the letters are the system's: C: is the
// real drive C (the Wine prefix's under Wine): what the platform's calls
// made at its root or on the desktop, and the names there that a test took
// a host path of, go with the object, by name. Tests that map drives must
// not run side by side.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#ifndef _WIN32
#include "platform/posix/posix_platform.h"
#endif

namespace morv {

class TempDrives {
 public:
#ifdef _WIN32
  TempDrives();
#else
  // Fields of options left empty are filled so that nothing outside the
  // temporary folder is touched: prefix, start folder (drive C), home,
  // configuration folder (home/.config) and temporary folder.
  explicit TempDrives(PosixOptions options = {});
#endif
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // Maps letter to hostFolder (by default a new folder in the temporary
  // area) and returns the host folder. On Windows the host folder is a
  // Windows path.
  std::string MapDrive(char letter, const std::string& hostFolder = "");
  // Maps letter to a fresh copy of the repository's sample medium (in
  // hostFolder when given), marked as a pressed CD would be (hidden, system,
  // read-only), and returns the host folder. *marksKept tells whether the
  // file system kept the hidden marks.
  std::string MapSampleMedium(char letter, bool* marksKept = nullptr,
                              const std::string& hostFolder = "");
  // Makes the network share \\server\share stand for a new empty folder, as
  // Wine serves shares (the prefix's dosdevices/unc/server/share), and
  // returns that folder as MapDrive does. Under Wine only on Windows.
  std::string MapShare(const std::string& server, const std::string& share);
  // Host path of a Windows path; throws when it has none.
  std::string Host(const std::string& winPath);
  // Writes bytes to winPath, creating the folders on the way; throws on failure.
  void WriteFile(const std::string& winPath, std::string_view bytes);
  // The file's bytes; throws when it cannot be read.
  std::string ReadFile(const std::string& winPath);

  const std::string& root() const { return root_; }
#ifndef _WIN32
  const PosixOptions& options() const { return options_; }
#endif
  Platform& platform() { return *platform_; }

 private:
  std::string root_;
  std::string savedCwd_;
#ifdef _WIN32
  class Recorder;
  std::vector<std::pair<char, std::string>> mapped_;
  Recorder* recorder_ = nullptr;
  std::vector<std::string> shares_;  // folders made for shares, innermost last
#else
  PosixOptions options_;
#endif
  std::unique_ptr<Platform> platform_;
};

}  // namespace morv
