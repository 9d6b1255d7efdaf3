// TArchive: one ZIP archive, its central directory read into a list of
// entries. Setting ZipFileName reads the directory; the component reports
// its own problems as numbered messages and never fails outward.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/entry_text.h"
#include "archive/unzip_request.h"
#include "archive/zip_format.h"
#include "forms/ui_port.h"

namespace morv {

class BufferedReader;

// One central directory entry. The first sixteen fields are the central file
// header after its signature, as stored (42 bytes, little-endian).
struct ArchiveEntry {
  uint8_t CreatorVersion = 0;  // version made by × 10
  uint8_t CreatorHost = 0;     // host system code
  uint16_t NeededVersion = 0;
  uint16_t GeneralFlags = 0;
  uint16_t Method = 0;
  uint32_t ModTimeDate = 0;  // DOS time low word, DOS date high word
  uint32_t Crc = 0;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;
  uint16_t CommentLength = 0;
  uint16_t FirstVolume = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;
  std::string EntryName;  // converted, "\" separators
  std::string EntryComment;
  bool IsEncrypted = false;
  // ExtraLength bytes plus a zero byte, owned by the component's listed
  // record (a copy from EntryAt does not own it); null when there is none.
  const uint8_t* ExtraBytes = nullptr;
};

// A failure of the directory read: message identifier, its text, and
// whether it is shown in a box.
class EArchive : public std::runtime_error {
 public:
  explicit EArchive(int id, bool display = true);
  int id() const { return id_; }
  bool display() const { return display_; }

 private:
  int id_;
  bool display_;
};

// ExtractOptions bits.
enum ExtractOption : unsigned {
  ExtractDirNames = 1,   // recreate the stored folders
  ExtractOverwrite = 2,  // replace existing files
  ExtractFreshen = 4,
  ExtractUpdate = 8,
  ExtractTest = 16,
};

class TArchive {
 public:
  // The component reads and extracts through sys and reports through ui.
  TArchive(Platform& sys, UiPort& ui);
  ~TArchive();
  TArchive(const TArchive&) = delete;
  TArchive& operator=(const TArchive&) = delete;

  // Stores path (relative to the current folder or absolute) and reads its
  // directory. Failures are reported as messages, never thrown.
  void SetZipFileName(const std::string& path);
  const std::string& ZipFileName() const { return zipFileName_; }

  // The listed entries, whatever the state of ZipFileName.
  const std::vector<ArchiveEntry>& Entries() const { return entries_; }
  // 0 after a failed read, else the size of Entries.
  int EntryCount() const;
  // A copy of entry i, 0 <= i < Entries().size().
  ArchiveEntry EntryAt(size_t i) const { return entries_.at(i); }

  int SkippedFolderEntries() const { return skippedFolderEntries_; }
  const std::string& ArchiveComment() const { return archiveComment_; }
  int64_t LeadingDataSize() const { return leadingDataSize_; }
  bool IsMultiVolume() const { return isMultiVolume_; }
  int LastVolumeNumber() const { return lastVolumeNumber_; }
  int CurrentVolume() const { return currentVolume_; }
  const std::string& DriveRoot() const { return driveRoot_; }
  const std::string& VolumeLabel() const { return volumeLabel_; }
  int LastErrorCode() const { return lastErrorCode_; }
  const std::string& LastMessage() const { return lastMessage_; }

  // Reports message n: table text with extra appended, stored as
  // LastMessage and LastErrorCode, shown unless Unattended, passed to
  // OnMessage.
  void ShowComponentMessage(int n, const std::string& extra = "");

  // --- Extraction (extract_request.cpp) ---------------------------------------
  // Has the extraction library expand the entries named in FileSpecs (every
  // entry when it is empty or begins with "*.*"); FileSpecs is emptied after.
  // Failures are reported as messages, never thrown.
  void ExtractSelected();

  std::vector<std::string> FileSpecs;
  unsigned ExtractOptions = 0;
  std::string ExtractBaseDir;  // empty: the current folder
  std::string TempDir;
  bool Verbose = false;
  bool Trace = false;
  // Set by a handler to stop the running request at the next callback.
  bool CancelRequested = false;

  void SetPassword(const std::string& password);  // kept to 255 bytes
  const std::string& Password() const { return password_; }
  void SetPasswordReqCount(int count);  // above 15 stored as 15
  int PasswordReqCount() const { return passwordReqCount_; }
  void SetLibraryDirectory(const std::string& folder);  // one trailing "\" dropped
  const std::string& LibraryDirectory() const { return libraryDirectory_; }
  // The oldest library version the component accepts, and may be told to.
  static constexpr int kOldestXtrDllVers = 170;
  void SetMinXtrDllVers(int version);  // values below kOldestXtrDllVers are refused
  int MinXtrDllVers() const { return minXtrDllVers_; }
  static std::string VersionInfo() { return "1.70"; }
  int ExtractedCount() const { return extractedCount_; }
  bool ExtractBusy() const { return extractBusy_; }
  int LastFullErrorCode() const { return lastFullErrorCode_; }

  // kind: 0 file started (text, size), 1 piece done (size), 2 end of work,
  // 3 total files, 4 total size.
  std::function<void(TArchive& sender, int kind, const std::string& text, int64_t value)>
      OnProgress;
  std::function<void(TArchive& sender, std::string& name)> OnSetNewName;
  // action: 2 no password for any further entry, 3 cancel the request.
  std::function<void(TArchive& sender, bool isCompressor, bool confirm, std::string& password,
                     int& count, int& action)>
      OnPasswordError;
  std::function<void(TArchive& sender, const std::string& name, uint32_t found, uint32_t expected,
                     bool& extract)>
      OnCRC32Error;
  std::function<void(TArchive& sender, const std::string& name, bool older, bool& overwrite)>
      OnExtractOverwrite;
  std::function<void(TArchive& sender, const std::string& name, int kind, int code)>
      OnExtractSkipped;
  std::function<void(TArchive& sender, const std::string& name, std::string& comment,
                     bool& changed)>
      OnFileComment;

  CodePageMode CodePage = CodePageMode::Auto;
  bool UseDirOnlyEntries = false;
  bool Unattended = false;  // no boxes, no volume prompts

  // sequence counts every central record read, skipped folders included.
  std::function<void(TArchive& sender, int sequence, const ArchiveEntry& entry)> OnNewName;
  std::function<void(TArchive& sender)> OnDirUpdate;
  std::function<void(TArchive& sender, int code, const std::string& text)> OnMessage;

 private:
  // Keeps the extra fields of listed entries in a few large blocks.
  class ExtraStore {
   public:
    const uint8_t* Add(const uint8_t* data, size_t n);
    void Clear() { blocks_.clear(), used_ = capacity_ = 0; }

   private:
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    size_t used_ = 0;
    size_t capacity_ = 0;
  };

  void ReadArchiveDirectory();
  void ReadCentralDirectory();
  void LocateEndRecord();
  bool CheckArchiveDrive();
  void FetchVolume(int n);
  // Asks for volume currentVolume_ (the last disk when negative) until OK
  // is chosen on a usable drive; Cancel fails with kMsgVolumeCancelled.
  void PromptForVolume();
  void Report(int id, const std::string& text, bool display);
  void StartBusy();
  void EndBusy();

  void RunExtraction();
  int32_t LoadUnzipLibrary(bool* loadedHere);
  void LoadLibraryFile();
  void UnloadUnzipLibrary();
  std::string LibraryFile() const;
  static int32_t UnzipCallbackEntry(UnzipCallbackInfo* info);
  int32_t UnzipCallback(UnzipCallbackInfo* info);
  void AnswerPassword(UnzipCallbackInfo* info);

  // Joining a spanned set (join_volumes.cpp): the joined temporary archive,
  // or empty when joining failed (reported).
  std::string JoinVolumes();
  // Copies the set into out; the date of the volume holding the end record.
  std::optional<int64_t> CopyVolumes(WritableFile& out);
  void OpenLastVolume();
  // Reads n bytes, going on to the next volume at the end of one; false
  // when the set ends first.
  bool ReadSpanning(void* out, size_t n);

  Platform& sys_;
  UiPort& ui_;
  std::string zipFileName_;
  std::vector<ArchiveEntry> entries_;
  ExtraStore extras_;
  int skippedFolderEntries_ = 0;
  std::string archiveComment_;
  int64_t leadingDataSize_ = 0;
  bool isMultiVolume_ = false;
  int lastVolumeNumber_ = 0;
  int currentVolume_ = 0;
  std::string driveRoot_;
  std::string volumeLabel_;
  uint64_t diskSize_ = 0;
  uint64_t diskFree_ = 0;
  int lastErrorCode_ = 0;
  std::string lastMessage_;

  std::unique_ptr<BufferedReader> file_;  // open only during a read
  zip::EndRecord end_;
  uint64_t recordPos_ = 0;   // where the end record starts
  uint64_t archiveEnd_ = 0;  // end of the end record and its comment

  std::string password_;
  int passwordReqCount_ = 1;
  std::string libraryDirectory_;
  int minXtrDllVers_ = kOldestXtrDllVers;
  int extractedCount_ = 0;
  bool extractBusy_ = false;
  int lastFullErrorCode_ = 0;
  int64_t totalSize_ = 0;
  ModuleHandle library_ = nullptr;
  XtrDllExecFn xtrDllExec_ = nullptr;
  GetXtrDllVersionFn getXtrDllVersion_ = nullptr;
  UnzipRequest* request_ = nullptr;  // while XtrDllExec runs
  bool callbackFailed_ = false;
  std::vector<uint8_t> memoryOutput_;

  int busyLevel_ = 0;
  Cursor savedCursor_ = Cursor::Default;
};

}  // namespace morv
