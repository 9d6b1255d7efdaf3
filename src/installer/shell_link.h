// Windows shell link files (.LNK), in the published Shell Link binary format,
// so that Windows and any independent reader of that format find the target,
// its working folder and the show command.
#pragma once

#include <cstdint>
#include <string>

namespace morv {

// The plain show command, SW_SHOW (not the show-normal 1).
constexpr uint32_t kShowPlain = 5;

struct ShellLink {
  std::string target;       // full Windows path of the program, UTF-8
  std::string workingDir;   // Windows path, UTF-8; empty: none
  std::string description;  // empty: none
  uint32_t showCommand = kShowPlain;
  // What the link records about the target's volume and the file itself.
  uint32_t driveType = 3;
  uint32_t driveSerial = 0;
  std::string volumeLabel;
  uint32_t fileAttributes = 0;
  uint32_t fileSize = 0;
  int64_t writeTime = 0;  // seconds since 1970, 0: unknown
};

// The bytes of the link file.
std::string BuildShellLink(const ShellLink& link);

// Text in Windows-1252, "?" for what that page cannot hold; the link's
// ANSI fields use it.
std::string ToWindows1252(const std::string& utf8);

// UTF-16LE bytes of UTF-8 text, without a terminator.
std::string ToUtf16Le(const std::string& utf8);

}  // namespace morv
