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
  // A file copied onto itself is left alone. Only a target that exists can
  // be the source, and asking that first spares the dearer question on a
  // fresh installation.
  uint32_t attributes = 0;
  if (sys.GetAttributes(target, &attributes).ok() && sys.SameFile(source, target))
    return Status::Ok();

  if (Status s = sys.GetAttributes(source, &attributes); !s.ok()) return s;
  std::string temp;
  if (Status s = FreeTempName(sys, destFolder, &temp); !s.ok()) return s;
  uint64_t lastPaint = sys.TickCount();
  Status s = sys.CopyFileOver(source, temp, [&](uint64_t, uint64_t) {
    const uint64_t now = sys.TickCount();
    if (now - lastPaint < kRepaintEveryMs) return;
    lastPaint = now;
    Ui().ProcessNonInput();
    if (window != nullptr) Ui().RepaintNow(*window);
  });
  if (s.ok()) s = sys.RenameFile(temp, target, true);
  if (!s.ok()) {
    // The copy took the source's read-only mark, which would keep it.
    (void)sys.SetAttributes(temp, 0);
    (void)sys.RemoveFile(temp);
    return s;
  }
  // The copy carries the source's attributes: with none of the CD's marks
  // there is nothing to clear.
  if ((attributes & kCdAttributes) == 0) return Status::Ok();
  return sys.SetAttributes(target, (attributes & ~kCdAttributes) & 0xFFFF);
}

}  // namespace morv
