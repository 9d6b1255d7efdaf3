#include "ui/win32/graphics.h"

#include <initguid.h>  // the WIC class and format identifiers, defined here
#include <wincodec.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <tuple>
#include <vector>

namespace morv {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

COLORREF ColorOf(uint32_t color) {
  if (color == kColorWindowText) return GetSysColor(COLOR_WINDOWTEXT);
  if (color == kColorDefault) return GetSysColor(COLOR_BTNFACE);
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

HBRUSH BrushOf(uint32_t color) {
  static std::map<uint32_t, HBRUSH> brushes;
  HBRUSH& b = brushes[color];
  if (b == nullptr) b = CreateSolidBrush(ColorOf(color));
  return b;
}

namespace {

// Whether the system draws name in that face itself: its enumeration also
// answers for names it only maps onto another face.
bool HasFamily(const std::wstring& name) {
  static std::map<std::wstring, bool> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  HFONT font =
      CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return known[name] = CompareStringOrdinal(face, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The family drawn for name: itself when present, else the first present
// of its stand-ins; bold when anything replaces a heavy display face.
std::pair<std::wstring, bool> FamilyFor(const std::string& name) {
  struct StandIn {
    const char* family;
    std::vector<const wchar_t*> standIns;
    bool bold;
  };
  static const StandIn kStandIns[] = {
      {"MS Sans Serif", {L"Microsoft Sans Serif", L"Tahoma", L"Arial"}, false},
      {"MS Serif", {L"Times New Roman", L"Liberation Serif", L"Nimbus Roman"}, false},
      {"Arial", {L"Liberation Sans", L"Arimo", L"Tahoma"}, false},
      {"Flat Brush Extended", {L"Arial", L"Liberation Sans", L"Tahoma"}, true},
      {"Leo Extended", {L"Arial", L"Liberation Sans", L"Tahoma"}, true},
      {"Helvetica 65 Medium", {L"Arial", L"Liberation Sans", L"Tahoma"}, true},
  };
  const std::wstring wide = Widen(name);
  if (HasFamily(wide)) return {wide, false};
  for (const StandIn& s : kStandIns) {
    if (name != s.family) continue;
    for (const wchar_t* family : s.standIns)
      if (HasFamily(family)) return {family, s.bold};
    return {wide, s.bold};  // whatever the system puts in its place
  }
  return {wide, false};
}

}  // namespace

HFONT FontOf(const Font& f) {
  static std::map<std::tuple<std::string, int, bool, bool>, HFONT> fonts;
  HFONT& font = fonts[{f.name, f.pixelHeight, f.bold, f.italic}];
  if (font != nullptr) return font;
  const auto [family, bold] = FamilyFor(f.name);
  // A negative height is the character height, as the layouts give it.
  font = CreateFontW(-f.pixelHeight, 0, 0, 0, f.bold || bold ? FW_BOLD : FW_NORMAL, f.italic, FALSE,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family.c_str());
  return font;
}

namespace {

template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p != nullptr) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

Picture Decode(const std::string& name) {
  std::wstring id = Widen(name);
  std::transform(id.begin(), id.end(), id.begin(), [](wchar_t c) { return std::towupper(c); });
  HRSRC resource = FindResourceW(nullptr, id.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) ||
      FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes),
                                          SizeofResource(nullptr, resource))) ||
      FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0, WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height)))
    return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return {};
  if (FAILED(converter->CopyPixels(nullptr, width * 4, width * 4 * height,
                                   static_cast<BYTE*>(bits)))) {
    DeleteObject(bitmap);
    return {};
  }
  return {bitmap, static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

const Picture& PictureOf(const std::string& name) {
  static std::map<std::string, Picture> pictures;
  auto it = pictures.find(name);
  if (it == pictures.end()) it = pictures.emplace(name, Decode(name)).first;
  return it->second;
}

void DrawPicture(HDC dc, const Picture& picture, const RECT& where) {
  if (picture.bitmap == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture.bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, where.left, where.top, where.right - where.left, where.bottom - where.top,
                source, 0, 0, picture.width, picture.height, blend);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace morv
