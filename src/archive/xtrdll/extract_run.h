// One extraction request of the library: the archive opened, the entries
// picked, then each entry extracted in its steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/unzip_request.h"
#include "archive/xtrdll/entry_stream.h"
#include "archive/xtrdll/zip_index.h"
#include "platform/platform.h"

namespace morv::xtr {

constexpr size_t kOutputBuffer = 256 * 1024;
constexpr size_t kInputBuffer = 256 * 1024;
// The local extra field is most often a little longer than the central one.
constexpr size_t kLocalSlack = 64;
constexpr uint64_t kProgressStep = 1 << 20;

// Windows codes for what has no platform counterpart.
constexpr int32_t kCodeInvalidData = 13;
constexpr int32_t kCodeCrc = 23;
constexpr int32_t kCodeInvalidPassword = 86;

// Reported in the skipped-entry callback as kind + 1.
enum SkipKind : int32_t {
  kSkipExisting = 0,
  kSkipNotNewer = 1,
  kSkipMissing = 2,
  kSkipPassword = 3,
  kSkipBadData = 4,
  kSkipUnsupported = 5,
  kSkipUnsafePath = 6,
  kSkipWriteError = 7,
};

// The two buffers of a run, kept for the next request: allocating and first
// touching them cost more than a small entry's whole extraction.
struct Buffers {
  std::unique_ptr<uint8_t[]> in, out;
};

// The message tail that quotes an error code.
std::string CodeText(uint32_t code);

class ExtractRun {
 public:
  ExtractRun(UnzipRequest& request, Platform& sys) : r_(request), sys_(sys) {}
  ~ExtractRun();
  int32_t Execute();
  int32_t count() const { return count_; }
  void Message(const std::string& text, int32_t code) { Callback(kActionMessage, code, 0, text); }

 private:
  void Callback(int32_t action, int32_t code, intptr_t value, std::string_view text,
                UnzipCallbackInfo* answer = nullptr);
  void Skip(const ZipEntry& e, SkipKind kind, int32_t code) {
    Callback(kActionSkipped, code, kind + 1, e.name);
  }
  void Refuse(const ZipEntry& e, const std::string& text, SkipKind kind, int32_t code) {
    Message(text, code);
    Skip(e, kind, code);
  }
  bool OpenArchive();
  std::vector<uint32_t> Select();
  bool Extract(const ZipEntry& e);
  // A password, in the form that opens an entry's encryption header.
  struct Key {
    std::string password;
    ZipCrypto crypto{""};
  };
  // Where an entry's data lies: bytes [start, filled) of the input buffer,
  // then the archive from dataAt on; packed bytes in all.
  struct Data {
    size_t start = 0, filled = 0;
    uint64_t dataAt = 0, packed = 0;
  };
  // What writing an entry left for its commit.
  struct Output {
    std::unique_ptr<WritableFile> out;
    std::string problem;
    int32_t problemCode = kCodeInvalidData;
    Status written;
    uint32_t crc = 0;
    uint64_t sinceProgress = 0;
  };
  // The steps of Extract; each is false once the entry is skipped or
  // refused, and has told why.
  // Where e lands, below the target; a folder entry is made here.
  bool Admit(const ZipEntry& e, std::string* relative);
  // Whether the file in place may be replaced, as the request's overwrite,
  // freshen and update flags say.
  bool MayReplace(const ZipEntry& e, const std::string& dest, const std::string& relative,
                  int64_t stamp);
  // Reads e's local header and, most often, the whole of its data.
  bool ReadLocalHeader(const ZipEntry& e, Data* data);
  // Opens e's encryption header with the keys that fit, and steps past it.
  bool Decrypt(const ZipEntry& e, Data* data, std::vector<Key>* keys);
  // Writes e's data beside dest (nowhere when testing), checking its size
  // and CRC; the next key gets its turn when one fails on the data.
  bool WriteData(const ZipEntry& e, const std::string& dest, const std::string& relative,
                 const std::vector<Key>& keys, Data data, Output* output);
  // Puts a whole, checked file in place with its stamp and mode, else says
  // why it is not.
  bool Commit(const ZipEntry& e, const std::string& dest, const std::string& relative,
              int64_t stamp, Output* output);
  // The keys that open the header of e, from the passwords known, else from
  // those the callback gives; empty when none does.
  std::vector<Key> Unlock(const ZipEntry& e, const uint8_t header[12], uint8_t check);
  Status MakeFolders(std::string_view relative);

  UnzipRequest& r_;
  Platform& sys_;
  int32_t count_ = 0;
  bool stopped_ = false;
  bool noMorePasswords_ = false;
  std::string goodPassword_;
  // Where entries land, ending with a backslash; empty for the current
  // folder, whose names the platform finds without a look at the drives.
  std::string target_;
  std::string shownTarget_;  // the same as a full path, for messages
  std::unique_ptr<ReadableFile> archive_;
  std::shared_ptr<const ZipIndex> index_;
  Buffers buffers_;
};

}  // namespace morv::xtr
