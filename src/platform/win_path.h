// Windows paths taken apart, the same way on every platform: the parsing
// touches no disk, so both implementations share it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace morv {

// A Windows path taken apart: its root, a drive letter or a network share,
// and its components.
struct WinPath {
  char drive = 0;     // 'A'..'Z'; 0 on a share
  std::string share;  // "\\server\share" when drive is 0
  std::vector<std::string> parts;
  bool trailingSeparator = false;

  // The root ("C:\", "\\server\share\") and the components joined by
  // backslashes.
  std::string Canonical() const;
};

// The current folder, and the one each drive had last, which "X:name"
// starts from.
class CurrentFolders {
 public:
  // Canonical, no trailing backslash except for a root.
  const std::string& current() const { return current_; }
  // The folder "X:" stands for: the drive's last current folder, else its
  // root; empty for a character that is not a letter.
  std::string OnDrive(char letter) const;
  // Makes canonical (as WinPath::Canonical gives it) current.
  void Enter(const std::string& canonical);
  // No current folder: one the system gave that could not be understood.
  // Relative paths then fail, rather than land in another folder.
  void Forget() { current_.clear(); }

 private:
  std::string current_ = "C:\\";
  std::string onDrive_[26];
};

// Whether a component names a device in every folder ("CON", "nul.txt",
// "COM1.zip" …), where data written would be lost.
bool IsDeviceName(std::string_view part);

// Takes path apart against folders: "/" read as "\", "." and ".." applied,
// separators made single, names trimmed as Windows trims them (one period
// ending any name; the spaces and periods ending the last one, unless a
// separator follows). Fails with kErrorInvalidName for an empty path, a
// control or reserved character, a colon past the drive, or, with
// refuseDevices, a device name; kErrorBadNetPath for a network path without
// its server and share; kErrorInvalidDrive for a drive whose bit (bit 0 =
// A:) mappedDrives lacks. "\\?\C:\…" and "\\?\UNC\server\share\…" are
// read as the paths they stand for.
Status ParseWinPath(std::string_view path, const CurrentFolders& folders, uint32_t mappedDrives,
                    bool refuseDevices, WinPath* out);

}  // namespace morv
