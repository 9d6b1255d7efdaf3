/*
 * Keeps a table of the 26 drive letters, read from the prefix's dosdevices folder and refreshed
 * according to its time stamp. It answers which host folder a letter, root or share stands for,
 * and which drive holds a host path. Refresh fills drives_ and mapped_, and Folder, FolderOfRoot
 * and Locate call it before use. ShareFolder and MountOf read the disk or the mount table directly
 * and change no state. Folder resolves links lazily and creates the default C: folder on first
 * use.
 */
#include "platform/posix/drive_table.h"

#include <dirent.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace morv::posix {

namespace fs = std::filesystem;

// dosdevicesPath_ is built from prefix_, so it depends on prefix_ being declared before it.
DriveTable::DriveTable(std::string prefix, std::string mountInfo)
    : prefix_(std::move(prefix)),
      mountInfo_(std::move(mountInfo)),
      dosdevicesPath_(prefix_ + "/dosdevices") {}

void DriveTable::Refresh() {
  const std::string& dd = dosdevicesPath_;
  struct stat st;
  bool present = dosdevices_.Stat(dd, &st);
  // A change within the same clock tick as the last reading would keep the
  // same time stamp, so a reading made just after a change is not trusted.
  if (loaded_ && present && SameTime(st.st_mtim, dosdevicesTime_) && settled_) return;
  // Without a dosdevices folder, a table already built from the defaults is kept; a zero time
  // stamp marks a table built that way.
  if (loaded_ && !present && dosdevicesTime_.tv_sec == 0) return;
  // Every drive is cleared first, so a link removed since the last reading unmaps its letter.
  for (auto& d : drives_) d = Drive();
  if (present) {
    if (DIR* dir = opendir(dd.c_str())) {
      while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        // Other entries ("d::", "com1") are devices, not drives.
        if (std::strlen(n) != 2 || n[1] != ':' || !std::isalpha(static_cast<unsigned char>(n[0])))
          continue;
        // Both cases land in the same slot: "c:" and "C:" both fill index 2, and if both exist the
        // one read later wins.
        Drive& d = drives_[std::toupper(static_cast<unsigned char>(n[0])) - 'A'];
        d.mapped = true;
        d.link = JoinHost(dd, n);
        // folder stays empty when the link's target is missing; Folder tries to resolve it again
        // on use.
        d.folder = RealPath(d.link);
      }
      closedir(dir);
    }
  }
  // Defaults apply only to letters that dosdevices left unmapped: C: becomes drive_c, created on
  // first use, and Z: becomes the root.
  if (!drives_['C' - 'A'].mapped) {
    Drive& c = drives_['C' - 'A'];
    c.mapped = c.createOnUse = true;
    c.link = prefix_ + "/drive_c";
    c.folder = RealPath(c.link);
  }
  if (!drives_['Z' - 'A'].mapped) drives_['Z' - 'A'] = Drive{true, false, "/", "/"};
  mapped_ = 0;
  // For example, A:, C: and Z: mapped give bits 0, 2 and 25, which is 0x2000005.
  for (int i = 0; i < 26; ++i)
    if (drives_[i].mapped) mapped_ |= 1u << i;
  loaded_ = true;
  dosdevicesTime_ = present ? st.st_mtim : timespec{};
  // A recent time stamp is not settled, so the next Refresh reads the folder again even if the
  // stamp has not changed.
  settled_ = present && !RecentlyChanged(st.st_mtim);
}

Status DriveTable::Folder(char letter, std::string* folder, bool refresh) {
  if (refresh) Refresh();
  // Letters are upper-cased first, so case does not matter; anything outside A to Z afterwards is
  // an invalid drive.
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'Z') return Status::Error(kErrorInvalidDrive);
  Drive& d = drives_[letter - 'A'];
  if (!d.mapped) return Status::Error(kErrorInvalidDrive);
  // The cached folder is checked on every call, so a target removed or created since Refresh is
  // noticed.
  if (d.folder.empty() || !IsHostFolder(d.folder)) {
    if (d.createOnUse) {
      std::error_code ec;
      // An error here is ignored; the check below returns kErrorNotReady if the folder still does
      // not exist.
      fs::create_directories(d.link, ec);
    }
    d.folder = RealPath(d.link);
    if (d.folder.empty() || !IsHostFolder(d.folder)) return Status::Error(kErrorNotReady);
  }
  *folder = d.folder;
  return Status::Ok();
}

Status DriveTable::FolderOfRoot(const std::string& root, std::string* folder) {
  if (root.starts_with("\\\\")) {
    // One trailing backslash is dropped, and then exactly one more backslash must separate server
    // from share: "\\srv\pub\" passes, while "\\srv" and "\\srv\pub\x" are invalid names.
    const std::string share = root.back() == '\\' ? root.substr(0, root.size() - 1) : root;
    const size_t server = share.find('\\', 2);
    if (server == std::string::npos || share.find('\\', server + 1) != std::string::npos)
      return Status::Error(kErrorInvalidName);
    return ShareFolder(share, folder);
  }
  if (root.size() < 2 || root[1] != ':') return Status::Error(kErrorInvalidName);
  return Folder(root[0], folder);
}

Status DriveTable::ShareFolder(const std::string& share, std::string* folder) const {
  // A name of folder spelled as asked, else in another case (ASCII: server
  // and share names).
  auto find = [](const std::string& folder, const std::string& name) -> std::string {
    std::string exact = JoinHost(folder, name);
    struct stat st;
    // lstat is used, so an exact name that is a dangling link still counts; the case-blind scan
    // runs only when the exact name is absent.
    if (lstat(exact.c_str(), &st) == 0) return exact;
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* e = readdir(dir))
        if (strcasecmp(e->d_name, name.c_str()) == 0) found = JoinHost(folder, e->d_name);
      closedir(dir);
    }
    return found;
  };
  const size_t server = share.find('\\', 2);
  // Expects "\\server\share" with exactly one inner backslash, as FolderOfRoot checks; server - 2
  // is the length of the server name.
  std::string path = find(dosdevicesPath_ + "/unc", share.substr(2, server - 2));
  if (!path.empty()) path = find(path, share.substr(server + 1));
  if (!path.empty()) path = RealPath(path);
  if (path.empty() || !IsHostFolder(path)) return Status::Error(kErrorBadNetPath);
  *folder = path;
  return Status::Ok();
}

Status DriveTable::Locate(const std::string& absolute, char* letter, std::string* chosen,
                          size_t* length) {
  // True when p equals folder or continues it at a slash, so /a/bc is not under /a/b; the root
  // holds every path.
  auto under = [](const std::string& folder, const std::string& p) {
    return folder == "/" || (p.compare(0, folder.size(), folder) == 0 &&
                             (p.size() == folder.size() || p[folder.size()] == '/'));
  };
  Refresh();
  int best = -1;
  size_t bestLength = 0;
  // A path through a dosdevices link names its drive as it is written.
  *chosen = fs::path(absolute).lexically_normal().string();
  if (chosen->size() > 1 && chosen->back() == '/') chosen->pop_back();
  for (int i = 0; i < 26; ++i)
    if (drives_[i].mapped && drives_[i].link != "/" && under(drives_[i].link, *chosen) &&
        drives_[i].link.size() > bestLength) {
      best = i;
      bestLength = drives_[i].link.size();
    }
  if (best < 0) {
    std::error_code ec;
    *chosen = fs::weakly_canonical(fs::path(absolute), ec).string();
    if (ec) return FromErrno(ec.value());
    if (chosen->size() > 1 && chosen->back() == '/') chosen->pop_back();
    for (int i = 0; i < 26; ++i) {
      const Drive& d = drives_[i];
      if (!d.mapped) continue;
      std::string folder = d.folder.empty() ? RealPath(d.link) : d.folder;
      if (folder.empty() || !under(folder, *chosen)) continue;
      // A drive at the root covers nothing, so any other drive that holds the path beats it: for
      // /home/u/x with C: at /home/u and Z: at /, C: wins with length 7. Z: wins only when no
      // other drive holds the path.
      size_t covered = folder == "/" ? 0 : folder.size();
      if (best < 0 || covered > bestLength) {
        best = i;
        bestLength = covered;
      }
    }
  }
  if (best < 0) return Status::Error(kErrorPathNotFound);
  *letter = static_cast<char>('A' + best);
  *length = bestLength;
  return Status::Ok();
}

bool DriveTable::MountOf(const std::string& folder, MountEntry* mount) const {
  std::ifstream in(mountInfo_);
  // The mount table is read whole on every call; nothing is cached.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto mounts = ParseMountInfo(text);
  const auto* m = MountFor(mounts, folder);
  if (m == nullptr) return false;
  *mount = *m;
  return true;
}

}  // namespace morv::posix
