/*
 * Implements the Win32 platform's file calls. Each one parses the portable path into a WinPath
 * through paths_, often checks it with Look, calls the system on its native form and turns system
 * errors into Status codes, many of them through paths_.Failure. Several steps make Windows act as
 * Linux or Wine do: read-only folders, replacing read-only or hidden files, case-only renames, and
 * keeping the spelling already on disk when a file is replaced. Copies go through CopyFileExW and
 * its progress routine, or through CopyBySlices when wine_ is set. Both remove a half-written
 * target and rethrow a callback's exception once the system call has returned. OpenReplacement
 * builds on CreateFreshFile to write beside the file it replaces.
 */
#include "platform/win32/win32_platform_impl.h"

#include <algorithm>
#include <exception>

#include "platform/win32/open_files.h"

namespace morv::win32 {

namespace {

// What CopyFileExW's progress routine needs.
struct CopyProgress {
  // The caller's slice callback; it may be empty, in which case nothing is reported.
  const std::function<void(uint64_t, uint64_t)>* onSlice;
  // Bytes reported so far; a later chunk is reported only when it moves past this.
  uint64_t done = 0;
  // Set on the first progress call; CopyFileTo deletes the target after a failure only when this
  // is set.
  bool targetOpened = false;
  // The callback's exception, held until CopyFileExW has returned.
  std::exception_ptr error;
};

DWORD CALLBACK OnCopyProgress(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER,
                              LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data) {
  auto* p = static_cast<CopyProgress*>(data);
  // The first call comes once the target is open: from then on a failure
  // leaves a half-written file behind.
  p->targetOpened = true;
  const uint64_t done = static_cast<uint64_t>(transferred.QuadPart);
  // Only finished chunks that moved forward are reported, and none at all when the callback is
  // empty; every other call just lets the copy go on.
  if (reason != CALLBACK_CHUNK_FINISHED || done <= p->done || !*p->onSlice)
    return PROGRESS_CONTINUE;
  p->done = done;
  // An exception must not cross the system's frames: it is thrown again
  // once the copy has stopped.
  try {
    (*p->onSlice)(done, static_cast<uint64_t>(total.QuadPart));
  } catch (...) {
    p->error = std::current_exception();
    // Cancelling makes CopyFileExW fail, and CopyFileTo then rethrows the stored exception.
    return PROGRESS_CANCEL;
  }
  return PROGRESS_CONTINUE;
}

}  // namespace

Status Win32Platform::GetFileInfo(const std::string& path, FileInfo* info) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = paths_.Parse(path, &w);
  if (s.ok()) s = paths_.Look(w, &d);
  if (s.ok()) *info = InfoOf(d);
  return s;
}

bool Win32Platform::IsFolder(const std::string& path) {
  WinPath w;
  if (!paths_.Parse(path, &w).ok()) return false;
  const QuietErrors quiet;
  const DWORD a = GetFileAttributesW(Native(w).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Platform::IsFile(const std::string& path) {
  WinPath w;
  // A trailing separator asks for a folder, so "x\" is never a file, even when x is one.
  if (!paths_.Parse(path, &w).ok() || w.trailingSeparator) return false;
  const QuietErrors quiet;
  const DWORD a = GetFileAttributesW(Native(w).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Status Win32Platform::SetAttributes(const std::string& path, uint32_t attributes) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = paths_.Parse(path, &w);
  if (s.ok()) s = paths_.Look(w, &d);
  if (!s.ok()) return s;
  // Bits outside kMarks are dropped.
  DWORD bits = attributes & kMarks;
  // Read-only means nothing for a folder, as on Linux.
  if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) bits &= ~DWORD(FILE_ATTRIBUTE_READONLY);
  // FILE_ATTRIBUTE_NORMAL stands for no marks at all; e.g. read-only asked for a folder clears to
  // 0 and is sent as NORMAL.
  if (!SetFileAttributesW(Native(w).c_str(), bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits))
    return LastError();
  return Status::Ok();
}

Status Win32Platform::ListDirectory(const std::string& folder, const std::string& mask,
                                    std::vector<DirEntry>* entries) {
  // Cleared first, so every failure leaves the listing empty.
  entries->clear();
  WinPath w;
  Status s = ExistingFolder(folder, &w);
  // Within a folder that is not there, the path is what is not found.
  if (s.code() == kErrorFileNotFound) return Status::Error(kErrorPathNotFound);
  if (!s.ok()) return s;
  std::wstring pattern = Native(w);
  // A drive root such as "C:\" already ends in a separator; other folders get one before the mask.
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += mask.empty() ? L"*" : Widen(mask);
  const QuietErrors quiet;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // A mask that matches nothing is an empty listing.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? Status::Ok() : Status::Error(e);
  }
  do {
    DirEntry e;
    e.name = Narrow(found.cFileName);
    // A drive root has no "." or "..".
    if (w.parts.empty() && (e.name == "." || e.name == "..")) continue;
    e.attributes = Attributes(found.dwFileAttributes);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      e.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    e.modified = EpochFromTicks(Ticks(found.ftLastWriteTime));
    entries->push_back(std::move(e));
  } while (FindNextFileW(find, &found));
  // Read before FindClose, which could change the last error.
  const DWORD e = GetLastError();
  FindClose(find);
  return e == ERROR_NO_MORE_FILES ? Status::Ok() : Status::Error(e);
}

Status Win32Platform::MakeFolder(const std::string& path) {
  WinPath w;
  Status s = paths_.Parse(path, &w);
  if (!s.ok()) return s;
  if (!CreateDirectoryW(Native(w).c_str(), nullptr)) return paths_.Failure(GetLastError(), w);
  return Status::Ok();
}

Status Win32Platform::RemoveFolder(const std::string& path) {
  WinPath w;
  Status s = ExistingFolder(path, &w);
  if (!s.ok()) return s;
  // Windows refuses to remove the current folder; Wine would not.
  if (text_.Fold(w.Canonical()) == text_.Fold(paths_.folders().current()))
    return Status::Error(kErrorSharingViolation);
  if (!RemoveDirectoryW(Native(w).c_str())) return LastError();
  return Status::Ok();
}

Status Win32Platform::RemoveFile(const std::string& path) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = paths_.Parse(path, &w);
  if (s.ok()) s = paths_.Look(w, &d);
  if (!s.ok()) return s;
  // Folders and read-only files are refused before DeleteFileW is tried.
  if (d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
    return Status::Error(kErrorAccessDenied);
  if (!DeleteFileW(Native(w).c_str())) return LastError();
  return Status::Ok();
}

Status Win32Platform::RenameFile(const std::string& from, const std::string& to, bool replace) {
  WinPath a, b;
  Status s = paths_.Parse(from, &a);
  if (s.ok()) s = paths_.Parse(to, &b);
  if (!s.ok()) return s;
  const std::wstring target = Native(b);
  // Windows refuses to replace a read-only file; Wine replaces it.
  const DWORD existing = replace ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0 &&
      text_.Fold(a.Canonical()) != text_.Fold(b.Canonical()))
    return Status::Error(kErrorAccessDenied);
  // COPY_ALLOWED lets a move across volumes go on by copying and deleting.
  const DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(Native(a).c_str(), target.c_str(), flags)) {
    const DWORD e = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA d;
    // A missing source is reported against the source; otherwise the error belongs to the target,
    // with ERROR_FILE_EXISTS turned into kErrorAlreadyExists.
    if (!GetFileAttributesExW(Native(a).c_str(), GetFileExInfoStandard, &d))
      return paths_.Failure(GetLastError(), a);
    return e == ERROR_FILE_EXISTS ? Status::Error(kErrorAlreadyExists) : paths_.Failure(e, b);
  }
  // Wine keeps the old spelling when only the case changes: the new one
  // goes on through a passing name.
  const std::string before = a.Canonical(), after = b.Canonical();
  // Only case-only renames below a root go on, e.g. "a.txt" to "A.txt"; identical names and
  // different names stop here.
  if (before == after || b.parts.empty() || text_.Fold(before) != text_.Fold(after))
    return Status::Ok();
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(target.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return Status::Ok();
  FindClose(find);
  // The spelling on disk already matches, so nothing more is needed.
  if (Widen(b.parts.back()) == found.cFileName) return Status::Ok();
  // E.g. "A.txt" goes to "A.txt.~ren" and back, which makes the new spelling stick.
  const std::wstring passing = target + L".~ren";
  if (!MoveFileExW(target.c_str(), passing.c_str(), 0) ||
      !MoveFileExW(passing.c_str(), target.c_str(), 0))
    return LastError();
  return Status::Ok();
}

Status Win32Platform::CopyFileTo(const std::string& source, const std::string& target,
                                 bool failIfExists,
                                 const std::function<void(uint64_t, uint64_t)>& onSlice,
                                 FileInfo* sourceInfo) {
  WinPath a, b;
  WIN32_FILE_ATTRIBUTE_DATA from, to;
  Status s = paths_.Parse(source, &a);
  if (s.ok()) s = paths_.Parse(target, &b);
  if (s.ok()) s = paths_.Look(a, &from);
  if (!s.ok()) return s;
  // A folder cannot be copied as a file.
  if (from.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Status::Error(kErrorAccessDenied);
  const std::wstring native = Native(b);
  const QuietErrors quiet;
  if (GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &to)) {
    if (failIfExists) return Status::Error(kErrorFileExists);
    if (to.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
      return Status::Error(kErrorAccessDenied);
    // Copying a file over itself would truncate it first.
    if (SameFile(source, target)) return Status::Error(kErrorSharingViolation);
    // Windows refuses to write over a hidden or system file; Linux does not.
    if (to.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
  } else if (const DWORD e = GetLastError(); e != ERROR_FILE_NOT_FOUND) {
    return paths_.Failure(e, b);
  }
  if (wine_) {
    s = CopyBySlices(Native(a), native, failIfExists, from.dwFileAttributes, onSlice);
    // Errors from the slices are reported against the target path.
    if (!s.ok()) return paths_.Failure(s.code(), b);
    if (sourceInfo != nullptr) *sourceInfo = InfoOf(from);
    return s;
  }
  // Fields in order: the callback, nothing reported yet, target not opened, no exception.
  CopyProgress progress{&onSlice, 0, false, nullptr};
  if (!CopyFileExW(Native(a).c_str(), native.c_str(), OnCopyProgress, &progress, nullptr,
                   failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0)) {
    const DWORD e = GetLastError();
    // A half-written copy is worse than none; the copy may have made it
    // read-only already.
    if (progress.targetOpened) {
      // Clearing the marks first keeps a read-only mark from stopping DeleteFileW.
      SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(native.c_str());
    }
    if (progress.error) std::rethrow_exception(progress.error);
    // A disk-full error from the system becomes kErrorDiskFull; any other code is passed through.
    return paths_.Failure(e == ERROR_HANDLE_DISK_FULL ? DWORD(kErrorDiskFull) : e, b);
  }
  // NTFS marks every copy for archiving: the source's marks, and no more.
  if ((from.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) == 0) {
    // E.g. a read-only source without the archive bit leaves a copy that is read-only only; a
    // source with no marks gets NORMAL.
    const DWORD marks = from.dwFileAttributes & kMarks;
    SetFileAttributesW(native.c_str(), marks != 0 ? marks : FILE_ATTRIBUTE_NORMAL);
  }
  if (sourceInfo != nullptr) *sourceInfo = InfoOf(from);
  return Status::Ok();
}

Status Win32Platform::CopyBySlices(const std::wstring& from, const std::wstring& to,
                                   bool failIfExists, DWORD attributes,
                                   const std::function<void(uint64_t, uint64_t)>& onSlice) {
  // Reads are at most 1 MiB, and progress goes out about every 4 MiB.
  constexpr DWORD kBuffer = 1u << 20;
  constexpr uint64_t kSlice = 4u << 20;
  Handle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.ok()) return LastError();
  LARGE_INTEGER size;
  FILETIME written;
  // The source's write time is kept to put on the copy at the end.
  if (!GetFileSizeEx(in.get(), &size) || !GetFileTime(in.get(), nullptr, nullptr, &written))
    return LastError();
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  Status s;
  {
    // No sharing while the copy is written; CREATE_NEW fails when failIfExists and the target
    // exists.
    Handle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr,
                           failIfExists ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
    if (!out.ok()) return LastError();
    // No larger than the file: most of a CD's files are small.
    std::vector<char> buffer(static_cast<size_t>(std::clamp<uint64_t>(total, 1, kBuffer)));
    uint64_t done = 0, reported = 0;
    std::exception_ptr error;
    // An empty file never enters the loop, so it is never reported.
    while (s.ok() && done < total) {
      DWORD got = 0, put = 0;
      if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        s = LastError();
      } else if (got == 0) {
        break;  // the source shrank meanwhile
      } else if (!WriteFile(out.get(), buffer.data(), got, &put, nullptr)) {
        const DWORD e = GetLastError();
        s = Status::Error(e == ERROR_HANDLE_DISK_FULL ? DWORD(kErrorDiskFull) : e);
      } else if (put != got) {
        s = Status::Error(kErrorDiskFull);
      } else if ((done += got) - reported >= kSlice || done == total) {
        reported = done;
        try {
          if (onSlice) onSlice(done, total);
        } catch (...) {
          error = std::current_exception();
          // The abort code stops the loop; the exception itself is rethrown once the target is
          // gone.
          s = Status::Error(ERROR_REQUEST_ABORTED);
        }
      }
    }
    // The time is set after the last write, since writing would move it again.
    if (s.ok() && !SetFileTime(out.get(), nullptr, nullptr, &written)) s = LastError();
    if (!s.ok() || error) {
      // A half-written copy is worse than none.
      CloseHandle(out.release());
      DeleteFileW(to.c_str());
      if (error) std::rethrow_exception(error);
      return s;
    }
  }
  // Marks go on only after the block has closed the target, e.g. read-only set while writing could
  // be refused on later opens.
  if (!SetFileAttributesW(to.c_str(),
                          (attributes & kMarks) ? attributes & kMarks : FILE_ATTRIBUTE_NORMAL))
    return LastError();
  return s;
}

Status Win32Platform::CreateFreshFile(const std::string& folder, const std::string& prefix,
                                      std::string* name, std::unique_ptr<WritableFile>* file) {
  WinPath w;
  Status s = ExistingFolder(folder, &w);
  // Within a folder that is not there, the path is what is not found.
  if (s.code() == kErrorFileNotFound) return Status::Error(kErrorPathNotFound);
  if (!s.ok()) return s;
  // Names already taken are skipped; any other error ends the search at once.
  for (int tries = 0; tries < kFreshNameTries; ++tries) {
    WinPath candidate = w;
    candidate.parts.push_back(NextFreshName(prefix));
    HANDLE h =
        CreateFileW(Native(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      return Status::Error(e);
    }
    *name = candidate.Canonical();
    // With no file wanted, the handle is closed and the empty file stays on disk under its name.
    if (file != nullptr)
      *file = NewWritableFile(h);
    else
      CloseHandle(h);
    return Status::Ok();
  }
  // Every try met an existing name.
  return Status::Error(kErrorFileExists);
}

std::string Win32Platform::TempFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  // A result above MAX_PATH means the buffer was too small; then and on failure the fallback is
  // "C:\".
  if (n == 0 || n > MAX_PATH) return "C:\\";
  std::string folder = Narrow(std::wstring_view(buf, n));
  // The result always ends in a backslash.
  return folder.back() == '\\' ? folder : folder + "\\";
}

Status Win32Platform::SetModifiedTime(const std::string& path, int64_t secondsSinceEpoch) {
  WinPath w;
  Status s = paths_.Parse(path, &w);
  if (!s.ok()) return s;
  // Backup semantics open folders too.
  Handle h(CreateFileW(Native(w).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return paths_.Failure(GetLastError(), w);
  const uint64_t ticks = TicksFromEpoch(secondsSinceEpoch);
  // The 64-bit tick count is split into FILETIME's low and high halves.
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return SetFileTime(h.get(), nullptr, nullptr, &ft) ? Status::Ok() : LastError();
}

Status Win32Platform::SetPermissions(const std::string& path, uint32_t) {
  WinPath w;
  WIN32_FILE_ATTRIBUTE_DATA d;
  Status s = paths_.Parse(path, &w);
  // Permissions are not applied; the call only checks that the path parses and exists.
  return s.ok() ? paths_.Look(w, &d) : s;
}

bool Win32Platform::SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    WinPath w;
    if (!paths_.Parse(*paths[i], &w).ok()) return false;
    // Access 0 is enough to read the file's identity, and backup semantics let folders be compared
    // too.
    Handle h(CreateFileW(Native(w).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.ok() || !GetFileInformationByHandle(h.get(), &info[i])) return false;
  }
  // Same volume serial and same file index mean one file, whatever the two paths look like.
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

Status Win32Platform::OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file) {
  WinPath w;
  Status s = paths_.Parse(path, &w);
  if (!s.ok()) return s;
  // Shared for deletion too: a file being read can still be replaced, as
  // on Linux.
  HANDLE h = CreateFileW(Native(w).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA d;
    const Status looked = paths_.Look(w, &d);
    // When the path itself cannot be looked at, that status (e.g. not found) wins over the open's
    // error.
    return looked.ok() ? paths_.Failure(e, w) : looked;
  }
  *file = NewReadableFile(h);
  return Status::Ok();
}

Status Win32Platform::OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) {
  WinPath w;
  Status s = paths_.Parse(path, &w);
  if (!s.ok()) return s;
  // Opened, then emptied: CREATE_ALWAYS would refuse a hidden file.
  HANDLE h = CreateFileW(Native(w).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return paths_.Failure(GetLastError(), w);
  // SetEndOfFile at the start of the file empties it.
  if (!SetEndOfFile(h)) {
    s = LastError();
    CloseHandle(h);
    return s;
  }
  *file = NewWritableFile(h);
  return Status::Ok();
}

Status Win32Platform::OpenReplacement(const std::string& path,
                                      std::unique_ptr<WritableFile>* file) {
  WinPath w;
  Status s = paths_.Parse(path, &w);
  if (!s.ok()) return s;
  // A drive root cannot be replaced.
  if (w.parts.empty()) return Status::Error(kErrorAccessDenied);
  WIN32_FILE_ATTRIBUTE_DATA d;
  s = paths_.Look(w, &d);
  if (s.code() == kErrorFileNotFound) {
    // Nothing to replace: written under its own name, gone again unless closed.
    HANDLE h = CreateFileW(Native(w).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *file = NewReplacementFile(NewWritableFile(h), Native(w), L"");
      return Status::Ok();
    }
    // Anything but a file made meanwhile is a failure; in that case the file is looked at again
    // and replaced like any existing one.
    if (GetLastError() != ERROR_FILE_EXISTS) return paths_.Failure(GetLastError(), w);
    s = paths_.Look(w, &d);
  }
  if (!s.ok()) return s;
  // Folders and read-only files are not replaced.
  if (d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
    return Status::Error(kErrorAccessDenied);
  // Put in place under the spelling already on disk, as Linux does.
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(Native(w).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    w.parts.back() = Narrow(found.cFileName);
  }
  WinPath folder = w;
  folder.parts.pop_back();
  std::string written;
  std::unique_ptr<WritableFile> inner;
  // The fresh file goes in the same folder, named from the target's name as prefix.
  s = CreateFreshFile(folder.Canonical(), w.parts.back(), &written, &inner);
  if (!s.ok()) return s;
  WinPath temp;
  (void)paths_.Parse(written, &temp);
  *file = NewReplacementFile(std::move(inner), Native(temp), Native(w));
  return Status::Ok();
}

}  // namespace morv::win32
