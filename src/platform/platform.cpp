#include <algorithm>
#include <stdexcept>

#include "platform/platform.h"

namespace morv {

namespace {
Platform* g_platform = nullptr;

std::vector<BuiltinModule>& Builtins() {
  static std::vector<BuiltinModule> modules;
  return modules;
}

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

void SetSys(Platform* platform) { g_platform = platform; }

void RegisterBuiltinModule(BuiltinModule module) {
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

}  // namespace morv
