#include "installer/file_copy.h"

#include "installer/folders.h"
#include "installer/pacer.h"

namespace morv {

namespace {

constexpr uint32_t kCdAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

}  // namespace

Status CopyOneFile(const Services& services, const std::string& name,
                   const std::string& sourceFolder, const std::string& destFolder, Form* window) {
  Platform& sys = services.sys;
  const std::string source = NormalizePath(sourceFolder + "\\" + name);
  const std::string target = NormalizePath(destFolder + "\\" + name);
  // The callback holds one pointer: small enough for std::function to keep
  // without allocating, once per file.
  Pacer pacer(services, window);
  const std::function<void(uint64_t, uint64_t)> paint = [p = &pacer](uint64_t, uint64_t) {
    p->Step();
  };
  // A new file is written in place; only one already there can be lost to
  // a failed copy, or be the source itself (left alone then).
  FileInfo info;
  Status s = sys.CopyFileTo(source, target, true, paint, &info);
  if (s.code() == kErrorFileExists) {
    if (sys.SameFile(source, target)) return Status::Ok();
    std::string made;
    if (s = sys.CreateFreshFile(destFolder, "mvt", &made, nullptr); !s.ok()) return s;
    s = sys.CopyFileTo(source, made, false, paint, &info);
    if (s.ok()) s = sys.RenameFile(made, target, true);
    if (!s.ok()) {
      // Whatever the copy left is ours, and may carry the source's read-only mark.
      (void)sys.SetAttributes(made, 0);
      (void)sys.RemoveFile(made);
    }
  }
  if (!s.ok()) return s;
  // The copy carries the source's attributes: clear what the CD gave it.
  if ((info.attributes & kCdAttributes) == 0) return Status::Ok();
  return sys.SetAttributes(target, (info.attributes & ~kCdAttributes) & 0xFFFF);
}

}  // namespace morv
