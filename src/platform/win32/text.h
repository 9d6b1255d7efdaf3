// Collation, case folding and code pages through the system's national
// language support.
#pragma once

#include <string>
#include <string_view>

namespace morv::win32 {

class TextServices {
 public:
  TextServices();
  int Compare(std::string_view a, std::string_view b);
  std::string SortKey(std::string_view name);
  std::string Fold(std::string_view text);
  // 850 or 1252 to UTF-8; any other page is read as 1252.
  std::string Decode(unsigned codePage, std::string_view bytes);

 private:
  std::wstring locale_;
};

}  // namespace morv::win32
