/*
 * Maps message identifiers to built-in English texts. Any other identifier gets the missing-table
 * text followed by its number. PromptText tries the volume prompts before MessageText.
 * FormatMessageText fills "%s" and "%.1d" placeholders in order.
 */
#include "archive/archive_messages.h"

namespace morv {

std::string MessageText(int id) {
  switch (id) {
    case kMsgOldZipDll:
    case kMsgOldLibrary:
      return "Old Dll from ";
    case kMsgSfxUnsupported:
      return "SFX not supported";
    case kMsgSpanUnsupported:
      return "Span not supported";
    default:
      return kMissingMessageText + std::to_string(id);
  }
}

std::string PromptText(int id) {
  switch (id) {
    case kMsgInsertLastDisk:
      return "Please insert last disk in set";
    case kMsgInsertVolume:
      return "Please insert disk volume %.1d of %.1d";
    case kMsgInDrive:
      return "\r\nin drive: %s";
    default:
      return MessageText(id);
  }
}

std::string FormatMessageText(const std::string& text, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    const bool s = text.compare(i, 2, "%s") == 0;
    const bool d = text.compare(i, 4, "%.1d") == 0;
    if ((s || d) && arg != args.end()) {
      out += *arg++;
      // The loop's own increment covers one character, so "%s" skips one more and "%.1d" three
      // more. Placeholders beyond the given arguments stay as written.
      i += s ? 1 : 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace morv
