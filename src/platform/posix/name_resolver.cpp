#include "platform/posix/name_resolver.h"

#include <dirent.h>

#include <cctype>
#include <cstring>
#include <filesystem>

namespace morv::posix {

namespace fs = std::filesystem;

namespace {

// Past this many folders the tables start again: an installation touches
// a few hundred.
constexpr size_t kMaxTables = 4096;

}  // namespace

std::string ExactHost(const std::string& root, const std::vector<std::string>& parts) {
  size_t size = root.size();
  for (const auto& p : parts) size += p.size() + 1;
  std::string host;
  host.reserve(size);
  host = root;
  for (const auto& p : parts) {
    if (host.empty() || host.back() != '/') host += '/';
    host += p;
  }
  return host;
}

void NameResolver::Enter(const std::string& win, const std::string& host) {
  folders_.Enter(win);
  currentHost_ = host;
}

Status NameResolver::Parse(const std::string& path, WinPath* out, bool refresh) {
  if (refresh) drives_.Refresh();
  return ParseWinPath(path, folders_, drives_.mapped(), false, out);
}

// On-disk name in folder that matches name without regard to case, from a
// per-folder table kept while the folder's time stamp stays the same.
const std::string* NameResolver::FindOnDisk(const std::string& folder, const std::string& name,
                                            const struct stat* folderStat) {
  struct stat st;
  if (folderStat != nullptr)
    st = *folderStat;
  else if (stat(folder.c_str(), &st) != 0)
    return nullptr;
  const std::string key = text_.Fold(name);
  auto it = names_.find(folder);
  bool fresh = it != names_.end() && SameTime(it->second.mtime, st.st_mtim);
  if (fresh) {
    auto found = it->second.byFolded.find(key);
    if (found != it->second.byFolded.end()) return &found->second;
    if (!it->second.recheck) return nullptr;
  }
  if (names_.size() > kMaxTables) names_.clear();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  FolderNames table;
  table.mtime = st.st_mtim;
  // Read again within the tick, the table is no surer than before.
  table.recheck = RecentlyChanged(st.st_mtim);
  while (dirent* e = readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    table.byFolded.emplace(text_.Fold(text_.DisplayName(e->d_name)), e->d_name);
  }
  closedir(dir);
  it = names_.insert_or_assign(folder, std::move(table)).first;
  auto found = it->second.byFolded.find(key);
  return found == it->second.byFolded.end() ? nullptr : &found->second;
}

void NameResolver::NoteAdded(const std::string& host) {
  auto it = names_.find(ParentHost(host));
  if (it == names_.end()) return;
  struct stat st;
  if (!lastWritten_.Stat(it->first, &st)) {
    names_.erase(it);
    return;
  }
  std::string raw = BaseHost(host);
  it->second.byFolded.emplace(text_.Fold(text_.DisplayName(raw)), raw);
  it->second.mtime = st.st_mtim;
  it->second.recheck = false;
}

void NameResolver::NoteRemoved(const std::string& host, bool restat) {
  auto it = names_.find(ParentHost(host));
  if (it == names_.end()) return;
  struct stat st;
  if (restat && stat(it->first.c_str(), &st) != 0) {
    names_.erase(it);
    return;
  }
  std::string raw = BaseHost(host);
  auto entry = it->second.byFolded.find(text_.Fold(text_.DisplayName(raw)));
  if (entry != it->second.byFolded.end() && entry->second == raw) it->second.byFolded.erase(entry);
  if (!restat) return;
  it->second.mtime = st.st_mtim;
  it->second.recheck = false;
}

void NameResolver::Store(const std::string& folder, FolderNames table) {
  if (names_.size() > kMaxTables) names_.clear();
  names_.insert_or_assign(folder, std::move(table));
}

std::string NameResolver::BelowCurrent(const std::string& path) const {
  if (currentHost_.empty() || path.empty() || path[0] == '\\' || path[0] == '/' ||
      path.find(':') != std::string::npos)
    return "";
  std::string host = currentHost_;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(start, end - start);
    // ".", ".." and names Windows trims need the full parse.
    if (part.empty() || part.back() == '.' || part.back() == ' ') return "";
    if (host.back() != '/') host += '/';
    host += part;
    start = end + 1;
  }
  return host;
}

bool NameResolver::ResolveBelowCurrent(const std::string& host, Resolved* r, bool expectNew) {
  if (!expectNew) {
    if (stat(host.c_str(), &r->st) == 0) {
      r->host = host;
      r->exists = true;
      return true;
    }
    if (errno != ENOENT) return false;
  }
  // Missing as spelled, in a folder that is there: another spelling, or none.
  const std::string parent = ParentHost(host);
  struct stat parentSt;
  if (stat(parent.c_str(), &parentSt) != 0 || !S_ISDIR(parentSt.st_mode)) return false;
  r->host = host;
  if (const std::string* raw = FindOnDisk(parent, r->win.parts.back(), &parentSt)) {
    const std::string found = JoinHost(parent, *raw);
    if (stat(found.c_str(), &r->st) != 0) return false;
    r->host = found;
    r->exists = true;
  }
  return true;
}

Status NameResolver::Resolve(const std::string& path, Resolved* r, bool refresh, bool expectNew) {
  *r = Resolved();
  if (const std::string below = BelowCurrent(path); !below.empty()) {
    Status s = Parse(path, &r->win, false);
    if (!s.ok()) return s;
    if (ResolveBelowCurrent(below, r, expectNew)) return Status::Ok();
    *r = Resolved();
  }
  Status s = Parse(path, &r->win, refresh);
  if (!s.ok()) return s;
  const auto& parts = r->win.parts;
  std::string root, exact;
  auto tryExact = [&] {
    exact = ExactHost(root, parts);
    return stat(exact.c_str(), &r->st) == 0 ? 0 : errno;
  };
  // Exact names first: one stat for the whole path. A path found shows that
  // its drive is there; only a miss needs the drive itself checked. Parse
  // has just refreshed the drive table.
  int error = ENOENT;
  if (r->win.drive != 0) root = drives_.KnownFolder(r->win.drive);
  if (!root.empty() && expectNew && parts.size() > 1) {
    exact = ExactHost(root, parts);
  } else if (!root.empty()) {
    error = tryExact();
  }
  // A name missing in a known drive is looked for before the drive is
  // checked: finding its folder shows the drive is there.
  if (error != 0 && (root.empty() || error != ENOENT || parts.empty())) {
    const std::string known = root;
    s = drives_.RootFolder(r->win, &root, false);
    if (!s.ok()) return s;
    if (root != known) error = tryExact();
  }
  if (error == 0) {
    r->host = exact;
    r->exists = true;
  } else if (error == ENOTDIR) {
    // A component is a file: nothing under it can exist, no search.
    r->host = exact;
    r->parentMissing = true;
    return Status::Ok();
  } else if (error != ENOENT) {
    return FromErrno(error);
  } else {
    s = Walk(path, root, exact, r);
    if (!s.ok()) return s;
  }
  if (r->exists && r->win.trailingSeparator && !S_ISDIR(r->st.st_mode))
    return Status::Error(kErrorInvalidName);
  return Status::Ok();
}

Status NameResolver::Walk(const std::string& path, const std::string& root,
                          const std::string& exact, Resolved* r) {
  const auto& parts = r->win.parts;
  std::string cur = root;
  struct stat curSt;
  bool curKnown = false;
  size_t first = 0;
  // Most missing paths are a new name in a folder spelled exactly: one
  // more stat saves walking the folders one by one.
  bool lastMissing = false;  // the exact stat already missed the last name
  if (parts.size() > 1) {
    const std::string parent = exact.substr(0, exact.size() - parts.back().size() - 1);
    if (stat(parent.c_str(), &curSt) == 0 && S_ISDIR(curSt.st_mode)) {
      cur = parent;
      curKnown = true;
      first = parts.size() - 1;
      lastMissing = true;
    }
  }
  for (size_t i = first; i < parts.size(); ++i) {
    std::string next = JoinHost(cur, parts[i]);
    struct stat st;
    bool found = !lastMissing && stat(next.c_str(), &st) == 0;
    int error = found ? 0 : lastMissing ? ENOENT : errno;
    lastMissing = false;
    if (error == ENOENT) {
      if (const std::string* raw = FindOnDisk(cur, parts[i], curKnown ? &curSt : nullptr)) {
        next = JoinHost(cur, *raw);
        found = stat(next.c_str(), &st) == 0;
        error = found ? 0 : errno;
      }
    }
    if (!found && i == 0 && !curKnown) {
      // Nothing of the path is there: the drive itself may be gone.
      std::string check;
      Status s = drives_.RootFolder(r->win, &check, false);
      if (!s.ok()) return s;
      if (check != root) return Resolve(path, r);
    }
    if (!found || (i + 1 < parts.size() && !S_ISDIR(st.st_mode))) {
      r->parentMissing = i + 1 < parts.size();
      if (!found && error != ENOENT && error != ENOTDIR) return FromErrno(error);
      r->host = next;
      for (size_t j = i + 1; j < parts.size(); ++j) r->host = JoinHost(r->host, parts[j]);
      return Status::Ok();
    }
    cur = next;
    curSt = st;
    curKnown = true;
    if (i + 1 == parts.size()) {
      r->st = st;
      r->exists = true;
    }
  }
  r->host = cur;
  return Status::Ok();
}

Status NameResolver::ToHost(const std::string& path, std::string* host) {
  Resolved r;
  Status s = Resolve(path, &r);
  if (s.ok()) *host = r.host;
  return s;
}

Status NameResolver::FromHost(const std::string& host, std::string* path) {
  fs::path absolute = host;
  if (absolute.is_relative()) {
    std::string cwd;
    if (!ToHost(folders_.current(), &cwd).ok()) return Status::Error(kErrorPathNotFound);
    absolute = fs::path(cwd) / absolute;
  }
  char letter = 0;
  std::string chosen;
  size_t covered = 0;
  Status s = drives_.Locate(absolute.string(), &letter, &chosen, &covered);
  if (!s.ok()) return s;
  std::string win{letter, ':', '\\'};
  size_t start = covered + 1;
  bool first = true;
  while (start < chosen.size()) {
    size_t end = chosen.find('/', start);
    if (end == std::string::npos) end = chosen.size();
    if (end > start) {
      if (!first) win += '\\';
      win += text_.DisplayName(chosen.substr(start, end - start));
      first = false;
    }
    start = end + 1;
  }
  *path = win;
  return Status::Ok();
}

}  // namespace morv::posix
