// How request specs select entries and where an entry may land.
#pragma once

#include <string>
#include <string_view>

namespace morv::xtr {

// True when spec holds "*" or "?", the only wildcards.
bool HasWildcard(std::string_view spec);

// Wildcard match of a folded pattern against a folded name, both with "\"
// separators: "*" is any run of characters (separators included), "?" one
// character (a whole UTF-8 sequence); everything else, "[" too, is literal.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

enum class PathVerdict { File, Folder, Refused };

// The path, relative to the target folder, where entry name lands: a drive
// and leading separators are dropped, as are "." and empty components;
// without keepFolders only the last component is kept. A ".." component
// with keepFolders is refused, since it could climb out of the target.
PathVerdict TargetPath(std::string_view name, bool keepFolders, std::string* relative);

}  // namespace morv::xtr
