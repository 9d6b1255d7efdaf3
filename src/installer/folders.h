// Folder listing and path utilities, over the platform.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/globals.h"
#include "installer/services.h"

namespace morv {

// A folder that cannot be listed; code() is the platform's error code and
// what() the runtime's French text for it.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// The French text of an input/output error code ("Fichier introuvable" …).
std::string InOutErrorText(int code);
// The code and its reason, as problem lists give them: "Erreur E/S 112 :
// espace insuffisant sur le disque".
std::string InOutProblemText(uint32_t code);

enum class ListKinds { Folders, Files, Both };

// Entries of folder matching mask (pieces split at ";"), folders as "[name]",
// files by name, hidden/system/volume-label entries left out, sorted without
// regard to case. The listed folder (the file's folder when folder names a
// file) becomes current; its canonical form goes to *listedFolder. Throws
// EInOutError when the folder cannot be made current or read, leaving the
// current folder as it was. A long listing shows the busy cursor meanwhile.
// With sizes, the size of each file item is appended to it, in order.
StringList ListFolder(const Services& s, const std::string& folder, const std::string& mask,
                      ListKinds kinds, std::string* listedFolder = nullptr,
                      std::vector<uint64_t>* sizes = nullptr);

// Appends the full path of every file under folder to list, depth first;
// dirList becomes folder and its sub-folders (walk order). A missing folder
// changes nothing. Leaves the current folder at the last folder of dirList.
// Like the two below, it shows the hour-glass meanwhile and keeps the window
// painted, input left waiting. With sizes, each file's size is appended to
// it, in the order of list.
void ListTree(const Services& s, const std::string& folder, StringList& list, StringList& dirList,
              std::vector<uint64_t>* sizes = nullptr);
// Appends the sub-folders of folder (whose listing is items) to dirList, recursively.
void CollectSubfolders(const Services& s, const StringList& items, const std::string& folder,
                       StringList& dirList);
// Appends folder + "\" + file for every file of every folder of dirList.
void CollectFiles(const Services& s, const StringList& dirList, StringList& list);

// Every run of backslashes shrunk to one.
std::string NormalizePath(const std::string& path);
bool FolderExists(Platform& sys, const std::string& path);
// Creates path and its missing parents. Throws std::runtime_error
// ("Impossible de créer le répertoire") for an empty path; false on any other
// failure. Drive roots and relative paths of one or two characters are true
// without touching the disk.
bool CreateFolderPath(Platform& sys, const std::string& path);
// C:\A\f.txt -> C:\A; C:\f.txt -> C:\; C:f.txt -> C:; f.txt -> "".
std::string FolderOfPath(const std::string& path);
// The part after the last "\" or ":".
std::string FileNameOfPath(const std::string& path);

}  // namespace morv
