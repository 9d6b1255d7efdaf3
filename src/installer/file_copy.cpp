#include "installer/file_copy.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "forms/ui_port.h"
#include "installer/folders.h"

namespace morv {

namespace {

constexpr uint64_t kRepaintEveryMs = 50;
// Larger files go through this buffer rather than the platform's copy,
// whose slices take longer than a repaint may wait once the disk holds
// writes back.
constexpr size_t kChunk = 1u << 20;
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

Status CopyInChunks(Platform& sys, const std::string& source, const std::string& target,
                    int64_t modified, const std::function<void()>& paint) {
  std::unique_ptr<ReadableFile> in;
  if (Status s = sys.OpenForRead(source, &in); !s.ok()) return s;
  std::unique_ptr<WritableFile> out;
  if (Status s = sys.OpenForWrite(target, &out); !s.ok()) return s;
  std::vector<char> buffer(kChunk);
  for (;;) {
    size_t got = 0;
    if (Status s = in->Read(buffer.data(), buffer.size(), &got); !s.ok()) return s;
    if (got == 0) break;
    if (Status s = out->Append(buffer.data(), got); !s.ok()) return s;
    paint();
  }
  if (Status s = out->Close(); !s.ok()) return s;
  return sys.SetModifiedTime(target, modified);
}

}  // namespace

Status CopyOneFile(const std::string& name, const std::string& sourceFolder,
                   const std::string& destFolder, Form* window) {
  Platform& sys = Sys();
  const std::string source = NormalizePath(sourceFolder + "\\" + name);
  const std::string target = NormalizePath(destFolder + "\\" + name);
  // Only a file already there can be lost to a failed copy, or be the
  // source itself (left alone then); a new file is written in place.
  uint32_t attributes = 0;
  const bool replacing = sys.GetAttributes(target, &attributes).ok();
  if (replacing && sys.SameFile(source, target)) return Status::Ok();

  FileInfo info;
  if (Status s = sys.GetFileInfo(source, &info); !s.ok()) return s;
  std::string made = target;
  if (replacing) {
    if (Status s = FreeTempName(sys, destFolder, &made); !s.ok()) return s;
  }
  uint64_t lastPaint = sys.TickCount();
  const auto paint = [&] {
    const uint64_t now = sys.TickCount();
    if (now - lastPaint < kRepaintEveryMs) return;
    lastPaint = now;
    Ui().ProcessNonInput();
    if (window != nullptr) Ui().RepaintNow(*window);
  };
  // The platform's copy carries the source's attributes; the chunked one
  // makes a plain file, with nothing left to clear.
  const bool chunked = info.size > kChunk;
  Status s = chunked ? CopyInChunks(sys, source, made, info.modified, paint)
                     : sys.CopyFileOver(source, made, [&](uint64_t, uint64_t) { paint(); });
  if (s.ok() && replacing) s = sys.RenameFile(made, target, true);
  if (!s.ok()) {
    // Whatever the copy left is ours, and may carry the source's read-only mark.
    (void)sys.SetAttributes(made, 0);
    (void)sys.RemoveFile(made);
    return s;
  }
  if (chunked || (info.attributes & kCdAttributes) == 0) return Status::Ok();
  return sys.SetAttributes(target, (info.attributes & ~kCdAttributes) & 0xFFFF);
}

}  // namespace morv
