/*
 * Builds the POSIX platform: options take their defaults from the environment, the members are
 * built from them in declaration order, and a starting current folder is picked and entered.
 * Changing the current folder moves the process's working folder before the resolver records it,
 * so the two agree.
 */
#include "platform/posix/posix_platform.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/posix_platform_impl.h"
#include "platform/posix/system_calls.h"

namespace morv {

namespace posix {

namespace {

// The options with every empty field given its default.
PosixOptions Completed(PosixOptions o) {
  if (o.home.empty()) o.home = Env("HOME");
  // When neither HOME nor the password entry gives a home, it stays empty and the defaults below
  // start at the root, as "/.config" and "/.wine".
  if (o.home.empty())
    if (const passwd* pw = getpwuid(getuid())) o.home = pw->pw_dir;
  if (o.xdgConfigHome.empty()) o.xdgConfigHome = Env("XDG_CONFIG_HOME");
  if (o.xdgConfigHome.empty()) o.xdgConfigHome = o.home + "/.config";
  if (o.tempFolder.empty()) o.tempFolder = Env("TMPDIR");
  if (o.tempFolder.empty()) o.tempFolder = "/tmp";
  std::string prefix = o.winePrefix.empty() ? Env("WINEPREFIX") : o.winePrefix;
  if (prefix.empty()) prefix = o.home + "/.wine";
  prefix = std::filesystem::absolute(prefix).lexically_normal().string();
  // A prefix given as "/w/.wine/" keeps its trailing slash through lexically_normal, so it goes
  // here, while "/" alone is kept.
  if (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  o.winePrefix = prefix;
  return o;
}

// The process's umask, read, not set and put back: umask() would change it
// for other threads. 0777 when unknown.
mode_t ReadUmask() {
  mode_t mask = 0777;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 6, "Umask:") == 0)
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return mask;
}

}  // namespace

PosixPlatform::PosixPlatform(const PosixOptions& options)
    : options_(Completed(options)),
      drives_(options_.winePrefix, options_.mountInfo),
      names_(drives_, text_),
      umask_(ReadUmask()),
      modules_(names_) {
  std::string start = options_.startFolder;
  if (start.empty()) {
    std::string pwd = Env("PWD");
    struct stat a, b;
    // $PWD keeps the logical spelling of a folder reached through a symbolic link, but it is used
    // only when it names the very folder the process is in, with the same device and inode.
    if (!pwd.empty() && pwd[0] == '/' && stat(pwd.c_str(), &a) == 0 && stat(".", &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      start = pwd;
    } else {
      char buf[PATH_MAX];
      start = getcwd(buf, sizeof buf) ? buf : "/";
    }
  } else if (chdir(start.c_str()) != 0) {
    start.clear();
  }
  std::string win;
  if (!start.empty() && names_.FromHost(start, &win).ok())
    names_.Enter(win, start);
  else
    (void)SetCurrentFolder("C:\\");
}

Status PosixPlatform::ExistingFolder(const std::string& path, Resolved* r) {
  Status s = names_.Resolve(path, r);
  if (!s.ok()) return s;
  if (!r->exists) return r->Missing();
  if (!r->isFolder()) return Status::Error(kErrorDirectory);
  return Status::Ok();
}

Status PosixPlatform::SetCurrentFolder(const std::string& path) {
  Resolved r;
  Status s = ExistingFolder(path, &r);
  if (!s.ok()) return s;
  if (chdir(r.host.c_str()) != 0) return FromErrno(errno);
  names_.Enter(r.win.Canonical(), r.host);
  return Status::Ok();
}

std::string PosixPlatform::ProgramFolder() {
  std::string folder = options_.programFolder;
  if (folder.empty()) {
    std::string exe = RealPath("/proc/self/exe");
    folder = exe.empty() ? "/" : ParentHost(exe);
  }
  std::string win;
  if (!names_.FromHost(folder, &win).ok()) return "C:";
  if (win.size() == 3) win.pop_back();  // "C:" for a drive root, no trailing backslash
  return win;
}

}  // namespace posix

std::unique_ptr<Platform> NewPosixPlatform(const PosixOptions& options) {
  return std::make_unique<posix::PosixPlatform>(options);
}

}  // namespace morv
