// Freedesktop launchers for Windows programs installed in a Wine prefix: a
// shell link alone starts nothing on Linux, so a launcher goes beside it, as
// Wine itself writes one when a program puts a link on the desktop.
#pragma once

#include <string>

namespace morv {

// The text of a .desktop file starting target (a Windows path) with Wine in
// workingDirHost (a host folder), WINEPREFIX set to winePrefixHost.
std::string DesktopEntryText(const std::string& name, const std::string& winePrefixHost,
                             const std::string& target, const std::string& workingDirHost);

// One argument of an Exec line, quoted where it needs it.
std::string QuoteExecArgument(const std::string& argument);

// A value of type string or localestring, with its escapes.
std::string EscapeDesktopValue(const std::string& value);

}  // namespace morv
