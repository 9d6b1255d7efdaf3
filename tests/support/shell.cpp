#include "support/shell.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/files.h"

namespace morv {

namespace {

// The command inside braces, so that "set -e" covers all of it; the closing
// brace on a line of its own, so that a here-document may end the command.
std::string Wrapped(const std::string& command, const std::filesystem::path& folder) {
  return (folder.empty() ? "" : "cd " + Quote(folder) + " && ") + "{ set -e; " + command + "\n}";
}

}  // namespace

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void Sh(const std::string& command, const std::filesystem::path& folder) {
  if (std::system((Wrapped(command, folder) + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

std::string ShOutput(const std::string& command, const std::filesystem::path& folder) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("morv-out-" + std::to_string(std::random_device()()));
  const int status =
      std::system((Wrapped(command, folder) + " >" + Quote(out) + " 2>/dev/null").c_str());
  const std::string text = ReadHostFile(out);
  std::filesystem::remove(out);
  if (status != 0) throw std::runtime_error("failed: " + command);
  return text;
}

void Python(const std::string& script, const std::filesystem::path& folder) {
  Sh("python3 - <<'MORV_PYTHON'\n" + script + "\nMORV_PYTHON", folder);
}

}  // namespace morv
