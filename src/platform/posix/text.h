// Text services of the POSIX platform: ICU collation and case folding, code
// pages through iconv, UTF-8 checks and Windows wildcard matching. ICU and
// iconv stay inside text.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace morv::posix {

bool IsValidUtf8(std::string_view bytes);

class TextServices {
 public:
  TextServices();
  ~TextServices();
  TextServices(const TextServices&) = delete;
  TextServices& operator=(const TextServices&) = delete;

  int Compare(std::string_view a, std::string_view b);
  std::string SortKey(std::string_view name);
  std::string Fold(std::string_view text);
  // 850 or 1252 to UTF-8; any other page is read as 1252.
  std::string Decode(unsigned codePage, std::string_view bytes);
  // How a name stored on disk is shown: itself when UTF-8, else Windows-1252;
  // characters that Windows forbids in names become U+F000 + c.
  std::string DisplayName(std::string_view raw);
  // Windows wildcard match; foldedMask comes from Fold(mask).
  bool Matches(std::string_view foldedMask, std::string_view name) {
    return MatchesFolded(foldedMask, Fold(name));
  }
  bool MatchesFolded(std::string_view foldedMask, std::string_view foldedName);

 private:
  struct Converters;
  std::unique_ptr<Converters> converters_;
};

}  // namespace morv::posix
