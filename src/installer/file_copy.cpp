#include "installer/file_copy.h"

#include <cstdio>

#include "forms/ui_port.h"
#include "installer/folders.h"

namespace morv {

namespace {

constexpr uint64_t kRepaintEveryMs = 50;
constexpr uint32_t kCdAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// A name in folder that no file bears, for the copy to be made under. The
// copy itself creates the file: one made empty beforehand and then opened
// for truncation is written back to disk at once when closed (ext4's guard
// for files replaced by truncation), a disk write per file.
Status FreeTempName(Platform& sys, const std::string& folder, std::string* name) {
  static unsigned next = unsigned(sys.TickCount());
  for (int tries = 0; tries < 0x10000; ++tries) {
    next = (next + 1) & 0xFFFF;
    char file[16];
    std::snprintf(file, sizeof file, "mvt%X.tmp", next);
    const std::string candidate = NormalizePath(folder + "\\" + file);
    uint32_t attributes = 0;
    const Status s = sys.GetAttributes(candidate, &attributes);
    if (s.code() == kErrorFileNotFound) {
      *name = candidate;
      return Status::Ok();
    }
    if (!s.ok()) return s;
  }
  return Status::Error(kErrorFileExists);
}

}  // namespace

Status CopyOneFile(const std::string& name, const std::string& sourceFolder,
                   const std::string& destFolder, Form* window) {
  Platform& sys = Sys();
  const std::string source = NormalizePath(sourceFolder + "\\" + name);
  const std::string target = NormalizePath(destFolder + "\\" + name);
  uint64_t lastPaint = sys.TickCount();
  // Two pointers captured: small enough for std::function to hold without
  // allocating, once per file.
  const std::function<void(uint64_t, uint64_t)> paint = [last = &lastPaint, window](uint64_t,
                                                                                    uint64_t) {
    const uint64_t now = Sys().TickCount();
    if (now - *last < kRepaintEveryMs) return;
    *last = now;
    Ui().ProcessNonInput();
    if (window != nullptr) Ui().RepaintNow(*window);
  };
  // A new file is written in place; only one already there can be lost to
  // a failed copy, or be the source itself (left alone then).
  FileInfo info;
  Status s = sys.CopyFile(source, target, true, paint, &info);
  if (s.code() == kErrorFileExists) {
    if (sys.SameFile(source, target)) return Status::Ok();
    std::string made;
    if (s = FreeTempName(sys, destFolder, &made); !s.ok()) return s;
    s = sys.CopyFile(source, made, false, paint, &info);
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
