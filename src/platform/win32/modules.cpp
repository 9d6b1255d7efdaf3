#include "platform/win32/modules.h"

#include "platform/win32/win32_platform.h"

namespace morv::win32 {

std::string ProgramFolder() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  return PlainPath(std::wstring_view(exe).substr(0, exe.find_last_of(L'\\')));
}

// A bare name is a module built into the program, else a DLL of the
// program's folder or of System32; the current folder, the user's
// destination, is never searched.
Status Modules::Load(const std::string& name, ModuleHandle* module) {
  const BuiltinModule* builtin = nullptr;
  std::string path;
  std::wstring file;
  DWORD flags = 0;
  if (name.find_first_of("\\/:") == std::string::npos) {
    const std::string bare = name.find('.') == std::string::npos ? name + ".DLL" : name;
    builtin = FindBuiltinModule(bare);
    file = Widen(bare);
    flags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  } else {
    WinPath w;
    WIN32_FILE_ATTRIBUTE_DATA d;
    Status s = paths_.Parse(name, &w);
    if (!s.ok()) return s;
    if (w.parts.empty()) return Status::Error(kErrorModNotFound);
    // A path names a built-in module only where its file is.
    if (paths_.Look(w, &d).ok() && (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      builtin = FindBuiltinModule(w.parts.back());
      path = w.Canonical();
    }
    file = Native(w);
    flags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  }
  if (builtin != nullptr) {
    auto loaded = std::make_unique<LoadedModule>(LoadedModule{*builtin, path});
    *module = loaded.get();
    builtins_.emplace(loaded.get(), std::move(loaded));
    return Status::Ok();
  }
  HMODULE h = nullptr;
  DWORD error = 0;
  {
    // A library on a disc taken out, or a damaged one, is an error to
    // report, never the system's own box; the caller's mode comes back.
    const QuietErrors quiet;
    h = LoadLibraryExW(file.c_str(), nullptr, flags);
    if (h == nullptr && GetLastError() == ERROR_INVALID_PARAMETER && path.empty()) {
      // Windows 7 without its loader update knows no search flags: the two
      // folders by hand.
      wchar_t system[MAX_PATH];
      const UINT n = GetSystemDirectoryW(system, MAX_PATH);
      for (const std::wstring& folder : {Widen(ProgramFolder()), std::wstring(system, n)}) {
        h = LoadLibraryExW((folder + L"\\" + file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (h != nullptr) break;
      }
    }
    if (h == nullptr) error = GetLastError();
  }
  if (h == nullptr) return Status::Error(error);
  ++libraries_[h];
  *module = h;
  return Status::Ok();
}

EntryPoint Modules::Find(ModuleHandle module, const std::string& name) {
  if (auto it = builtins_.find(module); it != builtins_.end()) {
    for (const auto& [exportName, entry] : it->second->module.exports)
      if (exportName == name) return entry;
    return nullptr;
  }
  if (!libraries_.count(module)) return nullptr;
  return reinterpret_cast<EntryPoint>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name.c_str())));
}

void Modules::Unload(ModuleHandle module) {
  if (builtins_.erase(module)) return;
  auto it = libraries_.find(module);
  if (it == libraries_.end()) return;
  FreeLibrary(static_cast<HMODULE>(module));
  if (--it->second == 0) libraries_.erase(it);
}

std::string Modules::Path(ModuleHandle module) {
  if (auto it = builtins_.find(module); it != builtins_.end()) {
    const LoadedModule& m = *it->second;
    return m.path.empty() ? ProgramFolder() + "\\" + m.module.name : m.path;
  }
  if (!libraries_.count(module)) return std::string();
  std::wstring file(32768, L'\0');
  file.resize(GetModuleFileNameW(static_cast<HMODULE>(module), file.data(),
                                 static_cast<DWORD>(file.size())));
  return Narrow(file);
}

}  // namespace morv::win32

namespace morv {

bool PinModuleOf(const void* address) {
  HMODULE h = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            static_cast<const wchar_t*>(address), &h) != 0;
}

}  // namespace morv
