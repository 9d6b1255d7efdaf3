/*
 * Process-wide state behind the platform interface: the installed Platform pointer, the built-in
 * module registry, and the tag and counter behind fresh file names.
 */
#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <utility>

#include "platform/platform.h"

namespace morv {

namespace {
Platform* g_platform = nullptr;

// A function-local static, so the registry exists on first use whatever order static objects start
// in.
std::vector<BuiltinModule>& Builtins() {
  static std::vector<BuiltinModule> modules;
  return modules;
}

// Only ASCII letters change, so "é" is compared as its own bytes.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); });
  return s;
}
}  // namespace

Platform& Sys() {
  if (g_platform == nullptr) throw std::logic_error("no platform installed");
  return *g_platform;
}

Platform* SetSys(Platform* platform) { return std::exchange(g_platform, platform); }

void RegisterBuiltinModule(BuiltinModule module) {
  // Registering a name already present replaces its exports instead of adding a second entry.
  for (auto& m : Builtins())
    if (Upper(m.name) == Upper(module.name)) {
      m = std::move(module);
      return;
    }
  Builtins().push_back(std::move(module));
}

const BuiltinModule* FindBuiltinModule(const std::string& bareName) {
  for (const auto& m : Builtins())
    if (Upper(m.name) == Upper(bareName)) return &m;
  return nullptr;
}

std::string NextFreshName(const std::string& prefix) {
  // First three characters, not bytes.
  size_t end = 0;
  for (int chars = 0; end < prefix.size() && chars < 3; ++chars) {
    ++end;
    while (end < prefix.size() && (static_cast<unsigned char>(prefix[end]) & 0xC0) == 0x80) ++end;
  }
  static const uint32_t tag = std::random_device()();
  static uint32_t next = 0;
  char unique[24];
  // Tag 0000ABCD, count 1 and prefix "Morvan" give "Mor0000ABCD1.tmp"; 24 bytes hold 8 + 8 hex
  // digits, ".tmp" and the terminator.
  std::snprintf(unique, sizeof unique, "%08X%X.tmp", tag, ++next);
  return prefix.substr(0, end) + unique;
}

}  // namespace morv
