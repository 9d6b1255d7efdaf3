/*
 * Finds what the installation medium holds at start-up. DiscoverMedium sets the global SourceRoot
 * from the current folder and loads licence.txt through ReadWholeFile and LoadLicence. It then
 * lists the folders under SourceRoot and matches each bracketed item against the catalogue's
 * display names, recording codes and setting the global SuiteMarker. RunStartupDiscovery turns any
 * exception from that sequence into the missing-files box and a termination request.
 */
#include "installer/discovery.h"

#include <memory>
#include <stdexcept>
#include <string_view>

#include "forms/ui_port.h"
#include "installer/catalogue.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "platform/platform.h"

namespace morv {

const char* const kMissingFilesText = "Fichiers absents : abandon de la procédure.";

namespace {

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra;
    unsigned min;
    unsigned cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // The bytes left, counting the lead byte, must exceed extra: a lone "\xC3" at the end has 1
    // left for 1 extra and fails.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum), values past U+10FFFF
    // and surrogate halves.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Reads in 64 KiB chunks until Read reports zero bytes. An open or read failure throws EInOutError
// carrying the platform's status code.
std::string ReadWholeFile(Platform& sys, const std::string& path) {
  std::unique_ptr<ReadableFile> file;
  if (Status status = sys.OpenForRead(path, &file); !status.ok()) {
    throw EInOutError(static_cast<int>(status.code()));
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    size_t got = 0;
    if (Status status = file->Read(buffer, sizeof buffer, &got); !status.ok()) {
      throw EInOutError(static_cast<int>(status.code()));
    }
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

// The licence is Windows-1252 text; a UTF-8 file says so with its byte-order mark.
std::string LoadLicence(Platform& sys, const std::string& path) {
  const std::string bytes = ReadWholeFile(sys, path);
  std::string_view body = bytes;
  std::string text;
  // A byte-order mark followed by bytes that are not valid UTF-8 falls back to Windows-1252, with
  // the mark dropped first.
  if (body.starts_with("\xEF\xBB\xBF") && IsValidUtf8(body.substr(3))) {
    text = body.substr(3);
  } else {
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    text = sys.DecodeCodePage(1252, body);
  }
  // Line breaks as the memo reads them: CR LF, CR or LF each end a line.
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines.push_back('\n');
      // Example: "a\r\nb\rc\nd" becomes "a\nb\nc\nd".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines.push_back(text[i]);
    }
  }
  return lines;
}

// item == "[" + name + "]", byte for byte.
bool IsBracketed(std::string_view item, std::string_view name) {
  // The size test comes first, which also guarantees front and back have characters. Matching is
  // case-sensitive, so "[mirald]" does not match "MIRALD".
  return item.size() == name.size() + 2 && item.front() == '[' && item.back() == ']' &&
         item.substr(1, name.size()) == name;
}

}  // namespace

Discovery DiscoverMedium(const Services& s) {
  Discovery result;
  // NormalizePath collapses the doubled backslash that a root folder gives: "D:\" yields
  // "D:\\MORVANTEC", then "D:\MORVANTEC".
  SourceRoot = NormalizePath(s.sys.CurrentFolder() + "\\MORVANTEC");
  result.licenceText = LoadLicence(s.sys, SourceRoot + "\\licence.txt");
  const StringList items = ListFolder(s, SourceRoot, "*.*", ListKinds::Folders);
  // Stays 10 unless a folder for code 30 or 32 is found; with both present, whichever comes later
  // in the listing wins.
  SuiteMarker = 10;
  for (const std::string& item : items) {
    for (const Product& product : ProductCatalogue()) {
      if (!IsBracketed(item, product.displayName)) continue;
      result.presentCodes.push_back(product.code);
      if (product.code == 30 || product.code == 32) SuiteMarker = product.code;
    }
  }
  return result;
}

bool RunStartupDiscovery(const Services& s, Discovery* out) {
  try {
    *out = DiscoverMedium(s);
    return true;
  } catch (...) {
    ConfirmationBox(s.ui, kMissingFilesText, BoxButtons::Ok);
    // Terminate only asks the event loop to end; the caller must still act on the false result.
    s.ui.Terminate();
    return false;
  }
}

}  // namespace morv
