#include "platform/win32/win32_platform.h"

#include "platform/win32/win32_platform_impl.h"
// After <windows.h>, which they need.
#include <knownfolders.h>
#include <shlobj.h>

namespace morv {

namespace win32 {

Win32Platform::Win32Platform(bool wine) : wine_(wine), modules_(paths_) {
  std::wstring cwd(MAX_PATH, L'\0');
  DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data());
  if (n > cwd.size()) {
    cwd.resize(n);
    n = GetCurrentDirectoryW(n, cwd.data());
  }
  cwd.resize(n);
  WinPath w;
  // The parser reads back a "\\?\" form the system may keep; one that
  // cannot be understood is no folder at all, never C:\.
  if (paths_.Parse(Narrow(cwd), &w).ok())
    paths_.folders().Enter(w.Canonical());
  else
    paths_.folders().Forget();
}

Status Win32Platform::ExistingFolder(const std::string& path, WinPath* w) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = paths_.Parse(path, w);
  if (s.ok()) s = paths_.Look(*w, &d);
  if (s.ok() && (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    s = Status::Error(kErrorDirectory);
  return s;
}

Status Win32Platform::SetCurrentFolder(const std::string& path) {
  WinPath w;
  Status s = ExistingFolder(path, &w);
  if (!s.ok()) return s;
  // Plain where the system takes it (a short folder, or a long one where
  // long paths are on), so that it reads the folder back plain.
  if (!SetCurrentDirectoryW(Widen(w.Canonical()).c_str()) &&
      !SetCurrentDirectoryW(Native(w).c_str()))
    return LastError();
  paths_.folders().Enter(w.Canonical());
  return Status::Ok();
}

Status Win32Platform::DesktopFolder(std::string* path) {
  wchar_t* folder = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_CREATE, nullptr, &folder);
  if (SUCCEEDED(hr)) *path = Narrow(folder);
  CoTaskMemFree(folder);
  if (FAILED(hr))
    return Status::Error(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr))
                                                                : DWORD(kErrorPathNotFound));
  return Status::Ok();
}

Status Win32Platform::SaveShellLink(const std::string& linkPath, const std::string& target,
                                    const std::string& workingDir, const std::string& description,
                                    uint32_t showCommand) {
  WinPath w;
  if (Status s = paths_.Parse(linkPath, &w); !s.ok()) return s;
  // The shell's objects want a single-threaded apartment; the program has
  // usually made one already, and a call that made it undoes it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) hr = link->SetDescription(Widen(description).c_str());
  if (SUCCEEDED(hr)) hr = link->SetPath(Widen(target).c_str());
  if (SUCCEEDED(hr)) hr = link->SetWorkingDirectory(Widen(workingDir).c_str());
  if (SUCCEEDED(hr)) hr = link->SetShowCmd(int(showCommand));
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Save(Widen(w.Canonical()).c_str(), TRUE);
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return SUCCEEDED(hr) ? Status::Ok() : FromHresult(hr);
}

}  // namespace win32

void QuietSystemErrorBoxes() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

std::unique_ptr<Platform> NewWin32Platform() {
  return std::make_unique<win32::Win32Platform>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr);
}

}  // namespace morv
