// The records that pass between TArchive and the extraction library
// "XTRDLL.DLL". In a 32-bit build they have the library's published layout
// (checked below); in a 64-bit build the same fields stand in the same
// order, pointers pointer-wide.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct UnzipCallbackInfo;
typedef int32_t (*UnzipCallbackFn)(UnzipCallbackInfo* info);

// One requested entry name or pattern.
struct UnzipFileSpec {
  const char* spec;  // zero-terminated
  uint8_t zero[68];
};

// Request handed to XtrDllExec. -1 stands for true in the switches.
struct UnzipRequest {
  uintptr_t ownerWindow;     // 0: owner of the library's own windows, 0 when unattended
  void* caller;              // 4: echoed in every callback
  int32_t version;           // 8: as GetXtrDllVersion reported it
  UnzipCallbackFn callback;  // 12
  int32_t trace;             // 16
  int32_t reserved20;        // 20
  const char* password;      // 24: zero-terminated, "" when none
  int32_t testOnly;          // 28
  int32_t fixed32;           // 32: 0
  int32_t fixed36;           // 36: 0
  int32_t fixed40;           // 40: -1
  int32_t verbose;           // 44
  int32_t update;            // 48
  int32_t freshen;           // 52
  int32_t dirNames;          // 56: recreate stored folders
  int32_t overwrite;         // 60: replace existing files
  int32_t specCount;         // 64: 0 means every entry
  const char* archive;       // 68: zero-terminated path
  UnzipFileSpec* specs;      // 72
  int32_t reserved76;        // 76
  int32_t outputToMemory;    // 80
  void* outputAddress;       // 84
  uint32_t outputSize;       // 88
  int32_t inputFromMemory;   // 92
  void* inputAddress;        // 96
  uint32_t inputSize;        // 100
  int32_t passwordReqCount;  // 104
  const char* baseDir;       // 108: null when empty
  uint8_t zero[32];          // 112
  int32_t check;             // 144: kUnzipRequestCheck
};

// Record the library passes to the callback; the text field is also the
// answer area.
struct UnzipCallbackInfo {
  uint32_t structSize;   // 0
  void* caller;          // 4: UnzipRequest::caller
  uint32_t reserved8;    // 8
  int32_t isCompressor;  // 12
  int32_t action;        // 16: UnzipAction
  int32_t code;          // 20: error code or in/out status
  intptr_t value;        // 24: size, count, in/out value or address (action 13)
  char text[512];        // 28: zero-terminated
};

typedef int32_t (*XtrDllExecFn)(UnzipRequest* request);
typedef int32_t (*GetXtrDllVersionFn)();

}  // extern "C"

namespace morv {

constexpr int32_t kUnzipRequestCheck = 7;

enum UnzipAction : int32_t {
  kActionNone = 0,
  kActionStartFile = 1,
  kActionProgress = 2,
  kActionEndOfWork = 3,
  kActionMessage = 4,
  kActionTotalFiles = 5,
  kActionTotalSize = 6,
  kActionNewName = 7,
  kActionPassword = 8,
  kActionCrcError = 9,
  kActionOverwrite = 10,
  kActionSkipped = 11,
  kActionComment = 12,
  kActionMemorySize = 13,
};

// Callback answers.
constexpr int32_t kCallbackContinue = 0;
constexpr int32_t kCallbackStop = -1;

}  // namespace morv

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(UnzipRequest) == 148);
static_assert(offsetof(UnzipRequest, archive) == 68);
static_assert(offsetof(UnzipRequest, baseDir) == 108);
static_assert(offsetof(UnzipRequest, check) == 144);
static_assert(sizeof(UnzipFileSpec) == 72);
static_assert(offsetof(UnzipCallbackInfo, caller) == 4);
static_assert(offsetof(UnzipCallbackInfo, action) == 16);
static_assert(offsetof(UnzipCallbackInfo, value) == 24);
static_assert(offsetof(UnzipCallbackInfo, text) == 28);
#endif
