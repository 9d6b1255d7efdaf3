// Listing and file operations of the POSIX platform, on the host paths the
// name resolver finds, keeping its folder tables right as names come and go.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/attributes.h"
#include "platform/posix/name_resolver.h"
#include "platform/posix/text.h"

namespace morv::posix {

// Each call does what the Platform method of the same name promises.
class Files {
 public:
  // umask: the process's, 0777 when unknown (every copy then sets its mode).
  Files(NameResolver& names, DosAttributes& attributes, TextServices& text, mode_t umask)
      : names_(names), attributes_(attributes), text_(text), umask_(umask) {}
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
  // Opens an existing file for reading, by its exact name first: a stat of
  // the name beforehand would walk the same path once more. -1 with *s set
  // (or r telling what is missing) when it cannot be opened.
  int OpenExisting(const std::string& path, Resolved* r, Status* s);
  // in: the source opened for reading, closed here; replacing says to may
  // be there. A target that appears meanwhile is replaced, or refused with
  // 80 under failIfExists. attributes receives the source's attribute word.
  // replacingEmpty: to is there and empty.
  Status CopyHost(int in, const struct stat& fromSt, const std::string& to, bool replacing,
                  bool failIfExists, const std::function<void(uint64_t, uint64_t)>& onSlice,
                  uint32_t* attributes = nullptr, bool replacingEmpty = false);
  // Creates a new file in hostFolder under a name NextFreshName gives and no
  // file bears; -1 with errno.
  int CreateFresh(const std::string& hostFolder, const std::string& prefix, std::string* name);

  NameResolver& names_;
  DosAttributes& attributes_;
  TextServices& text_;
  const mode_t umask_;
  // Devices whose file system refused cloning once.
  std::unordered_set<dev_t> noClone_;
};

}  // namespace morv::posix
