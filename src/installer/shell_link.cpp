/*
 * Writes and reads Windows shell link (.LNK) bytes. BuildShellLink lays down the fixed 0x4C-byte
 * header, then a link-info block whose own header is reserved first and patched with offsets once
 * the volume ID and the ANSI and UTF-16 copies of the target are placed. It ends with the counted
 * description and working-folder strings and a terminal block. ReadShellLink walks the same layout
 * through LinkReader, whose reads fail for good at the first out-of-range offset. ForEachCodePoint
 * feeds both text converters, so malformed UTF-8 still yields one character per bad byte.
 */
#include "installer/shell_link.h"

#include <array>

namespace morv {

namespace {

constexpr uint32_t kHasIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kLinkInfoHeaderSize = 0x24;  // with the Unicode path offsets
constexpr uint32_t kVolumeIdHeaderSize = 0x10;

// Shell link class identifier 00021401-0000-0000-C000-000000000046.
constexpr std::array<uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Code points of bytes 0x80 to 0x9F in Windows-1252; 0 where the page has none.
constexpr std::array<uint16_t, 32> kHigh1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Little-endian, low byte first: Put16(out, 0x4C) appends 4C 00, and Put32 writes the low half and
// then the high half.
void Put16(std::string& out, uint32_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Set32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Decodes UTF-8; a byte that starts no valid sequence stands for itself as
// Windows-1252 would read it, so no input is ever dropped.
template <typename F>
void ForEachCodePoint(const std::string& s, F f) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
    // 3, 11110xxx gives 4, and anything else gives 0. For C3 A9 the length is 2, and cp becomes
    // (0x03 << 6) | 0x29 = 0xE9.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c >> 6) == 2;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, values past U+10FFFF, surrogates and truncated or broken sequences all fall
    // back: only the lead byte is emitted and i moves by one. A lone 0xE9 thus becomes U+00E9, and
    // the next byte is decoded afresh.
    if (!ok || (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      f(b >= 0x80 && b < 0xA0 && kHigh1252[b - 0x80] != 0 ? kHigh1252[b - 0x80] : uint32_t(b));
      ++i;
      continue;
    }
    f(cp);
    i += len;
  }
}

uint64_t FileTime(int64_t unixSeconds) {
  // Zero keeps meaning unknown; otherwise Unix seconds are shifted to the FILETIME epoch and
  // scaled to 100-nanosecond units, 10,000,000 per second.
  if (unixSeconds == 0) return 0;
  return uint64_t(unixSeconds + 11644473600LL) * 10000000ULL;
}

void PutUnicodeString(std::string& out, const std::string& utf8) {
  const std::string u16 = ToUtf16Le(utf8);
  Put16(out, uint32_t(u16.size() / 2));
  out += u16;
}

void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Bounds-checked reads of a link file; any read past the end fails the
// reader for good.
class LinkReader {
 public:
  explicit LinkReader(const std::string& b) : b_(b) {}
  bool ok() const { return ok_; }
  bool Has(size_t at, size_t n) {
    // at <= size is checked before size - at so the subtraction cannot wrap; once false, ok_ never
    // becomes true again.
    ok_ = ok_ && at <= b_.size() && n <= b_.size() - at;
    return ok_;
  }
  uint32_t U16(size_t at) {
    if (!Has(at, 2)) return 0;
    return uint32_t(static_cast<unsigned char>(b_[at]) | static_cast<unsigned char>(b_[at + 1])
                                                             << 8);
  }
  uint32_t U32(size_t at) { return U16(at) | U16(at + 2) << 16; }
  // Windows-1252 text of n bytes, or up to a zero byte when n is npos.
  std::string Ansi(size_t at, size_t n = std::string::npos) {
    std::string out;
    // Stops at the buffer's end, which also fails the reader; with n left as npos, text that runs
    // off the end without a zero byte therefore fails too.
    for (size_t i = 0; i < n && Has(at + i, 1); ++i) {
      const auto c = static_cast<unsigned char>(b_[at + i]);
      if (n == std::string::npos && c == 0) break;
      PutUtf8(out, c >= 0x80 && c < 0xA0 && kHigh1252[c - 0x80] != 0 ? kHigh1252[c - 0x80] : c);
    }
    return out;
  }
  // UTF-16LE text of n units, or up to a zero unit when n is npos.
  std::string Wide(size_t at, size_t n = std::string::npos) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      uint32_t u = U16(at + 2 * i);
      if (!ok_ || (n == std::string::npos && u == 0)) break;
      // A high surrogate is joined with the next unit only when that unit is a low surrogate and
      // still within n; otherwise it is written on its own.
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
        const uint32_t low = U16(at + 2 * i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      PutUtf8(out, u);
    }
    return out;
  }

 private:
  const std::string& b_;
  bool ok_ = true;
};

}  // namespace

std::string ToWindows1252(const std::string& utf8) {
  std::string out;
  ForEachCodePoint(utf8, [&](uint32_t cp) {
    // ASCII and U+00A0 to U+00FF keep their byte value, e.g. U+00E9 becomes 0xE9; code points
    // U+0080 to U+009F match no table entry and end as '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(char(cp));
      return;
    }
    // Any other code point is looked up in kHigh1252 and written as byte 0x80 plus its index.
    for (size_t i = 0; i < kHigh1252.size(); ++i)
      if (kHigh1252[i] == cp && cp != 0) {
        out.push_back(char(0x80 + i));
        return;
      }
    out.push_back('?');
  });
  return out;
}

std::string ToUtf16Le(const std::string& utf8) {
  std::string out;
  ForEachCodePoint(utf8, [&](uint32_t cp) {
    // Above U+FFFF a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, giving units
    // 0xD83D and 0xDE00, that is bytes 3D D8 00 DE.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      Put16(out, 0xD800 + (cp >> 10));
      Put16(out, 0xDC00 + (cp & 0x3FF));
    } else {
      Put16(out, cp);
    }
  });
  return out;
}

std::string BuildShellLink(const ShellLink& link) {
  // Link info and Unicode strings are always present; with no ID list, the link-info block starts
  // right after the header at 0x4C.
  uint32_t flags = kHasLinkInfo | kIsUnicode;
  if (!link.description.empty()) flags |= kHasName;
  if (!link.workingDir.empty()) flags |= kHasWorkingDir;

  std::string out;
  Put32(out, 0x4C);
  out.append(reinterpret_cast<const char*>(kLinkClsid.data()), kLinkClsid.size());
  Put32(out, flags);
  Put32(out, link.fileAttributes);
  const uint64_t time = FileTime(link.writeTime);
  for (int i = 0; i < 3; ++i) {  // creation, access and write time
    Put32(out, uint32_t(time));
    Put32(out, uint32_t(time >> 32));
  }
  Put32(out, link.fileSize);
  Put32(out, 0);  // icon index
  Put32(out, link.showCommand);
  Put16(out, 0);  // hot key
  // One 16-bit and two 32-bit zero fields close the header, which now measures 76 (0x4C) bytes.
  Put16(out, 0);
  Put32(out, 0);
  Put32(out, 0);

  // Link information: the volume and the target's local path, in the ANSI
  // page and in Unicode (the ANSI copy cannot hold every name).
  const size_t info = out.size();
  // Reserved now and filled by the Set32 calls below, since every offset in it depends on what is
  // appended afterwards.
  out.append(kLinkInfoHeaderSize, '\0');
  const size_t volume = out.size();
  Put32(out, 0);
  Put32(out, link.driveType);
  Put32(out, link.driveSerial);
  // The label's offset inside the volume ID equals the ID's 16-byte header, so the label starts
  // right after these four fields.
  Put32(out, kVolumeIdHeaderSize);
  out += ToWindows1252(link.volumeLabel);
  out.push_back('\0');
  Set32(out, volume, uint32_t(out.size() - volume));
  const size_t basePath = out.size();
  out += ToWindows1252(link.target);
  out.push_back('\0');
  const size_t suffix = out.size();
  out.push_back('\0');
  const size_t basePathUnicode = out.size();
  out += ToUtf16Le(link.target);
  Put16(out, 0);
  const size_t suffixUnicode = out.size();
  Put16(out, 0);
  // Total link-info size, which ReadShellLink adds to its position to reach the strings that
  // follow.
  Set32(out, info, uint32_t(out.size() - info));
  Set32(out, info + 4, kLinkInfoHeaderSize);
  Set32(out, info + 8, kVolumeIdAndLocalBasePath);
  Set32(out, info + 12, uint32_t(volume - info));
  Set32(out, info + 16, uint32_t(basePath - info));
  Set32(out, info + 20, 0);  // no network location
  Set32(out, info + 24, uint32_t(suffix - info));
  Set32(out, info + 28, uint32_t(basePathUnicode - info));
  Set32(out, info + 32, uint32_t(suffixUnicode - info));

  if (flags & kHasName) PutUnicodeString(out, link.description);
  if (flags & kHasWorkingDir) PutUnicodeString(out, link.workingDir);
  Put32(out, 0);  // terminal block
  return out;
}

bool ReadShellLink(const std::string& bytes, ShellLink* link) {
  LinkReader r(bytes);
  if (!r.Has(0, 0x4C) || r.U32(0) != 0x4C ||
      bytes.compare(4, kLinkClsid.size(), reinterpret_cast<const char*>(kLinkClsid.data()),
                    kLinkClsid.size()) != 0)
    return false;
  // link starts from its defaults, so fields absent from the file keep them, e.g. driveType 3 when
  // there is no link info.
  const uint32_t flags = r.U32(20);
  *link = ShellLink{};
  link->fileAttributes = r.U32(24);
  link->fileSize = r.U32(52);
  link->showCommand = r.U32(60);
  size_t at = 0x4C;
  if (flags & kHasIdList) at += 2 + r.U16(at);
  if (flags & kHasLinkInfo) {
    const size_t info = at;
    const uint32_t headerSize = r.U32(info + 4);
    if ((r.U32(info + 8) & kVolumeIdAndLocalBasePath) != 0) {
      const size_t volume = info + r.U32(info + 12);
      link->driveType = r.U32(volume + 4);
      link->driveSerial = r.U32(volume + 8);
      link->volumeLabel = r.Ansi(volume + r.U32(volume + 12));
      // The Unicode copies where the writer gave them, else the ANSI ones.
      if (headerSize >= kLinkInfoHeaderSize)
        link->target = r.Wide(info + r.U32(info + 28)) + r.Wide(info + r.U32(info + 32));
      else
        link->target = r.Ansi(info + r.U32(info + 16)) + r.Ansi(info + r.U32(info + 24));
    }
    at += r.U32(info);
  }
  // The strings follow in a fixed order, each with its length in characters.
  for (uint32_t field :
       {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation}) {
    if ((flags & field) == 0) continue;
    // n counts characters, UTF-16 units when kIsUnicode is set and bytes otherwise, so at moves by
    // 2 + 2n or by 2 + n.
    const uint32_t n = r.U16(at);
    std::string text;
    if (flags & kIsUnicode) {
      text = r.Wide(at + 2, n);
      at += 2 + 2 * size_t(n);
    } else {
      text = r.Ansi(at + 2, n);
      at += 2 + n;
    }
    // Some writers count the terminating zero in the length.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    if (field == kHasName) link->description = text;
    if (field == kHasWorkingDir) link->workingDir = text;
  }
  // Any earlier failed read leaves ok_ false, so this fails too; a bad header fails sooner.
  return r.Has(at, 4);  // at least the terminal block
}

}  // namespace morv
