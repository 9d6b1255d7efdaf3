// DOS attributes on a POSIX file system: folder from the file type,
// read-only from the owner's write permission, hidden, system and archive
// from the user.DOSATTRIB extended attribute ("0x22"), as Samba and Wine
// keep them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/platform.h"

namespace morv::posix {

// Room for a user.DOSATTRIB value, Samba's binary tail included.
constexpr size_t kDosAttribSize = 256;

// The attribute word of a user.DOSATTRIB value ("0x22", maybe followed by a
// zero byte and binary data); 0 when it is not in that form.
uint32_t ParseDosAttrib(std::string_view value);
// The attribute word of a file from its stat and n bytes of its
// user.DOSATTRIB value (none when n <= 0).
uint32_t AttributeWord(const struct stat& st, const char* dosAttrib, ssize_t n);

class DosAttributes {
 public:
  // The attribute word of host, whose stat is st.
  uint32_t Of(const std::string& host, const struct stat& st);
  // Sets read-only, hidden, system and archive on host (stat st): the
  // extended attribute goes when no bit is left, and a folder keeps its
  // write permission.
  Status Set(const std::string& host, const struct stat& st, uint32_t attributes);
  // Gives the open file out the value of in (on device), or none where out
  // replaces a file that may carry one. Returns in's value in value, its
  // length, or -1 when it has none.
  ssize_t Copy(int in, int out, dev_t device, bool replacing, char (&value)[kDosAttribSize]);

 private:
  // Devices whose file system refused user xattrs once: asking again for
  // every file would only cost a system call each.
  std::unordered_set<dev_t> noXattr_;
};

}  // namespace morv::posix
