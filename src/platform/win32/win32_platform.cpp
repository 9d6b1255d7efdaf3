#include "platform/win32/win32_platform.h"

#include "platform/win32/system_calls.h"
// After <windows.h>, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/files.h"
#include "platform/win32/local_time.h"
#include "platform/win32/modules.h"
#include "platform/win32/volumes.h"

namespace morv {

namespace {

using win32::Narrow;

// The front: each service lives in its own part.
class Win32Platform : public Platform {
 public:
  Win32Platform();

  std::string CurrentFolder() override { return paths_.folders().current(); }
  Status SetCurrentFolder(const std::string& path) override;
  std::string DriveCurrentFolder(char letter) override { return paths_.folders().OnDrive(letter); }
  Status FullPath(const std::string& path, std::string* full) override {
    WinPath w;
    Status s = paths_.Parse(path, &w);
    if (s.ok()) *full = w.Canonical();
    return s;
  }

  Status GetAttributes(const std::string& path, uint32_t* attributes) override {
    FileInfo info;
    Status s = files_.GetFileInfo(path, &info);
    if (s.ok()) *attributes = info.attributes;
    return s;
  }
  Status GetFileInfo(const std::string& p, FileInfo* info) override {
    return files_.GetFileInfo(p, info);
  }
  bool IsFolder(const std::string& p) override { return files_.IsFolder(p); }
  bool IsFile(const std::string& p) override { return files_.IsFile(p); }
  Status SetAttributes(const std::string& p, uint32_t a) override {
    return files_.SetAttributes(p, a);
  }
  Status ListDirectory(const std::string& folder, const std::string& mask,
                       std::vector<DirEntry>* entries) override {
    return files_.ListDirectory(folder, mask, entries);
  }
  Status MakeFolder(const std::string& p) override { return files_.MakeFolder(p); }
  Status RemoveFolder(const std::string& p) override { return files_.RemoveFolder(p); }
  Status RemoveFile(const std::string& p) override { return files_.RemoveFile(p); }
  Status RenameFile(const std::string& from, const std::string& to, bool replace) override {
    return files_.RenameFile(from, to, replace);
  }
  Status CopyFileTo(const std::string& source, const std::string& target, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& onSlice,
                    FileInfo* sourceInfo) override {
    return files_.CopyFileTo(source, target, failIfExists, onSlice, sourceInfo);
  }
  Status CreateFreshFile(const std::string& folder, const std::string& prefix, std::string* name,
                         std::unique_ptr<WritableFile>* file) override {
    return files_.CreateFreshFile(folder, prefix, name, file);
  }
  std::string TempFolder() override;
  Status SetModifiedTime(const std::string& p, int64_t t) override {
    return files_.SetModifiedTime(p, t);
  }
  Status SetPermissions(const std::string& p, uint32_t m) override {
    return files_.SetPermissions(p, m);
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    return files_.SameFile(a, b);
  }
  Status OpenForRead(const std::string& p, std::unique_ptr<ReadableFile>* f) override {
    return files_.OpenForRead(p, f);
  }
  Status OpenForWrite(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    return files_.OpenForWrite(p, f);
  }
  Status OpenReplacement(const std::string& p, std::unique_ptr<WritableFile>* f) override {
    return files_.OpenReplacement(p, f);
  }

  uint32_t LogicalDrives() override { return GetLogicalDrives(); }
  DriveType DriveTypeOf(const std::string& root) override { return win32::DriveTypeOf(root); }
  Status GetVolumeInfo(const std::string& root, VolumeInfo* info) override {
    return win32::GetVolumeInfo(root, info);
  }
  Status GetDiskSpace(const std::string& root, uint64_t* freeBytes, uint64_t* totalBytes) override {
    return win32::GetDiskSpace(root, freeBytes, totalBytes);
  }
  Status GetClusterSize(const std::string& root, uint64_t* bytes) override {
    return win32::GetClusterSize(root, bytes);
  }
  Status GetNetworkConnection(const std::string& drive, std::string* name) override {
    return win32::GetNetworkConnection(drive, name);
  }

  Status DesktopFolder(std::string* path) override;
  Status AddDesktopLauncher(const std::string&, const std::string&, const std::string&,
                            const std::string&) override {
    return Status::Ok();  // a shell link starts its program by itself
  }
  Status SaveShellLink(const std::string& linkPath, const std::string& target,
                       const std::string& workingDir, const std::string& description,
                       uint32_t showCommand) override;
  Status ToHostPath(const std::string& path, std::string* host) override {
    *host = path;
    return Status::Ok();
  }
  Status FromHostPath(const std::string& host, std::string* path) override {
    *path = host;
    return Status::Ok();
  }
  std::string ProgramFolder() override { return win32::ProgramFolder(); }
  uint64_t TickCount() override { return GetTickCount64(); }
  int64_t LocalTimeToEpoch(const CivilTime& local) override {
    return win32::LocalTimeToEpoch(local);
  }

  Status LoadModule(const std::string& name, ModuleHandle* module) override {
    return modules_.Load(name, module);
  }
  EntryPoint FindEntryPoint(ModuleHandle module, const std::string& name) override {
    return modules_.Find(module, name);
  }
  void UnloadModule(ModuleHandle module) override { modules_.Unload(module); }
  std::string ModulePath(ModuleHandle module) override { return modules_.Path(module); }

  int CompareNames(const std::string& a, const std::string& b) override {
    return text_.Compare(a, b);
  }
  std::string NameSortKey(const std::string& name) override { return text_.SortKey(name); }
  std::string FoldCase(const std::string& text) override { return text_.Fold(text); }
  std::string DecodeCodePage(unsigned codePage, std::string_view bytes) override {
    return text_.Decode(codePage, bytes);
  }

 private:
  win32::TextServices text_;
  win32::Paths paths_;
  win32::Files files_;
  win32::Modules modules_;
};

Win32Platform::Win32Platform()
    : files_(paths_, text_,
             GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr),
      modules_(paths_) {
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

Status Win32Platform::SetCurrentFolder(const std::string& path) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = paths_.Parse(path, &w);
  if (s.ok()) s = paths_.Look(w, &d);
  if (!s.ok()) return s;
  if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status::Error(kErrorDirectory);
  // Plain where the system takes it (a short folder, or a long one where
  // long paths are on), so that it reads the folder back plain.
  if (!SetCurrentDirectoryW(win32::Widen(w.Canonical()).c_str()) &&
      !SetCurrentDirectoryW(win32::Native(w).c_str()))
    return win32::LastError();
  paths_.folders().Enter(w.Canonical());
  return Status::Ok();
}

std::string Win32Platform::TempFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return "C:\\";
  std::string folder = Narrow(std::wstring_view(buf, n));
  return folder.back() == '\\' ? folder : folder + "\\";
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
  if (SUCCEEDED(hr)) hr = link->SetDescription(win32::Widen(description).c_str());
  if (SUCCEEDED(hr)) hr = link->SetPath(win32::Widen(target).c_str());
  if (SUCCEEDED(hr)) hr = link->SetWorkingDirectory(win32::Widen(workingDir).c_str());
  if (SUCCEEDED(hr)) hr = link->SetShowCmd(int(showCommand));
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Save(win32::Widen(w.Canonical()).c_str(), TRUE);
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return SUCCEEDED(hr) ? Status::Ok() : win32::FromHresult(hr);
}

}  // namespace

void QuietSystemErrorBoxes() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

std::unique_ptr<Platform> NewWin32Platform() { return std::make_unique<Win32Platform>(); }

}  // namespace morv
