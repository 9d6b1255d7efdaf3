/*
 * Builds the expected outcome of the end-to-end installation: how each destination dialog is
 * answered, the dialogs in the order they appear, the folders and desktop links made, and the
 * bytes each installed folder must hold. ExpectedFiles reads the medium through Walk, copying the
 * top-level files of flat editions and flattening tree editions, then lays the unzipped archive
 * over MIRALD. Several editions share one destination, so the order they are read in decides which
 * same-named file stays. Paths go through Utf8 and PathOf so names compare as UTF-8 strings on
 * either system.
 */
#include "scenario.h"

#include <fstream>
#include <iterator>

namespace morv::scenario {

const std::vector<std::string> kBoxesClicked = {"k37", "k50", "k20", "k00",
                                                "k32", "k10", "k01", "k30"};
const char* const kOtherFolder = "C:\\Logiciels\\Expert";

// Matching is on the caption's end, so a caption ending in ": T_VOLARE" is validated, not
// cancelled; a caption matching neither suffix is validated.
Answer AnswerFor(const std::string& caption) {
  if (caption.ends_with(": T_VOLARE Demo")) return Answer::Cancel;
  if (caption.ends_with(": ORNA Expert")) return Answer::TypeOtherFolder;
  return Answer::Validate;
}

std::vector<std::string> FoldersMadeAtRoot() {
  const std::string other = kOtherFolder;
  // Searching from index 3 passes over the backslash after the drive: in C:\Logiciels\Expert the
  // next one is at index 12, giving C:\Logiciels.
  return {"C:\\MORVANTEC", other.substr(0, other.find('\\', 3))};
}

std::vector<Dialog> ExpectedDialogs() {
  // PRIMSKET is offered ORNA's folder since both ORNA editions are present.
  const std::pair<const char*, const char*> kDialogs[] = {{"T_VOLARE", "T_VOLARE"},
                                                          {"T_VOLARE Demo", "T_VOLARE Demo"},
                                                          {"PRIMSKET", "ORNA"},
                                                          {"MIRALD", "MIRALD"},
                                                          {"ORNA Expert", "ORNA Expert"},
                                                          {"ORNA", "ORNA"},
                                                          {"ORNA Exercices", "ORNA Exercices"},
                                                          {"ORNA Accord", "ORNA Accord"}};
  std::vector<Dialog> dialogs;
  for (auto [edition, folder] : kDialogs)
    dialogs.push_back({std::string("SELECTION DU REPERTOIRE : ") + edition,
                       std::string("C:\\MORVANTEC\\") + folder});
  return dialogs;
}

std::string Utf8(const fs::path& path) {
  const std::u8string u = path.u8string();
  // Copies the char8_t code units byte for byte into a plain string; PathOf does the reverse, so
  // names round-trip unchanged.
  return std::string(u.begin(), u.end());
}

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file in binary; a file that cannot be opened yields an empty string rather
  // than an error.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Keys use forward slashes on every system, e.g. "aide/images/logo.dat"; a missing folder makes
  // the iterator's constructor throw.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files[Utf8(fs::relative(e.path(), folder).generic_u8string())] = Slurp(e.path());
  return files;
}

namespace {

struct Walk {
  // Held by reference: a Walk must not outlive the arguments to ExpectedFiles that built it.
  const fs::path& medium;
  const std::function<bool(const fs::path&)>& hidden;
  std::set<std::string>* winners;

  fs::path Folder(const std::string& edition) const {
    return medium / "MORVANTEC" / PathOf(edition);
  }
  // A flat edition: the files lying directly in its folder.
  void Flat(std::map<std::string, std::string>& into, const std::string& edition) const {
    for (const auto& e : fs::directory_iterator(Folder(edition)))
      if (e.is_regular_file() && !hidden(e.path()))
        into[Utf8(e.path().filename())] = Slurp(e.path());
  }
  // A tree edition: every file of its tree, flattened. Files sharing a
  // name overwrite one another: the one of the later sub-folder stays.
  std::map<std::string, std::string> Tree(const std::string& edition) const {
    std::map<std::string, std::pair<std::string, std::string>> found;  // name: (where, bytes)
    const fs::path root = Folder(edition);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
      if (hidden(it->path())) {
        // A hidden directory is skipped together with everything below it.
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file()) continue;
      const std::string where = Utf8(fs::relative(it->path(), root).generic_u8string());
      // Both arguments are evaluated before try_emplace runs, so the file is read even when its
      // name is already taken.
      auto [at, fresh] = found.try_emplace(Utf8(it->path().filename()), where, Slurp(it->path()));
      if (fresh) continue;
      // Records the winner of this collision, e.g. edition/b/x.txt when a/x.txt and b/x.txt meet
      // in either order; the set drops repeats.
      if (winners != nullptr) winners->insert(edition + "/" + std::max(at->second.first, where));
      // The lexicographically greater relative path wins, so the result does not depend on the
      // order the iterator visits entries.
      if (where > at->second.first) at->second = {where, Slurp(it->path())};
    }
    std::map<std::string, std::string> into;
    // Drops the location, keeping only the winning bytes under the bare file name.
    for (auto& [name, source] : found) into[name] = source.second;
    return into;
  }
};

}  // namespace

Files ExpectedFiles(const fs::path& medium, const fs::path& unzipped,
                    const std::function<bool(const fs::path&)>& hidden,
                    std::set<std::string>* winners) {
  const Walk walk{medium, hidden, winners};
  Files expected;
  walk.Flat(expected["C:\\MORVANTEC\\T_VOLARE"], "T_VOLARE");
  // These three share the ORNA folder; a later edition's file overwrites an earlier one of the
  // same name.
  for (const char* edition : {"PRIMSKET", "ORNA", "ORNA communs"})
    walk.Flat(expected["C:\\MORVANTEC\\ORNA"], edition);
  for (const char* edition : {"ORNA Expert", "ORNA Expert communs"})
    walk.Flat(expected[kOtherFolder], edition);
  for (const char* edition : {"ORNA Accord", "ORNA Accord communs"})
    walk.Flat(expected["C:\\MORVANTEC\\ORNA Accord"], edition);
  expected["C:\\MORVANTEC\\ORNA Exercices"] = walk.Tree("ORNA Exercices");
  auto& mirald = expected["C:\\MORVANTEC\\MIRALD"] = walk.Tree("MIRALD");
  // The archive's content lands over the copies, and the archive goes.
  mirald.erase("ezx1.zip");
  // Unzipped names may include sub-folders, and they replace copied files with the same relative
  // name.
  for (const auto& [name, bytes] : FilesBelow(unzipped)) mirald[name] = bytes;
  return expected;
}

std::vector<std::string> EmptyFolders() {
  return {"C:\\MORVANTEC\\T_VOLARE Demo", "C:\\MORVANTEC\\ORNA Expert"};
}

std::map<std::string, std::string> ShortcutTargets() {
  return {{"T_VOLARE", "C:\\MORVANTEC\\T_VOLARE\\T_VOLARE.exe"},
          {"PRIMSKET", "C:\\MORVANTEC\\ORNA\\PRIMSKET.exe"},
          {"MIRALD", "C:\\MORVANTEC\\MIRALD\\MIRALD.exe"},
          {"ORNA Expert", std::string(kOtherFolder) + "\\ORNA_Expert.exe"},
          {"ORNA", "C:\\MORVANTEC\\ORNA\\ORNA.exe"},
          {"ORNA Accord", "C:\\MORVANTEC\\ORNA Accord\\ORNA_Accord.exe"}};
}

}  // namespace morv::scenario
