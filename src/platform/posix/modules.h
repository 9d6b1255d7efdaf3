// Modules on POSIX: every one is built into the program, reached through
// the same load, entry point and unload steps as a DLL.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/name_resolver.h"

namespace morv::posix {

class Modules {
 public:
  struct Loaded {
    BuiltinModule module;  // a copy: the registry may grow and move
    std::string path;      // empty for one loaded by bare name: beside the program
  };

  explicit Modules(NameResolver& names) : names_(names) {}
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;

  // As Platform::LoadModule: a bare name is a built-in module; a path names
  // one only when the file is there too. Each load is a handle of its own.
  Status Load(const std::string& name, ModuleHandle* module);
  // Null when module is unknown or does not export name.
  EntryPoint Find(ModuleHandle module, const std::string& name) const;
  void Unload(ModuleHandle module) { loaded_.erase(module); }
  // Null for a handle not loaded here.
  const Loaded* Get(ModuleHandle module) const;

 private:
  NameResolver& names_;
  std::map<ModuleHandle, std::unique_ptr<Loaded>> loaded_;
};

}  // namespace morv::posix
