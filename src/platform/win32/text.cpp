/*
 * Wraps the system's national language calls for the program's UTF-8 text: each method widens its
 * input to UTF-16, calls CompareStringEx, LCMapStringEx or MultiByteToWideChar, and narrows the
 * result back. Compare and SortKey share the kCollation flags and the locale the constructor picks
 * once, so a key's byte order and Compare's answer rest on the same rules. Fold lowers through the
 * invariant locale, then widens single characters into full folds from kFolds and the range rules
 * that follow it.
 */
#include "platform/win32/text.h"

#include <algorithm>

#include "platform/win32/system_calls.h"

namespace morv::win32 {

namespace {

// Collation as a French listing sorts: case ignored, accents after their
// base letter, punctuation and blanks as symbols (a blank first).
constexpr DWORD kCollation = NORM_IGNORECASE | SORT_STRINGSORT;

// Full case folds that the system's simple lower case misses, keyed on the
// lower-case form (or the character itself where lower case loses it).
struct Fold {
  char16_t from;
  const char16_t* to;
};
// Kept in ascending order of from, since FullFold searches it with std::lower_bound; an entry
// placed out of order can hide itself or its neighbours from the search.
constexpr Fold kFolds[] = {
    {0x00B5, u"\u03BC"},
    {0x00DF, u"ss"},
    {0x0130, u"i\u0307"},
    {0x0149, u"\u02BCn"},
    {0x017F, u"s"},
    {0x01F0, u"j\u030C"},
    {0x0345, u"\u03B9"},
    {0x0390, u"\u03B9\u0308\u0301"},
    {0x03B0, u"\u03C5\u0308\u0301"},
    {0x03C2, u"\u03C3"},
    {0x03D0, u"\u03B2"},
    {0x03D1, u"\u03B8"},
    {0x03D5, u"\u03C6"},
    {0x03D6, u"\u03C0"},
    {0x03F0, u"\u03BA"},
    {0x03F1, u"\u03C1"},
    {0x03F5, u"\u03B5"},
    {0x0587, u"\u0565\u0582"},
    {0x1C80, u"\u0432"},
    {0x1C81, u"\u0434"},
    {0x1C82, u"\u043E"},
    {0x1C83, u"\u0441"},
    {0x1C84, u"\u0442"},
    {0x1C85, u"\u0442"},
    {0x1C86, u"\u044A"},
    {0x1C87, u"\u0463"},
    {0x1C88, u"\uA64B"},
    {0x1E96, u"h\u0331"},
    {0x1E97, u"t\u0308"},
    {0x1E98, u"w\u030A"},
    {0x1E99, u"y\u030A"},
    {0x1E9A, u"a\u02BE"},
    {0x1E9B, u"\u1E61"},
    {0x1F50, u"\u03C5\u0313"},
    {0x1F52, u"\u03C5\u0313\u0300"},
    {0x1F54, u"\u03C5\u0313\u0301"},
    {0x1F56, u"\u03C5\u0313\u0342"},
    {0x1FB2, u"\u1F70\u03B9"},
    {0x1FB3, u"\u03B1\u03B9"},
    {0x1FB4, u"\u03AC\u03B9"},
    {0x1FB6, u"\u03B1\u0342"},
    {0x1FB7, u"\u03B1\u0342\u03B9"},
    {0x1FBE, u"\u03B9"},
    {0x1FC2, u"\u1F74\u03B9"},
    {0x1FC3, u"\u03B7\u03B9"},
    {0x1FC4, u"\u03AE\u03B9"},
    {0x1FC6, u"\u03B7\u0342"},
    {0x1FC7, u"\u03B7\u0342\u03B9"},
    {0x1FD2, u"\u03B9\u0308\u0300"},
    {0x1FD3, u"\u03B9\u0308\u0301"},
    {0x1FD6, u"\u03B9\u0342"},
    {0x1FD7, u"\u03B9\u0308\u0342"},
    {0x1FE2, u"\u03C5\u0308\u0300"},
    {0x1FE3, u"\u03C5\u0308\u0301"},
    {0x1FE4, u"\u03C1\u0313"},
    {0x1FE6, u"\u03C5\u0342"},
    {0x1FE7, u"\u03C5\u0308\u0342"},
    {0x1FF2, u"\u1F7C\u03B9"},
    {0x1FF3, u"\u03C9\u03B9"},
    {0x1FF4, u"\u03CE\u03B9"},
    {0x1FF6, u"\u03C9\u0342"},
    {0x1FF7, u"\u03C9\u0342\u03B9"},
    {0xFB00, u"ff"},
    {0xFB01, u"fi"},
    {0xFB02, u"fl"},
    {0xFB03, u"ffi"},
    {0xFB04, u"ffl"},
    {0xFB05, u"st"},
    {0xFB06, u"st"},
    {0xFB13, u"\u0574\u0576"},
    {0xFB14, u"\u0574\u0565"},
    {0xFB15, u"\u0574\u056B"},
    {0xFB16, u"\u057E\u0576"},
    {0xFB17, u"\u0574\u056D"},
};

// Returns the entry's zero-terminated replacement, or nullptr when c has none; lower_bound finds
// the first entry not below c, which only counts when its key equals c.
const char16_t* FullFold(wchar_t c) {
  auto it = std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                             [](const Fold& f, wchar_t v) { return f.from < v; });
  return it != std::end(kFolds) && it->from == c ? it->to : nullptr;
}

// Greek letters with a subscript iota fold to the letter and an iota.
wchar_t GreekIotaBase(wchar_t c) {
  // Each range keeps its low digit and moves by subtraction: 0x1F83 becomes 0x1F03, 0x1F95 becomes
  // 0x1F25, 0x1FA7 becomes 0x1F67; the zero returned otherwise is what the caller's if tests as
  // false.
  if (c >= 0x1F80 && c <= 0x1F87) return static_cast<wchar_t>(c - 0x80);
  if (c >= 0x1F90 && c <= 0x1F97) return static_cast<wchar_t>(c - 0x70);
  if (c >= 0x1FA0 && c <= 0x1FA7) return static_cast<wchar_t>(c - 0x40);
  return 0;
}

}  // namespace

// locale_ stays empty when the name is not valid on this system, and Compare and SortKey then use
// the user's default locale.
TextServices::TextServices() {
  // The program speaks French whatever the user's own locale.
  if (IsValidLocaleName(L"fr-FR")) locale_ = L"fr-FR";
}

int TextServices::Compare(std::string_view a, std::string_view b) {
  const std::wstring wa = Widen(a), wb = Widen(b);
  const int r = CompareStringEx(locale_.empty() ? LOCALE_NAME_USER_DEFAULT : locale_.c_str(),
                                kCollation, wa.data(), static_cast<int>(wa.size()), wb.data(),
                                static_cast<int>(wb.size()), nullptr, nullptr, 0);
  // CompareStringEx returns zero on failure; the UTF-8 bytes are then compared instead, so a
  // caller still gets -1, 0 or 1.
  if (r == 0) return a < b ? -1 : a == b ? 0 : 1;
  // Success is CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, that is 1, 2 or 3, so subtracting
  // CSTR_EQUAL gives -1, 0 or 1.
  return r - CSTR_EQUAL;
}

std::string TextServices::SortKey(std::string_view name) {
  const std::wstring w = Widen(name);
  const wchar_t* locale = locale_.empty() ? LOCALE_NAME_USER_DEFAULT : locale_.c_str();
  const DWORD flags = LCMAP_SORTKEY | kCollation;
  // A first call with no buffer returns the key's size in bytes, or zero on failure; max keeps a
  // failing size from becoming a huge string length.
  const int n = LCMapStringEx(locale, flags, w.data(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, nullptr, 0);
  std::string key(static_cast<size_t>(std::max(n, 0)), '\0');
  // A sort key is bytes, handed back through the wide-character pointer.
  const int got = LCMapStringEx(locale, flags, w.data(), static_cast<int>(w.size()),
                                reinterpret_cast<wchar_t*>(key.data()), n, nullptr, nullptr, 0);
  // The filled count may differ from n, and a failure leaves an empty key.
  key.resize(static_cast<size_t>(std::max(got, 0)));
  // The system ends a sort key with a zero byte; it is dropped so the string holds only the key's
  // own bytes.
  if (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

std::string TextServices::Fold(std::string_view text) {
  // Pure ASCII needs no system call: only A to Z change, each by 32, so "ReadMe.TXT" becomes
  // "readme.txt".
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
  }
  const std::wstring in = Widen(text);
  std::wstring lower(in.size(), L'\0');
  // The lowered buffer gets the input's length, and the loop walks in and lower by the same index,
  // pairing each character with its lower-case form.
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in.data(), static_cast<int>(in.size()),
                lower.data(), static_cast<int>(lower.size()), nullptr, nullptr, 0);
  std::wstring out;
  out.reserve(lower.size());
  for (size_t i = 0; i < lower.size(); ++i) {
    const wchar_t c = lower[i];
    // The original character is looked up first, for the keys where lowering loses the fold, then
    // its lower case; a hit appends the whole replacement, so one character may become two or
    // three.
    const char16_t* full = FullFold(in[i]);
    if (full == nullptr) full = FullFold(c);
    if (full != nullptr) {
      for (; *full; ++full) out += static_cast<wchar_t>(*full);
    } else if (const wchar_t base = GreekIotaBase(c)) {
      out += base;
      out += L'\u03B9';
    } else if (c >= 0xAB70 && c <= 0xABBF) {
      // Cherokee folds to its capitals.
      out += static_cast<wchar_t>(c - 0xAB70 + 0x13A0);
    } else if (c >= 0x13F8 && c <= 0x13FD) {
      // 0x13F8 to 0x13FD shift down by 8 to 0x13F0 to 0x13F5; every other character is kept as
      // lowered.
      out += static_cast<wchar_t>(c - 8);
    } else {
      out += c;
    }
  }
  return Narrow(out);
}

std::string TextServices::Decode(unsigned codePage, std::string_view bytes) {
  if (bytes.empty()) return std::string();
  // Any page but 850 is read as 1252, so 437 decodes exactly as 1252 does.
  const UINT page = codePage == 850 ? 850 : 1252;
  // The first call sizes the wide buffer, the second fills it.
  const int n =
      MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return Narrow(wide);
}

}  // namespace morv::win32
