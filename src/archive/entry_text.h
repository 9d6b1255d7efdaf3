// Stored names and comments of ZIP entries as UTF-8. The directory reader and
// the extraction library both go through here, so that a name matches the
// same way on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace morv {

// The component's CodePage setting: Auto follows the creating host, Oem
// reads every entry as code page 850, None keeps the stored bytes.
enum class CodePageMode { Auto, Oem, None };

// The OEM page of a French Windows; names from DOS-like hosts use it.
constexpr unsigned kOemCodePage = 850;
constexpr unsigned kAnsiCodePage = 1252;
// General purpose flag bit 11: name and comment are UTF-8.
constexpr uint16_t kUtf8NameFlag = 0x0800;

inline bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07u;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += len;
  }
  return true;
}

// Converts a stored name or comment: from OEM code page 850 for entries made
// on MS-DOS (host 0), OS/2 HPFS (6) and Windows NTFS by version 5.0 (11);
// every other entry is kept when it is valid UTF-8 and read as Windows-1252
// otherwise. A set bit 11 means UTF-8 already, whatever the host, so it is
// never read as OEM. Asks sys for the code pages only when a byte is 0x80
// or above.
inline std::string ConvertEntryText(Platform& sys, std::string_view raw, uint8_t creatorHost,
                                    uint8_t creatorVersion, uint16_t generalFlags,
                                    CodePageMode mode = CodePageMode::Auto) {
  if (mode == CodePageMode::None) return std::string(raw);
  bool ascii = true;
  for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(raw);
  const bool utf8 = (generalFlags & kUtf8NameFlag) != 0;
  const bool oemHost =
      creatorHost == 0 || creatorHost == 6 || (creatorHost == 11 && creatorVersion == 50);
  if (!utf8 && (mode == CodePageMode::Oem || oemHost)) {
    return sys.DecodeCodePage(kOemCodePage, raw);
  }
  if (IsValidUtf8(raw)) return std::string(raw);
  return sys.DecodeCodePage(kAnsiCodePage, raw);
}

}  // namespace morv
