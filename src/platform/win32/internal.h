// Pieces of the Win32 platform shared by its files; <windows.h> stays in
// the .cpp files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace morv::win32 {

// FILETIME ticks (100 ns since 1601) and seconds since 1970.
int64_t EpochFromTicks(uint64_t ticks);
uint64_t TicksFromEpoch(int64_t seconds);
// As Platform::LocalTimeToEpoch, under the system's time zone rules.
int64_t LocalTimeToEpoch(const CivilTime& local);

// Files over open handles; each takes ownership of its handle.
std::unique_ptr<ReadableFile> NewReadableFile(void* handle);
std::unique_ptr<WritableFile> NewWritableFile(void* handle);
// file, open as written, is renamed over target when closed (no rename
// when target is empty) and deleted when not.
std::unique_ptr<WritableFile> NewReplacementFile(std::unique_ptr<WritableFile> file,
                                                 std::wstring written, std::wstring target);

// Collation, case folding and code pages through the system's national
// language support.
class TextServices {
 public:
  TextServices();
  int Compare(std::string_view a, std::string_view b);
  std::string SortKey(std::string_view name);
  std::string Fold(std::string_view text);
  // 850 or 1252 to UTF-8; any other page is read as 1252.
  std::string Decode(unsigned codePage, std::string_view bytes);

 private:
  std::wstring locale_;
};

}  // namespace morv::win32
