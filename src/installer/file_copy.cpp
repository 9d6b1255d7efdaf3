#include "installer/file_copy.h"

#include "forms/ui_port.h"
#include "installer/folders.h"

namespace morv {

namespace {

constexpr uint64_t kRepaintEveryMs = 50;
constexpr uint32_t kCdAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

}  // namespace

Status CopyOneFile(const std::string& name, const std::string& sourceFolder,
                   const std::string& destFolder, Form* window) {
  Platform& sys = Sys();
  const std::string source = NormalizePath(sourceFolder + "\\" + name);
  const std::string target = NormalizePath(destFolder + "\\" + name);
  // Copying a file onto itself would truncate the medium's copy.
  if (sys.SameFile(source, target)) return Status::Ok();

  uint32_t attributes = 0;
  if (Status s = sys.GetAttributes(source, &attributes); !s.ok()) return s;
  std::string temp;
  if (Status s = sys.MakeTempFile(destFolder, "mvt", &temp); !s.ok()) return s;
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
    (void)sys.RemoveFile(temp);
    return s;
  }
  return sys.SetAttributes(target, (attributes & ~kCdAttributes) & 0xFFFF);
}

}  // namespace morv
