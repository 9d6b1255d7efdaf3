/*
 * Checks the text of a desktop launcher. Its Exec line must parse back, under a desktop's own
 * unescaping and quoting rules, into env, the prefix setting, wine and the exact Windows target. A
 * launcher added through the platform must land beside the link as an executable .desktop file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/posix/desktop_entry.h"
#include "platform/testing/temp_drives.h"
#include "support/shell.h"

namespace morv {
namespace {

// Undoes the Exec line's quoting the way a desktop reads it: string escapes
// first, then the quoted-argument rules.
std::vector<std::string> ParseExec(const std::string& value) {
  // First pass: \s, \n and \t become their characters, and any other escaped character stands for
  // itself, so a doubled backslash yields one.
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      unescaped += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  // Second pass: any records a pair of quotes, so that "" still yields an empty argument; inside
  // quotes a backslash keeps the next character, and %% gives one %.
  for (size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      arg += unescaped[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !arg.empty()) args.push_back(arg);
      arg.clear();
      any = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      arg += '%';
      ++i;
    } else {
      arg += c;
    }
  }
  if (any || !arg.empty()) args.push_back(arg);
  return args;
}

std::string Line(const std::string& text, const std::string& key) {
  // Searching for a newline before the key skips the group header line. Start passes the newline,
  // the key and '=', e.g. 6 characters for Name, and a last line without a newline runs to the
  // end.
  const size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(LauncherTest, ExecLineSurvivesQuotingRoundTrip) {
  // The target holds a space, quotes, $, % and backslashes, so each escape is exercised.
  const std::string target = "C:\\MORVANTEC\\Démo \"$1\" 100%\\T_VOLARE.exe";
  const std::string text = DesktopEntryText("T_VOLARE Demo", "/home/a b/.wine", target, "/w d");
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_EQ(Line(text, "Name"), "T_VOLARE Demo");
  EXPECT_EQ(Line(text, "Path"), "/w d");
  EXPECT_EQ(ParseExec(Line(text, "Exec")),
            (std::vector<std::string>{"env", "WINEPREFIX=/home/a b/.wine", "wine", target}));
}

TEST(LauncherTest, WrittenBesideTheLinkAndExecutable) {
  TempDrives drives;
  Platform& sys = drives.platform();
  std::string desktop;
  ASSERT_TRUE(sys.DesktopFolder(&desktop).ok());
  drives.WriteFile("C:\\MORVANTEC\\ORNA\\ORNA.exe", "MZ");
  const std::string link = desktop + "\\ORNA.LNK";
  drives.WriteFile(link, "L");
  ASSERT_TRUE(
      sys.AddDesktopLauncher(link, "ORNA", "C:\\MORVANTEC\\ORNA\\ORNA.exe", "C:\\MORVANTEC\\ORNA")
          .ok());
  const std::string host = drives.Host(desktop + "\\ORNA.desktop");
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  const std::string text = drives.ReadFile(desktop + "\\ORNA.desktop");
  EXPECT_EQ(Line(text, "Path"), drives.Host("C:\\MORVANTEC\\ORNA"));
  const auto exec = ParseExec(Line(text, "Exec"));
  ASSERT_EQ(exec.size(), 4u);
  EXPECT_EQ(exec[1], "WINEPREFIX=" + drives.options().winePrefix);
  if (HaveTool("desktop-file-validate")) Sh("desktop-file-validate " + Quote(host));
}

}  // namespace
}  // namespace morv
