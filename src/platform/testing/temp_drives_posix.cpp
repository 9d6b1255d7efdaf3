/*
 * Builds the Linux side of the test drives: a private temporary folder holding a Wine-style prefix
 * whose dosdevices links stand for drive letters, along with home, configuration and temporary
 * folders, and a POSIX platform made from those options. The constructor fixes the prefix that
 * MapDrive and MapShare later write into, so mappings only make sense after it has run.
 * MapSampleMedium maps a letter first, then copies the medium into its folder and marks it. Host,
 * WriteFile and ReadFile all go through the platform's own path translation, so they see the same
 * files as the code under test. The destructor restores the working folder and deletes the whole
 * tree.
 */
#include "platform/testing/temp_drives.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>

#include "support/files.h"
#include "support/shell.h"

namespace morv {

namespace fs = std::filesystem;

TempDrives::TempDrives(PosixOptions options) : options_(std::move(options)) {
  // mkdtemp fills the six X's in place in the string's buffer, so after success tmpl names the
  // folder it made.
  std::string tmpl = (fs::temp_directory_path() / "morv-drives-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp: " + tmpl);
  // canonical resolves any links in the temporary path, so every path built from root_ is in
  // resolved form.
  root_ = fs::canonical(tmpl).string();
  char cwd[PATH_MAX];
  // Saved only when getcwd succeeds; an empty savedCwd_ tells the destructor to leave the working
  // folder alone.
  if (getcwd(cwd, sizeof cwd)) savedCwd_ = cwd;
  if (options_.winePrefix.empty()) options_.winePrefix = root_ + "/prefix";
  fs::create_directories(options_.winePrefix + "/dosdevices");
  fs::create_directories(options_.winePrefix + "/drive_c");
  // A relative target keeps the link pointing at the prefix's own drive_c wherever the prefix
  // lives.
  fs::create_symlink("../drive_c", options_.winePrefix + "/dosdevices/c:");
  if (options_.home.empty()) options_.home = root_ + "/home";
  // Filled after home, so a home given by the caller yields home/.config.
  if (options_.xdgConfigHome.empty()) options_.xdgConfigHome = options_.home + "/.config";
  if (options_.tempFolder.empty()) options_.tempFolder = root_ + "/tmp";
  // Filled after the prefix, so it follows a prefix given by the caller as well as the default
  // one.
  if (options_.startFolder.empty()) options_.startFolder = options_.winePrefix + "/drive_c";
  fs::create_directories(options_.home);
  fs::create_directories(options_.tempFolder);
  // The platform gets the filled-in options, the same ones options() returns.
  platform_ = NewPosixPlatform(options_);
}

TempDrives::~TempDrives() {
  if (!savedCwd_.empty() && chdir(savedCwd_.c_str()) != 0) {
    // The old folder went away; stay where we are.
  }
  // Every call below takes an error_code, so the destructor never throws; failures only leave
  // files behind.
  std::error_code ec;
  // Read-only files and folders must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (!it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

std::string TempDrives::MapDrive(char letter, const std::string& hostFolder) {
  std::string folder = hostFolder;
  if (folder.empty()) {
    // The default folder is root_/drive_ plus the lowercase letter, e.g. 'E' gives root_/drive_e;
    // a folder given by the caller is used as is and not created.
    folder =
        root_ + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    fs::create_directories(folder);
  }
  std::string link = options_.winePrefix + "/dosdevices/" +
                     static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + ":";
  std::error_code ec;
  // create_symlink fails when the name exists, so any earlier link for the letter goes first,
  // errors ignored; mapping a letter twice points it at the newer folder.
  fs::remove(link, ec);
  fs::create_symlink(folder, link);
  return folder;
}

std::string TempDrives::MapShare(const std::string& server, const std::string& share) {
  // Server and share go into the path unchanged, spelled as the caller spelled them.
  const std::string folder = options_.winePrefix + "/dosdevices/unc/" + server + "/" + share;
  fs::create_directories(folder);
  return folder;
}

std::string TempDrives::MapSampleMedium(char letter, bool* marksKept,
                                        const std::string& hostFolder) {
  // The sample medium is read from the source tree named by MORV_SOURCE_DIR.
  const fs::path repo = MORV_SOURCE_DIR;
  const std::string host = MapDrive(letter, hostFolder);
  fs::copy(repo / "examples" / "medium", host, fs::copy_options::recursive);
  Sh(Quote(repo / "scripts" / "lib" / "prepare-medium.sh") + " " + Quote(host));
  if (marksKept != nullptr) {
    // Thumbs.db's hidden mark serves as the probe; the answer is false when reading the attributes
    // fails or the bit is clear.
    uint32_t attributes = 0;
    const std::string drive(1, letter);
    *marksKept =
        platform_->GetAttributes(drive + ":\\MORVANTEC\\T_VOLARE\\Thumbs.db", &attributes).ok() &&
        (attributes & kAttrHidden) != 0;
  }
  return host;
}

std::string TempDrives::Host(const std::string& winPath) {
  std::string host;
  Status s = platform_->ToHostPath(winPath, &host);
  if (!s.ok()) throw std::runtime_error("no host path for " + winPath);
  return host;
}

void TempDrives::WriteFile(const std::string& winPath, std::string_view bytes) {
  WriteHostFile(Host(winPath), std::string(bytes));
}

std::string TempDrives::ReadFile(const std::string& winPath) {
  const fs::path host = Host(winPath);
  // Folders and missing paths both throw here, before any read is tried.
  if (!fs::is_regular_file(host)) throw std::runtime_error("cannot read " + winPath);
  return ReadHostFile(host);
}

}  // namespace morv
