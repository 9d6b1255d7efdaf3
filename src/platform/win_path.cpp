/*
 * Parses and prints Windows paths held as a WinPath: a drive letter or a "\\server\share" root,
 * plus a list of names. ParseWinPath turns typed text into that form, resolving relative,
 * drive-relative and root-relative input against a CurrentFolders record and dropping "." and
 * "..". Canonical prints it back, and Split reads a canonical string into parts so a current
 * folder can serve as a base. CurrentFolders keeps the current folder and one per drive letter,
 * changed through Enter.
 */
#include "platform/win_path.h"

#include <cctype>

namespace morv {

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A canonical path ("C:\a\b", "\\server\share\a") taken apart into w.
void Split(const std::string& canonical, WinPath* w) {
  // For a drive path the names start after "C:\", at index 3.
  size_t start = 3;
  w->drive = canonical[0];
  w->share.clear();
  if (canonical[0] == '\\') {
    // The share ends at the backslash after the server's: in "\\srv\data\a" the search from 2
    // finds 5, the next finds 10, so share is "\\srv\data" and names start at 11.
    const size_t end = canonical.find('\\', canonical.find('\\', 2) + 1);
    w->drive = 0;
    w->share = canonical.substr(0, end);
    start = end == std::string::npos ? canonical.size() : end + 1;
  }
  w->parts.clear();
  while (start < canonical.size()) {
    size_t end = canonical.find('\\', start);
    if (end == std::string::npos) end = canonical.size();
    w->parts.push_back(canonical.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::string WinPath::Canonical() const {
  // A drive root prints as "C:\" and a share as "\\srv\data\"; names follow with single
  // backslashes and none at the end, so drive C with names a and b gives "C:\a\b".
  std::string s = drive != 0 ? std::string{drive, ':', '\\'} : share + '\\';
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

std::string CurrentFolders::OnDrive(char letter) const {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z') return std::string();
  const std::string& f = onDrive_[letter - 'A'];
  // A drive never entered answers with its root: 'd' gives "D:\"; anything but a letter gives an
  // empty string.
  return f.empty() ? std::string{letter, ':', '\\'} : f;
}

void CurrentFolders::Enter(const std::string& canonical) {
  current_ = canonical;
  // A share path changes only current_ and leaves every drive's folder alone; the index assumes an
  // upper-case letter, as Canonical of a parsed path has.
  if (canonical[0] != '\\') onDrive_[canonical[0] - 'A'] = canonical;
}

bool IsDeviceName(std::string_view part) {
  // Only the name before the first period counts, with trailing spaces cut and case ignored:
  // "com3.txt" and "Nul " are devices, "COM0" and "CONSOLE" are not.
  std::string base(part.substr(0, part.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = Upper(c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

Status ParseWinPath(std::string_view input, const CurrentFolders& folders, uint32_t mappedDrives,
                    bool refuseDevices, WinPath* out) {
  if (input.empty()) return Status::Error(kErrorInvalidName);
  std::string path(input);
  for (auto& c : path)
    if (c == '/') c = '\\';
  // The long forms stand for the plain paths they hold.
  if (path.starts_with("\\\\?\\")) {
    // "\\?\UNC\srv\data" loses the six characters "?\UNC\" after its leading pair and becomes
    // "\\srv\data"; any other long form loses its "\\?\" prefix, so "\\?\C:\a" becomes "C:\a".
    if (path.size() > 8 && Upper(path[4]) == 'U' && Upper(path[5]) == 'N' &&
        Upper(path[6]) == 'C' && path[7] == '\\')
      path.erase(2, 6);
    else
      path.erase(0, 4);
    if (path.empty()) return Status::Error(kErrorInvalidName);
  }
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // Not strchr: this runs for every character of every path.
    const bool reserved = c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*';
    // A colon is allowed only as the second character, after a drive letter; one control character
    // or one of the listed characters refuses the whole path.
    if (c < 32 || reserved || (c == ':' && i != 1)) return Status::Error(kErrorInvalidName);
  }
  WinPath base;
  std::string_view rest;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // "\\server\share", the root of whatever follows; "\\.\" names devices.
    const size_t server = path.find('\\', 2);
    // "\\.\" names a device, refused as an invalid name.
    if (server == 3 && path[2] == '.') return Status::Error(kErrorInvalidName);
    const size_t end = server == std::string::npos ? server : path.find('\\', server + 1);
    // Refused as a bad network path: no backslash after the server ("\\srv"), an empty server
    // ("\\\x"), or an empty share ("\\srv\" or "\\srv\\x").
    if (server == std::string::npos || server == 2 || server + 1 == path.size() ||
        end == server + 1)
      return Status::Error(kErrorBadNetPath);
    base.share = path.substr(0, end);
    if (end != std::string::npos) rest = std::string_view(path).substr(end + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(path[0]))) return Status::Error(kErrorInvalidName);
    const char letter = Upper(path[0]);
    if (path.size() >= 3 && path[2] == '\\') {
      base.drive = letter;
      rest = std::string_view(path).substr(3);
    } else {
      // A letter with no backslash after its colon is relative to that drive's own folder: "d:x"
      // goes under whatever OnDrive('D') returns.
      Split(folders.OnDrive(letter), &base);
      rest = std::string_view(path).substr(2);
    }
  } else if (folders.current().empty()) {
    // Nothing to be relative to: never another folder.
    return Status::Error(kErrorPathNotFound);
  } else if (path[0] == '\\') {
    Split(folders.current(), &base);
    // A leading backslash keeps only the current folder's drive or share, so "\a" with current
    // "C:\w\x" gives "C:\a".
    base.parts.clear();
    rest = std::string_view(path).substr(1);
  } else {
    Split(folders.current(), &base);
    rest = path;
  }
  // Drive letters missing from mappedDrives fail here, after the base is chosen, so a
  // drive-relative or current-folder base is checked too.
  if (base.drive != 0 && (mappedDrives & (1u << (base.drive - 'A'))) == 0)
    return Status::Error(kErrorInvalidDrive);
  size_t start = 0;
  // The <= lets a final empty part through, so "a\" still ends its loop; ".." pops a name but
  // never climbs above the drive or share root.
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      if (!base.parts.empty()) base.parts.pop_back();
    } else if (refuseDevices && IsDeviceName(part)) {
      return Status::Error(kErrorInvalidName);
    } else if (!part.empty() && part != ".") {
      // As Windows reads names: one period ending a name is dropped.
      base.parts.emplace_back(
          part.ends_with('.') && !part.ends_with("..") ? part.substr(0, part.size() - 1) : part);
    }
    start = end + 1;
  }
  base.trailingSeparator = !rest.empty() && rest.back() == '\\';
  // And the last name loses its trailing spaces and periods: "Volare " typed
  // in a dialog is the folder Volare on disk, the one later paths reach.
  if (!base.trailingSeparator && !base.parts.empty()) {
    std::string& last = base.parts.back();
    // Trailing periods and spaces go from the last name only: "Volare. " becomes "Volare", and a
    // last name made only of them, such as "...", disappears.
    last.erase(last.find_last_not_of(". ") + 1);
    if (last.empty()) base.parts.pop_back();
  }
  *out = std::move(base);
  return Status::Ok();
}

}  // namespace morv
