// The whole installation that the end-to-end tests play on the sample
// medium, whatever drives the windows: which boxes the user checks, how each
// destination dialog is answered, and what must then be on the disk.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace morv::scenario {

namespace fs = std::filesystem;

// Check boxes clicked, out of catalogue order (installed in catalogue order).
extern const std::vector<std::string> kBoxesClicked;
// The folder typed over the proposed one in the dialog of "ORNA Expert".
extern const char* const kOtherFolder;

enum class Answer { Validate, Cancel, TypeOtherFolder };
// How the dialog captioned caption is answered.
Answer AnswerFor(const std::string& caption);

// The dialogs, in order: the edition in the caption, the folder proposed.
struct Dialog {
  std::string caption, proposed;
};
std::vector<Dialog> ExpectedDialogs();

// UTF-8 names to and from paths, on both systems.
std::string Utf8(const fs::path& path);
fs::path PathOf(const std::string& utf8);
std::string Slurp(const fs::path& path);

// Files by folder (a Windows path), then by name relative to it ("a/b.txt").
using Files = std::map<std::string, std::map<std::string, std::string>>;
// Every regular file below folder, by its name relative to it.
std::map<std::string, std::string> FilesBelow(const fs::path& folder);
// What the scenario installs, from the medium (the folder holding
// MORVANTEC) and the archive's content as Info-ZIP's unzip expands it;
// hidden tells the entries the installer passes over. winners: the files
// of a tree edition that won over others of the same name.
Files ExpectedFiles(const fs::path& medium, const fs::path& unzipped,
                    const std::function<bool(const fs::path&)>& hidden,
                    std::set<std::string>* winners = nullptr);
// Folders made before their dialogs and left empty (the cancelled edition,
// the folder given up for another).
std::vector<std::string> EmptyFolders();
// The folders the installation makes at the root of C:.
std::vector<std::string> FoldersMadeAtRoot();
// The desktop links, by name, and the programs they start.
std::map<std::string, std::string> ShortcutTargets();

}  // namespace morv::scenario
