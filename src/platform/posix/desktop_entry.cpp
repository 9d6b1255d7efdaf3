#include "platform/posix/desktop_entry.h"

namespace morv {

// Only backslash, newline, tab and carriage return are escaped, which keeps each value on a single
// line.
std::string EscapeDesktopValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string QuoteExecArgument(const std::string& argument) {
  static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  // An empty argument is always quoted, so it survives as an argument of its own.
  bool quote = argument.empty();
  for (char c : argument) {
    if (kReserved.find(c) != std::string::npos) quote = true;
    // Inside double quotes these four characters need a backslash: C:\a b becomes "C:\\a b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A literal percent sign would start a field code.
    out += c == '%' ? std::string("%%") : std::string(1, c);
  }
  return quote ? "\"" + out + "\"" : out;
}

std::string DesktopEntryText(const std::string& name, const std::string& winePrefixHost,
                             const std::string& target, const std::string& workingDirHost) {
  // WINEPREFIX=path is a single argument to env, so a prefix containing spaces is quoted as a
  // whole.
  const std::string exec = "env " + QuoteExecArgument("WINEPREFIX=" + winePrefixHost) + " wine " +
                           QuoteExecArgument(target);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         EscapeDesktopValue(name) +
         "\n"
         "Exec=" +
         EscapeDesktopValue(exec) +
         "\n"
         "Path=" +
         EscapeDesktopValue(workingDirHost) +
         "\n"
         "Icon=wine\n"
         "Terminal=false\n";
}

}  // namespace morv
