#include "archive/archive_messages.h"

namespace morv {

std::string MessageText(int id) {
  switch (id) {
    case 10605:
    case 10705:
      return "Old Dll from ";
    case 10804:
      return "SFX not supported";
    case 11048:
      return "Span not supported";
    default:
      return kMissingMessageText + std::to_string(id);
  }
}

std::string PromptText(int id) {
  switch (id) {
    case 11033:
      return "Please insert last disk in set";
    case 11034:
      return "Please insert disk volume %.1d of %.1d";
    case 11035:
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
      i += s ? 1 : 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace morv
