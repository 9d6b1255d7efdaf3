/*
 * Maps DOS attribute words to and from a POSIX file: folder and read-only come from stat, while
 * hidden, system and archive are kept as hex text in the user.DOSATTRIB extended attribute. Of and
 * Copy read that attribute, skipping devices already known to refuse xattrs, and pass it to
 * AttributeWord, which uses ParseDosAttrib. Set writes or removes the attribute and adjusts the
 * owner's write bit. The noXattr_ set is the only state kept across calls.
 */
#include "platform/posix/attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/system_calls.h"

namespace morv::posix {

namespace {

// Only these three bits travel through the extended attribute; any other bits in a stored value
// are dropped.
constexpr uint32_t kDosBits = kAttrHidden | kAttrSystem | kAttrArchive;
const char kDosAttrib[] = "user.DOSATTRIB";

}  // namespace

uint32_t ParseDosAttrib(std::string_view value) {
  // Cuts at the first zero byte so that a binary tail is ignored; with no zero byte, npos keeps
  // the whole value.
  value = value.substr(0, value.find('\0'));
  // At least one character must follow a 0x or 0X prefix, so "0x" alone and "22" both give 0.
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
  std::string hex(value.substr(2));
  char* end = nullptr;
  unsigned long v = std::strtoul(hex.c_str(), &end, 16);
  // If no hex digit was read, end stays at the start and the result is 0: "0xzz" gives 0, while
  // "0x22zz" gives 0x22.
  return end == hex.c_str() ? 0 : static_cast<uint32_t>(v);
}

uint32_t AttributeWord(const struct stat& st, const char* dosAttrib, ssize_t n) {
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= kAttrDirectory;
  else if ((st.st_mode & S_IWUSR) == 0)
    a |= kAttrReadOnly;
  if (n > 0) a |= ParseDosAttrib(std::string_view(dosAttrib, static_cast<size_t>(n))) & kDosBits;
  // A writable regular file with no stored bits reports kAttrNormal rather than 0.
  return a == 0 ? kAttrNormal : a;
}

uint32_t DosAttributes::Of(const std::string& host, const struct stat& st) {
  char buf[kDosAttribSize];
  ssize_t n = -1;
  if (!noXattr_.count(st.st_dev)) {
    n = getxattr(host.c_str(), kDosAttrib, buf, sizeof buf);
    // Only ENOTSUP marks the device; a file that simply lacks the attribute is still looked up
    // next time.
    if (n < 0 && errno == ENOTSUP) noXattr_.insert(st.st_dev);
  }
  return AttributeWord(st, buf, n);
}

Status DosAttributes::Set(const std::string& host, const struct stat& st, uint32_t attributes) {
  uint32_t bits = attributes & kDosBits;
  // With no DOS bit left, the attribute is removed instead of storing 0x0. ENODATA and ENOTSUP on
  // removal both count as already cleared.
  if (bits != 0) {
    char value[16];
    int n = std::snprintf(value, sizeof value, "0x%x", bits);
    if (setxattr(host.c_str(), kDosAttrib, value, static_cast<size_t>(n), 0) != 0)
      return FromErrno(errno == ENOTSUP ? EOPNOTSUPP : errno);
  } else if (removexattr(host.c_str(), kDosAttrib) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return FromErrno(errno);
  }
  // Folders keep their write permission: read-only means nothing for them on Windows.
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    // Read-only clears every write bit, but clearing it restores only the owner's: 0644 becomes
    // 0444, and 0444 becomes 0644 again.
    mode = (attributes & kAttrReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
    if (mode != (st.st_mode & 07777) && chmod(host.c_str(), mode) != 0) return FromErrno(errno);
  }
  return Status::Ok();
}

ssize_t DosAttributes::Copy(int in, int out, dev_t device, bool replacing,
                            char (&value)[kDosAttribSize]) {
  ssize_t n = -1;
  if (!noXattr_.count(device)) {
    // Only the first n bytes of value are meaningful. A value longer than the buffer makes
    // fgetxattr fail and is treated as none.
    n = fgetxattr(in, kDosAttrib, value, sizeof value);
    if (n < 0 && errno == ENOTSUP) noXattr_.insert(device);
  }
  // When the source has no value and out replaces an existing file, out's old attribute is removed
  // so that stale bits do not survive.
  if (n > 0)
    fsetxattr(out, kDosAttrib, value, static_cast<size_t>(n), 0);
  else if (replacing)
    fremovexattr(out, kDosAttrib);
  return n;
}

}  // namespace morv::posix
