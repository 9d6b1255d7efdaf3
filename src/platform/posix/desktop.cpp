/*
 * Finds the user's desktop folder and writes Wine launchers into it. XdgDesktopDir scans a
 * user-dirs.dirs file for XDG_DESKTOP_DIR, and DesktopHostFolder falls back to home/Desktop and
 * creates the folder. WriteLauncher derives the launcher's name from a link path, gets its text
 * from DesktopEntryText, and puts it in place through a temporary file.
 */
#include "platform/posix/desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/posix/desktop_entry.h"
#include "platform/posix/system_calls.h"

namespace morv::posix {

std::string XdgDesktopDir(const std::string& userDirsFile, const std::string& home) {
  std::ifstream in(userDirsFile);
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    // Leading blanks are skipped; comment lines and lines for other keys fail the comparison and
    // are passed over.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    // One pair of surrounding double quotes is stripped; anything inside is kept as written.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // $HOME expands only as a whole component: with home /home/u, "$HOME/Desktop" gives
    // /home/u/Desktop, while "$HOMEX" stays unexpanded and is then rejected as not absolute.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      value = home + value.substr(5);
    // A relative value is skipped and the search goes on, so the first absolute value in the file
    // wins.
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

Status DesktopHostFolder(const std::string& xdgConfigHome, const std::string& home,
                         std::string* folder) {
  std::string desktop = XdgDesktopDir(xdgConfigHome + "/user-dirs.dirs", home);
  if (desktop.empty()) desktop = home + "/Desktop";
  std::error_code ec;
  // Succeeds when the folder already exists; ec is set only on a real failure.
  std::filesystem::create_directories(desktop, ec);
  if (ec) return FromErrno(ec.value());
  *folder = desktop;
  return Status::Ok();
}

Status WriteLauncher(const std::string& linkHost, const std::string& name,
                     const std::string& prefix, const std::string& target,
                     const std::string& workHost) {
  const std::string text = DesktopEntryText(name, prefix, target, workHost);
  // The text after the last dot is replaced: "d/x.lnk" gives "d/x.desktop". With no dot at all,
  // npos keeps the whole path and the suffix is appended.
  std::string launcher = linkHost.substr(0, linkHost.find_last_of('.')) + ".desktop";
  // Written whole under a temporary name: a half-written launcher would
  // replace a good one.
  const std::string temp = launcher + ".part";
  // O_TRUNC lets a .part file left behind by an earlier failed attempt be reused.
  const int fd = RetryOpen(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
  if (fd < 0) return FromErrno(errno);
  Status s = WriteAll(fd, text.data(), text.size());
  // A close error is kept only when writing succeeded, so the first error is the one returned.
  if (close(fd) != 0 && s.ok()) s = FromErrno(errno);
  // Desktops start only launchers marked executable.
  if (s.ok() && chmod(temp.c_str(), 0755) != 0) s = FromErrno(errno);
  // rename swaps the launcher in one step, so a reader sees either the old file or the new one.
  if (s.ok() && rename(temp.c_str(), launcher.c_str()) != 0) s = FromErrno(errno);
  // On any failure the temporary file is removed and an existing launcher is left untouched.
  if (!s.ok()) unlink(temp.c_str());
  return s;
}

}  // namespace morv::posix
