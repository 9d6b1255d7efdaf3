// Real tools run by the POSIX shell: archive makers (Info-ZIP, 7-Zip,
// Python's zipfile), reference readers (unzip, lnkinfo) and checkers.
#pragma once

#include <filesystem>
#include <string>

namespace morv {

// path in single quotes, for a command line.
std::string Quote(const std::filesystem::path& path);
// Whether the shell finds the program.
bool HaveTool(const std::string& name);
// Runs command (in folder, when given), its output thrown away; throws when
// any command of it fails (which fails a test).
void Sh(const std::string& command, const std::filesystem::path& folder = {});
// Runs command in folder and returns its standard output; throws when it
// fails.
std::string ShOutput(const std::string& command, const std::filesystem::path& folder = {});
// Runs a Python 3 script in folder; throws when it fails.
void Python(const std::string& script, const std::filesystem::path& folder = {});

}  // namespace morv
