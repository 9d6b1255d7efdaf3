/*
 * Decides which archive entries a request's patterns select, and turns an entry name into the
 * relative path it is written under. MatchesWildcard walks the pattern and the name together and
 * remembers the last star, so that a mismatch retries with that star taking one more character.
 * TargetPath splits a name on either separator and rebuilds it with backslashes.
 */
#include "archive/xtrdll/name_rules.h"

#include <vector>

namespace morv::xtr {

namespace {

// Counts the bytes of the UTF-8 sequence at s[i] from its lead byte. A stray continuation byte
// counts as one, and the count is cut at the string's end so a truncated sequence never steps past
// it.
size_t CharLength(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return std::min(n, s.size() - i);
}

}  // namespace

bool HasWildcard(std::string_view spec) { return spec.find_first_of("*?") != spec.npos; }

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  // Greedy scan that backs up to the last "*" only: linear in practice.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP;
      // After a star, a mismatch makes the star take one more whole character and restarts just
      // after it. For example, "*b" on "ab" first fails on 'a'; then the star takes 'a' and 'b'
      // matches.
      starN += CharLength(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

PathVerdict TargetPath(std::string_view name, bool keepFolders, std::string* relative) {
  relative->clear();
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.remove_prefix(2);
  bool folder = !name.empty() && (name.back() == '\\' || name.back() == '/');
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t stop = name.find_first_of("\\/", start);
    if (stop == name.npos) stop = name.size();
    std::string_view part = name.substr(start, stop - start);
    if (part == "..") {
      if (keepFolders) return PathVerdict::Refused;
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = stop + 1;
  }
  if (parts.empty()) return folder ? PathVerdict::Folder : PathVerdict::Refused;
  if (!keepFolders) {
    if (folder) return PathVerdict::Folder;
    relative->assign(parts.back());
    return PathVerdict::File;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) relative->push_back('\\');
    relative->append(parts[i]);
  }
  return folder ? PathVerdict::Folder : PathVerdict::File;
}

}  // namespace morv::xtr
