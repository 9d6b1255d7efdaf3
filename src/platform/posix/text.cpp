#include "platform/posix/text.h"

#include <iconv.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace morv::posix {

namespace {

void AppendUtf8(std::string* out, char32_t c) {
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, c, error);
  if (!error) out->append(buf, static_cast<size_t>(n));
}

std::u32string ToCodePoints(std::string_view s) {
  std::u32string out;
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return out;
}

bool MatchFrom(const std::u32string& m, size_t mi, const std::u32string& s, size_t si) {
  // Iterative glob with one backtrack point: linear in practice.
  size_t starM = std::u32string::npos, starS = 0;
  while (si < s.size()) {
    if (mi < m.size() && (m[mi] == U'?' || m[mi] == s[si])) {
      ++mi;
      ++si;
    } else if (mi < m.size() && m[mi] == U'*') {
      starM = mi++;
      starS = si;
    } else if (starM != std::u32string::npos) {
      mi = starM + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == U'*') ++mi;
  return mi == m.size();
}

}  // namespace

struct TextServices::Converters {
  std::unique_ptr<icu::Collator> collator;
  std::vector<uint8_t> sortKeyBuffer;
  iconv_t cp850;
  iconv_t cp1252;
};

bool IsValidUtf8(std::string_view bytes) {
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<int32_t>(bytes.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

TextServices::TextServices() : converters_(std::make_unique<Converters>()) {
  auto& collator = converters_->collator;
  UErrorCode status = U_ZERO_ERROR;
  collator.reset(icu::Collator::createInstance(icu::Locale::getFrench(), status));
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  // Secondary: case ignored, accents sort beside their base letter.
  // Non-ignorable: a blank is a real character and sorts before punctuation.
  collator->setStrength(icu::Collator::SECONDARY);
  collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
  converters_->cp850 = iconv_open("UTF-8", "CP850");
  converters_->cp1252 = iconv_open("UTF-8", "CP1252");
}

TextServices::~TextServices() {
  if (converters_->cp850 != reinterpret_cast<iconv_t>(-1)) iconv_close(converters_->cp850);
  if (converters_->cp1252 != reinterpret_cast<iconv_t>(-1)) iconv_close(converters_->cp1252);
}

int TextServices::Compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  auto r = converters_->collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

std::string TextServices::SortKey(std::string_view name) {
  auto text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  // One buffer for every key: a listing asks for one per entry.
  std::vector<uint8_t>& key = converters_->sortKeyBuffer;
  icu::Collator& collator = *converters_->collator;
  key.resize(std::max(key.size(), 64 + 4 * static_cast<size_t>(text.length())));
  int32_t n = collator.getSortKey(text, key.data(), static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(n));
    n = collator.getSortKey(text, key.data(), n);
  }
  // Drop the terminating zero so that a key is never a prefix artefact.
  if (n > 0 && key[static_cast<size_t>(n) - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(key.data()), static_cast<size_t>(n));
}

std::string TextServices::Fold(std::string_view text) {
  // Plain ASCII folds to its lower case: no need to go through ICU, which
  // costs more than the system call that follows the lookup.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
  }
  auto u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string TextServices::Decode(unsigned codePage, std::string_view bytes) {
  iconv_t cd = codePage == 850 ? converters_->cp850 : converters_->cp1252;
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (unsigned char c : bytes) AppendUtf8(&out, c);
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[1024];
  auto* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<size_t>(o - buf));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // The five bytes 1252 leaves undefined stand for the C1 controls.
      AppendUtf8(&out, static_cast<unsigned char>(*in));
      ++in;
      --inLeft;
    }
  }
  return out;
}

std::string TextServices::DisplayName(std::string_view raw) {
  std::string name = IsValidUtf8(raw) ? std::string(raw) : Decode(1252, raw);
  auto invalid = [](unsigned char c) {
    return c < 32 || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
  };
  if (std::none_of(name.begin(), name.end(), invalid)) return name;
  // As Wine does: characters a Windows name cannot hold move to U+F000 + c,
  // so that such a name can neither split a path nor fail to parse.
  std::string out;
  for (unsigned char c : name)
    if (invalid(c))
      AppendUtf8(&out, 0xF000 + c);
    else
      out += static_cast<char>(c);
  return out;
}

bool TextServices::MatchesFolded(std::string_view foldedMask, std::string_view foldedName) {
  if (foldedMask == "*" || foldedMask == "*.*") return true;
  const auto s = ToCodePoints(foldedName);
  auto m = ToCodePoints(foldedMask);
  if (MatchFrom(m, 0, s, 0)) return true;
  // As on Windows, a trailing ".*" also matches a name without an extension.
  if (m.size() >= 2 && m[m.size() - 2] == U'.' && m.back() == U'*') {
    m.resize(m.size() - 2);
    return s.find(U'.') == std::u32string::npos && MatchFrom(m, 0, s, 0);
  }
  return false;
}

}  // namespace morv::posix
