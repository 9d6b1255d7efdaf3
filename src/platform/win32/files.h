// Listing and file operations of the Win32 platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/open_files.h"
#include "platform/win32/paths.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/text.h"

namespace morv::win32 {

// Each call does what the Platform method of the same name promises.
class Files {
 public:
  // wine: copies go by slices of their own, since Wine's CopyFileExW never
  // calls its progress routine.
  Files(Paths& paths, TextServices& text, bool wine) : paths_(paths), text_(text), wine_(wine) {}
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  Status GetFileInfo(const std::string& path, FileInfo* info);
  bool IsFolder(const std::string& path);
  bool IsFile(const std::string& path);
  Status SetAttributes(const std::string& path, uint32_t attributes);
  Status ListDirectory(const std::string& folder, const std::string& mask,
                       std::vector<DirEntry>* entries);
  Status MakeFolder(const std::string& path);
  Status RemoveFolder(const std::string& path);
  Status RemoveFile(const std::string& path);
  Status RenameFile(const std::string& from, const std::string& to, bool replace);
  Status CopyFileTo(const std::string& source, const std::string& target, bool failIfExists,
                    const std::function<void(uint64_t, uint64_t)>& onSlice, FileInfo* sourceInfo);
  Status CreateFreshFile(const std::string& folder, const std::string& prefix, std::string* name,
                         std::unique_ptr<WritableFile>* file);
  Status SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch);
  Status SetPermissions(const std::string& path, uint32_t mode);
  bool SameFile(const std::string& a, const std::string& b);
  Status OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file);
  Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file);
  Status OpenReplacement(const std::string& path, std::unique_ptr<WritableFile>* file);

 private:
  // Copies in slices by reading and writing, for Wine.
  Status CopyBySlices(const std::wstring& from, const std::wstring& to, bool failIfExists,
                      DWORD attributes, const std::function<void(uint64_t, uint64_t)>& onSlice);

  Paths& paths_;
  TextServices& text_;
  const bool wine_;
};

}  // namespace morv::win32
