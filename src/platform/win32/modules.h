// Modules on Windows: one built into the program by its bare name, else a
// DLL of the program's folder or of System32, never of the current folder.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/win32/paths.h"

namespace morv::win32 {

// The folder of the running program (no trailing backslash).
std::string ProgramFolder();

// Each call does what the Platform method of the same name promises.
class Modules {
 public:
  explicit Modules(Paths& paths) : paths_(paths) {}
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;

  Status Load(const std::string& name, ModuleHandle* module);
  EntryPoint Find(ModuleHandle module, const std::string& name);
  void Unload(ModuleHandle module);
  std::string Path(ModuleHandle module);

 private:
  struct LoadedModule {
    BuiltinModule module;  // a copy: the registry may grow and move
    std::string path;      // empty for one loaded by bare name: beside the program
  };

  Paths& paths_;
  std::map<ModuleHandle, std::unique_ptr<LoadedModule>> builtins_;
  std::map<ModuleHandle, int> libraries_;  // loads not yet undone
};

}  // namespace morv::win32
