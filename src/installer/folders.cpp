#include "installer/folders.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "forms/ui_port.h"
#include "installer/pacer.h"
#include "platform/platform.h"

namespace morv {

namespace {

constexpr uint32_t kNeverListed = kAttrHidden | kAttrSystem | kAttrVolumeLabel;

// Sets the busy cursor once a listing grows long, and puts back the previous
// one however the listing ends.
class BusyCursorGuard {
 public:
  explicit BusyCursorGuard(UiPort& ui) : ui_(ui) {}
  BusyCursorGuard(const BusyCursorGuard&) = delete;
  BusyCursorGuard& operator=(const BusyCursorGuard&) = delete;
  ~BusyCursorGuard() {
    if (busy_) ui_.SetCursor(previous_);
  }
  void Item(size_t index) {
    if (index != 100 || busy_) return;
    previous_ = ui_.GetCursor();
    ui_.SetCursor(Cursor::HourGlass);
    busy_ = true;
  }

 private:
  UiPort& ui_;
  bool busy_ = false;
  Cursor previous_ = Cursor::Default;
};

// A walk of a tree, which on a CD spinning up can last seconds: the
// hour-glass shows and the window stays painted throughout, and the cursor
// comes back however the walk ends.
class TreeWalk {
 public:
  explicit TreeWalk(const Services& s) : ui_(s.ui), previous_(s.ui.GetCursor()), pacer_(s) {
    if (previous_ != Cursor::HourGlass) ui_.SetCursor(Cursor::HourGlass);
    // The first folder read may be the one that waits for the drive.
    pacer_.PaceNow();
  }
  TreeWalk(const TreeWalk&) = delete;
  TreeWalk& operator=(const TreeWalk&) = delete;
  ~TreeWalk() {
    if (previous_ != Cursor::HourGlass) ui_.SetCursor(previous_);
  }
  // Between two folders.
  void Step() { pacer_.Step(); }

 private:
  UiPort& ui_;
  Cursor previous_;
  Pacer pacer_;
};

// The folder a listing of path shows: path itself, or the folder of the file
// it names.
std::string FolderToList(Platform& sys, const std::string& path) {
  uint32_t attributes = 0;
  std::string full;
  if (sys.GetAttributes(path, &attributes).ok() && (attributes & kAttrDirectory) == 0 &&
      sys.FullPath(path, &full).ok()) {
    return FolderOfPath(full);
  }
  return path;
}

}  // namespace

std::string InOutErrorText(int code) {
  switch (code) {
    case kErrorFileNotFound:
      return "Fichier introuvable";
    case kErrorPathNotFound:
      return "Nom de fichier incorrect";
    case kErrorTooManyOpenFiles:
      return "Trop de fichiers ouverts";
    case kErrorAccessDenied:
      return "Accès au fichier refusé";
    default:
      return "Erreur E/S " + std::to_string(code);
  }
}

std::string InOutProblemText(uint32_t code) {
  return "Erreur E/S " + std::to_string(code) + " : " + ErrorReason(code);
}

EInOutError::EInOutError(int code) : std::runtime_error(InOutErrorText(code)), code_(code) {}

namespace {

// ListFolder; with filesOnly, also the file items alone, in the same order,
// so that a tree walk reads each folder once.
StringList ListItems(const Services& s, const std::string& folder, const std::string& mask,
                     ListKinds kinds, std::string* listedFolder, StringList* filesOnly,
                     std::vector<uint64_t>* sizes = nullptr) {
  Platform& sys = s.sys;
  const std::string previous = sys.CurrentFolder();
  if (Status status = sys.SetCurrentFolder(FolderToList(sys, folder)); !status.ok()) {
    throw EInOutError(static_cast<int>(status.code()));
  }
  const std::string listed = sys.CurrentFolder();

  struct Keyed {
    std::string key;
    std::string item;
    bool file;
    uint64_t size;
  };
  BusyCursorGuard cursor(s.ui);
  std::vector<Keyed> keyed;
  std::vector<DirEntry> entries;
  for (size_t start = 0; start <= mask.size();) {
    size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    const std::string piece = mask.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;

    entries.clear();
    Status status = sys.ListDirectory(listed, piece, &entries);
    // The folder was just made current, so "not found" only means no match.
    if (!status.ok() && status.code() != kErrorFileNotFound && status.code() != kErrorNoMoreFiles) {
      (void)sys.SetCurrentFolder(previous);
      throw EInOutError(static_cast<int>(status.code()));
    }
    for (DirEntry& entry : entries) {
      if ((entry.attributes & kNeverListed) != 0) continue;
      const bool file = (entry.attributes & kAttrDirectory) == 0;
      if (kinds == (file ? ListKinds::Folders : ListKinds::Files)) continue;
      std::string item = file ? std::move(entry.name) : "[" + entry.name + "]";
      cursor.Item(keyed.size());
      std::string key = sys.NameSortKey(item);
      keyed.push_back({std::move(key), std::move(item), file, entry.size});
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

  StringList items;
  items.reserve(keyed.size());
  for (Keyed& k : keyed) {
    if (filesOnly != nullptr && k.file) filesOnly->push_back(k.item);
    if (sizes != nullptr && k.file) sizes->push_back(k.size);
    items.push_back(std::move(k.item));
  }
  if (listedFolder != nullptr) *listedFolder = listed;
  return items;
}

// CollectSubfolders; with filesOf, also the file items of every folder it
// appends to dirList, one list per folder.
void CollectFrom(const Services& s, TreeWalk& walk, const StringList& items,
                 const std::string& folder, StringList& dirList, std::vector<StringList>* filesOf,
                 std::vector<std::vector<uint64_t>>* sizesOf = nullptr) {
  for (const std::string& item : items) {
    // Also drops [.], [..] and every folder whose name begins with a dot.
    if (item.starts_with("[.")) continue;
    // A plain item is a file, which no folder test would pass.
    if (!item.starts_with("[")) continue;
    const std::string path = folder + "\\" + item.substr(1, item.size() - 2);
    if (!FolderExists(s.sys, path + "\\")) continue;
    dirList.push_back(path);
    StringList files;
    std::vector<uint64_t> sizes;
    const StringList sub =
        ListItems(s, path, "*.*", ListKinds::Both, nullptr, filesOf != nullptr ? &files : nullptr,
                  sizesOf != nullptr ? &sizes : nullptr);
    walk.Step();
    if (filesOf != nullptr) filesOf->push_back(std::move(files));
    if (sizesOf != nullptr) sizesOf->push_back(std::move(sizes));
    CollectFrom(s, walk, sub, path, dirList, filesOf, sizesOf);
  }
}

}  // namespace

StringList ListFolder(const Services& s, const std::string& folder, const std::string& mask,
                      ListKinds kinds, std::string* listedFolder, std::vector<uint64_t>* sizes) {
  return ListItems(s, folder, mask, kinds, listedFolder, nullptr, sizes);
}

// The same result as CollectSubfolders then CollectFiles, but the files come
// from the walk's own listings instead of a second reading of every folder.
void ListTree(const Services& s, const std::string& folder, StringList& list, StringList& dirList,
              std::vector<uint64_t>* sizes) {
  TreeWalk walk(s);
  if (!FolderExists(s.sys, folder)) return;
  dirList.assign(1, folder);
  std::vector<StringList> filesOf(1);
  std::vector<std::vector<uint64_t>> sizesOf(1);
  const StringList items =
      ListItems(s, folder, "*.*", ListKinds::Both, nullptr, &filesOf[0], &sizesOf[0]);
  walk.Step();
  CollectFrom(s, walk, items, folder, dirList, &filesOf, &sizesOf);
  for (size_t i = 0; i < filesOf.size(); ++i) {
    for (const std::string& item : filesOf[i]) list.push_back(dirList[i] + "\\" + item);
    if (sizes != nullptr) sizes->insert(sizes->end(), sizesOf[i].begin(), sizesOf[i].end());
  }
}

void CollectSubfolders(const Services& s, const StringList& items, const std::string& folder,
                       StringList& dirList) {
  TreeWalk walk(s);
  CollectFrom(s, walk, items, folder, dirList, nullptr);
}

void CollectFiles(const Services& s, const StringList& dirList, StringList& list) {
  TreeWalk walk(s);
  const size_t count = dirList.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& dir = dirList[i];
    for (const std::string& item : ListFolder(s, dir, "*.*", ListKinds::Files)) {
      list.push_back(dir + "\\" + item);
    }
    walk.Step();
  }
}

std::string NormalizePath(const std::string& path) {
  std::string result;
  result.reserve(path.size());
  for (char c : path) {
    // The two that begin a network path ("\\server\share") stay.
    if (c == '\\' && result.size() >= 2 && result.back() == '\\') continue;
    result.push_back(c);
  }
  return result;
}

bool FolderExists(Platform& sys, const std::string& path) {
  return !path.empty() && sys.IsFolder(path);
}

bool CreateFolderPath(Platform& sys, const std::string& path) {
  if (path.empty()) throw std::runtime_error("Impossible de créer le répertoire");
  std::string folder = path;
  if (folder.back() == '\\') folder.pop_back();
  if (folder.size() < 3 || FolderExists(sys, folder)) return true;
  const size_t cut = folder.find_last_of("\\:");
  const std::string parent = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
  if (parent == folder) return true;
  return CreateFolderPath(sys, parent) && sys.MakeFolder(folder).ok();
}

std::string FolderOfPath(const std::string& path) {
  const size_t i = path.find_last_of("\\:");
  if (i == std::string::npos) return std::string();
  if (path[i] == '\\' && i > 0 && path[i - 1] != ':' && path[i - 1] != '\\') {
    return path.substr(0, i);
  }
  return path.substr(0, i + 1);
}

std::string FileNameOfPath(const std::string& path) {
  const size_t i = path.find_last_of("\\:");
  return i == std::string::npos ? path : path.substr(i + 1);
}

}  // namespace morv
