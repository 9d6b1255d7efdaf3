// The component's numbered messages. Its message table is empty in this
// build, so most identifiers resolve to a fallback text carrying the number.
#pragma once

#include <string>

namespace morv {

// The component's message identifiers.
enum MessageId : int {
  kMsgArchiveMissing = 10102,  // no archive file when a request starts
  kMsgOutOfMemory = 10103,     // during the directory read
  kMsgPasswordsDiffer = 10104,
  kMsgConfirmedPasswordUnattended = 10150,
  kMsgPasswordUnattended = 10151,
  // Table texts of the password prompt.
  kMsgOkCaption = 10152,
  kMsgCancelCaption = 10153,
  kMsgPasswordCaption = 10154,
  kMsgPasswordPrompt = 10155,
  kMsgPasswordAgainPrompt = 10156,
  kMsgNoToAllCaption = 10157,
  // The directory read.
  kMsgDirectoryUnreadable = 10201,  // not reached, or an extra field cut short
  kMsgReadFailed = 10202,           // any other failure (its text appended)
  kMsgDirectoryMoved = 10203,       // stored offset differs from the computed one
  kMsgDataAfterEnd = 10204,         // other than zero padding
  // The extraction request.
  kMsgRequestFailed = 10501,  // building it, or inside XtrDllExec
  kMsgNoPasswordUnattended = 10502,
  kMsgOldZipDll = 10605,
  // The library's load, version check and unload.
  kMsgLibraryLoaded = 10701,  // trace
  kMsgNoExecEntry = 10702,
  kMsgNoVersionEntry = 10703,
  kMsgLibraryNotLoaded = 10704,
  kMsgOldLibrary = 10705,
  kMsgSfxUnsupported = 10804,
  // Drives, volumes and the end record.
  kMsgCannotOpen = 11001,
  kMsgBadDriveRoot = 11003,
  kMsgDriveUnusable = 11004,
  kMsgVolumeCancelled = 11007,  // not shown
  kMsgEndSearchSeek = 11008,
  kMsgJoinedNotCreated = 11009,
  kMsgEndSearchRead = 11011,
  // Records cut short or wrong, in the directory or while joining a set.
  kMsgLocalHeaderShort = 11012,
  kMsgCentralHeaderShort = 11013,
  kMsgLocalSignature = 11014,
  kMsgCentralSignature = 11015,
  kMsgLocalNameShort = 11016,
  kMsgCentralNameShort = 11017,
  kMsgLocalExtraShort = 11018,
  kMsgCentralExtraShort = 11019,
  kMsgDescriptorShort = 11020,
  kMsgDataShort = 11021,
  kMsgCommentShort = 11022,
  kMsgArchiveCommentShort = 11023,
  kMsgJoinFailed = 11024,  // any other failure while joining (its text appended)
  kMsgVolumeUnattended = 11025,
  kMsgLocalNameUnknown = 11026,
  kMsgJoinedNotNamed = 11027,
  // Writing the joined copy.
  kMsgLocalHeaderNotWritten = 11028,
  kMsgCentralNotWritten = 11029,
  kMsgEndNotWritten = 11030,
  kMsgNoSpanMarker = 11031,
  // Volume prompts.
  kMsgInsertLastDisk = 11033,
  kMsgInsertVolume = 11034,
  kMsgInDrive = 11035,
  // No end record: not a set; the first volume of a set, labelled volume 1;
  // a later volume; the first volume, otherwise labelled.
  kMsgNoEndRecord = 11036,
  kMsgNoEndFirstVolume = 11037,
  kMsgNoEndLaterVolume = 11038,
  kMsgNoEndSpannedSet = 11045,
  kMsgSpanUnsupported = 11048,
};

// The messages of the library's load, version check and unload.
constexpr bool IsLibraryLoadMessage(int id) {
  return id >= kMsgLibraryLoaded && id <= kMsgOldLibrary;
}

inline constexpr char kMissingMessageText[] =
    "Message table missing from the executable\nMessage number: ";

// Text of message id: its table text (none here), a built-in text, or the
// fallback followed by the number.
std::string MessageText(int id);

// The table's own text for id; empty, since the table is.
inline std::string TableText(int) { return ""; }

// The volume prompts (the last disk, volume "%.1d of %.1d", "\r\nin drive:
// %s") fall back to their English defaults.
std::string PromptText(int id);

// Replaces the placeholders "%s" and "%.1d" of a table text in order.
std::string FormatMessageText(const std::string& text, std::initializer_list<std::string> args);

}  // namespace morv
