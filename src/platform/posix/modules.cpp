#include "platform/posix/modules.h"

namespace morv::posix {

// The current folder is never searched: it is the user's destination.
Status Modules::Load(const std::string& name, ModuleHandle* module) {
  const BuiltinModule* found = nullptr;
  std::string path;
  if (name.find_first_of("\\/:") == std::string::npos) {
    std::string bare = name.find('.') == std::string::npos ? name + ".DLL" : name;
    // Its path only when asked: finding the program folder costs a dozen
    // system calls, and the extraction loads its library once per entry.
    found = FindBuiltinModule(bare);
  } else {
    Resolved r;
    if (names_.Resolve(name, &r).ok() && r.exists && !r.isFolder() && !r.win.parts.empty()) {
      found = FindBuiltinModule(r.win.parts.back());
      path = r.win.Canonical();
    }
  }
  if (found == nullptr) return Status::Error(kErrorModNotFound);
  auto loaded = std::make_unique<Loaded>(Loaded{*found, path});
  *module = loaded.get();
  loaded_.emplace(loaded.get(), std::move(loaded));
  return Status::Ok();
}

EntryPoint Modules::Find(ModuleHandle module, const std::string& name) const {
  const Loaded* m = Get(module);
  if (m == nullptr) return nullptr;
  for (const auto& [exportName, entry] : m->module.exports)
    if (exportName == name) return entry;
  return nullptr;
}

const Modules::Loaded* Modules::Get(ModuleHandle module) const {
  auto it = loaded_.find(module);
  return it == loaded_.end() ? nullptr : it->second.get();
}

}  // namespace morv::posix
