/*
 * Turns the layouts' colours, fonts and picture names into GDI objects, and keeps each in a
 * function-local static map so that the same request returns the same handle. ColorOf and
 * TextColorOf pick system colours while the high-contrast flag is on, and BrushOf builds on
 * ColorOf. FontOf scales a 96-dpi height to the target dpi and asks FamilyFor for the face, which
 * probes installed faces through HasFamily. DrawPicture gets a picture through PictureOf, which
 * decodes a resource with WIC, resamples it bilinearly when the rectangle differs in size, and
 * alpha-blends it.
 */
#include "ui/win32/graphics.h"

#include <initguid.h>  // the WIC class and format identifiers, defined here
#include <wincodec.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <tuple>
#include <vector>

namespace morv {

namespace {

// Looks up a user32 export at run time, giving null when the export is absent. The double cast
// goes through void* to turn the generic FARPROC into the exact function type F.
template <typename F>
F* User32Function(const char* name) {
  return reinterpret_cast<F*>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// Read once, and again when the system says its settings changed.
bool g_highContrast = SystemHighContrast();

// Unpacks a 0xRRGGBB value and drops bits above 24: for example, 0x336699 gives red 0x33, green
// 0x66 and blue 0x99.
COLORREF RgbOf(uint32_t color) {
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

}  // namespace

int WindowDpi(HWND w) {
  // Windows 10 knows each monitor's; before it, the system's serves all.
  static auto* forWindow = User32Function<UINT WINAPI(HWND)>("GetDpiForWindow");
  // A null window falls through to the system value, and so does a zero answer such as
  // GetDpiForWindow gives for an invalid handle.
  if (forWindow != nullptr && w != nullptr)
    if (const UINT dpi = forWindow(w); dpi != 0) return static_cast<int>(dpi);
  return SystemDpi();
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A failing screen DC or query gives 0 or less, so 96, the layouts' own resolution, takes its
  // place.
  return dpi > 0 ? dpi : 96;
}

bool SystemHighContrast() {
  // cbSize must be set before the query, and a failing call counts as high contrast off.
  HIGHCONTRASTW hc{sizeof hc, 0, nullptr};
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) &&
         (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool HighContrast() { return g_highContrast; }
void SetHighContrast(bool on) { g_highContrast = on; }

COLORREF ColorOf(uint32_t color) {
  // Under high contrast every background, whatever colour the layout gives, becomes the button
  // face colour.
  if (g_highContrast || color == kColorDefault) return GetSysColor(COLOR_BTNFACE);
  if (color == kColorWindowText) return GetSysColor(COLOR_WINDOWTEXT);
  return RgbOf(color);
}

COLORREF TextColorOf(uint32_t color) {
  // Both kColorDefault and kColorWindowText map to the window text colour, and so does every
  // colour under high contrast.
  if (g_highContrast || color == kColorDefault || color == kColorWindowText)
    return GetSysColor(COLOR_WINDOWTEXT);
  return RgbOf(color);
}

HBRUSH BrushOf(uint32_t color) {
  // Keyed by the resulting COLORREF rather than the layout colour, so colours that resolve alike
  // share one brush; under high contrast all of them share the face brush.
  static std::map<COLORREF, HBRUSH> brushes;
  const COLORREF rgb = ColorOf(color);
  // operator[] inserts a null entry on first sight, which the next line fills. If CreateSolidBrush
  // fails, the null stays and a later call tries again.
  HBRUSH& b = brushes[rgb];
  if (b == nullptr) b = CreateSolidBrush(rgb);
  return b;
}

namespace {

// Whether the system draws name in that face itself: its enumeration also
// answers for names it only maps onto another face.
bool HasFamily(const std::wstring& name) {
  // Negative answers are cached too, so each name is probed only once.
  static std::map<std::wstring, bool> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  // When the name is not installed, the font mapper picks another face. Selecting the font into
  // the screen DC and reading the face back shows which face was chosen.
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
  // The comparison ignores case, so a differently cased name still matches its installed face. The
  // answer is stored before it is returned.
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
  // A name that is present is used as it is and never made bold, even when it appears in the
  // table.
  if (HasFamily(wide)) return {wide, false};
  for (const StandIn& s : kStandIns) {
    if (name != s.family) continue;
    for (const wchar_t* family : s.standIns)
      if (HasFamily(family)) return {family, s.bold};
    return {wide, s.bold};  // whatever the system puts in its place
  }
  // A name absent from the table is handed to CreateFontW unchanged, for the mapper to substitute.
  return {wide, false};
}

}  // namespace

HFONT FontOf(const Font& f, int dpi) {
  static std::map<std::tuple<std::string, int, bool, bool>, HFONT> fonts;
  // The cache key holds the device height, so 12 at dpi 144 gives MulDiv(12, 144, 96) = 18. Two
  // dpis that round to the same height share one font.
  const int height = Scaled(f.pixelHeight, dpi);
  // The key holds the requested name, not the resolved family. A failed CreateFontW leaves null
  // here, so a later call tries again.
  HFONT& font = fonts[{f.name, height, f.bold, f.italic}];
  if (font != nullptr) return font;
  const auto [family, bold] = FamilyFor(f.name);
  // A negative height is the character height, as the layouts give it.
  font = CreateFontW(-height, 0, 0, 0, f.bold || bold ? FW_BOLD : FW_NORMAL, f.italic, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, family.c_str());
  return font;
}

namespace {

// Owns one COM pointer and releases it on destruction. operator& hands out the inner pointer's
// address so that creation calls can fill it, and each wrapper here is filled only once.
template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p != nullptr) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// A negative biHeight makes the rows top-down, so pixel (x, y) sits at y*width+x, as Resampled
// indexes it. The pixel memory belongs to the bitmap, and on failure *pixels is left untouched.
Picture MakeBitmap(int width, int height, uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return {};
  *pixels = static_cast<uint32_t*>(bits);
  return {bitmap, width, height, *pixels};
}

Picture Decode(const std::string& name) {
  std::wstring id = Widen(name);
  // The name is upper-cased before the lookup, so "img1.jpg" is looked up as "IMG1.JPG".
  std::transform(id.begin(), id.end(), id.begin(), [](wchar_t c) { return std::towupper(c); });
  HRSRC resource = FindResourceW(nullptr, id.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  void* bytes = loaded ? LockResource(loaded) : nullptr;
  // Every failure along the way gives an empty Picture. Locked resource data needs no freeing.
  if (bytes == nullptr) return {};
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  // The chain stops at the first failing step, and the wrappers release whatever was already
  // created. CoCreateInstance fails unless COM was initialised on this thread. Only frame 0 is
  // read, converted to premultiplied BGRA, which GdiAlphaBlend with AC_SRC_ALPHA expects.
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
  uint32_t* bits = nullptr;
  Picture picture = MakeBitmap(static_cast<int>(width), static_cast<int>(height), &bits);
  if (picture.bitmap == nullptr) return {};
  // A stride of width*4 matches the DIB rows of 32-bit pixels, which need no padding. On failure
  // the bitmap is deleted so that no empty handle is cached.
  if (FAILED(converter->CopyPixels(nullptr, width * 4, width * 4 * height,
                                   reinterpret_cast<BYTE*>(bits)))) {
    DeleteObject(picture.bitmap);
    return {};
  }
  return picture;
}

// Bilinear resampling of premultiplied pixels, in 8-bit fixed point: the
// system's own stretching picks the nearest pixel, which a 150% display
// shows as jagged edges.
Picture Resampled(const Picture& from, int width, int height) {
  uint32_t* out = nullptr;
  Picture to = MakeBitmap(width, height, &out);
  if (to.bitmap == nullptr) return {};
  // Where a target pixel's centre falls in the source, in 1/256 pixel.
  auto source = [](int i, int target, int size) {
    const int64_t at = ((2 * int64_t{i} + 1) * size * 256) / (2 * int64_t{target}) - 128;
    return static_cast<int>(std::clamp<int64_t>(at, 0, (int64_t{size} - 1) * 256));
  };
  for (int y = 0; y < height; ++y) {
    const int sy = source(y, height, from.height), y0 = sy >> 8, fy = sy & 255;
    // At the last row y1 pairs with y0 itself. The clamp above makes fy 0 there anyway.
    const int y1 = std::min(y0 + 1, from.height - 1);
    for (int x = 0; x < width; ++x) {
      const int sx = source(x, width, from.width), x0 = sx >> 8, fx = sx & 255;
      const int x1 = std::min(x0 + 1, from.width - 1);
      const uint32_t a = from.pixels[y0 * from.width + x0], b = from.pixels[y0 * from.width + x1];
      const uint32_t c = from.pixels[y1 * from.width + x0], d = from.pixels[y1 * from.width + x1];
      uint32_t pixel = 0;
      // The four bytes are blended independently. Because the pixels are premultiplied, colour and
      // alpha stay consistent under this weighting.
      for (int shift = 0; shift < 32; shift += 8) {
        auto channel = [shift](uint32_t p) { return static_cast<int>((p >> shift) & 0xFF); };
        const int top = channel(a) * (256 - fx) + channel(b) * fx;
        const int bottom = channel(c) * (256 - fx) + channel(d) * fx;
        // The weights sum to 65536, so v stays within 0..255. Adding 1<<15 rounds to nearest
        // instead of truncating, and the largest sum, 255*65536, still fits an int.
        const int v = (top * (256 - fy) + bottom * fy + (1 << 15)) >> 16;
        pixel |= static_cast<uint32_t>(v) << shift;
      }
      out[y * width + x] = pixel;
    }
  }
  return to;
}

}  // namespace

const Picture& PictureOf(const std::string& name) {
  static std::map<std::string, Picture> pictures;
  auto it = pictures.find(name);
  // A failed decode is cached as an empty Picture, so a missing resource is not retried. std::map
  // keeps its nodes in place, so returned references stay valid.
  if (it == pictures.end()) it = pictures.emplace(name, Decode(name)).first;
  return it->second;
}

void DrawPicture(HDC dc, const std::string& name, const RECT& where) {
  const int width = where.right - where.left, height = where.bottom - where.top;
  const Picture& original = PictureOf(name);
  if (original.bitmap == nullptr || width <= 0 || height <= 0) return;
  // The sizes a picture is drawn at are few (one per monitor resolution).
  static std::map<std::tuple<std::string, int, int>, Picture> sizes;
  const Picture* picture = &original;
  // A same-size draw uses the decoded bitmap directly, with no copy.
  if (width != original.width || height != original.height) {
    auto it = sizes.find({name, width, height});
    if (it == sizes.end())
      it = sizes.emplace(std::tuple{name, width, height}, Resampled(original, width, height)).first;
    picture = &it->second;
  }
  if (picture->bitmap == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  // The previous object is selected back before DeleteDC, so the cached bitmap does not stay
  // selected into a dead DC.
  HGDIOBJ old = SelectObject(source, picture->bitmap);
  // A constant alpha of 255 leaves only each pixel's own alpha to weigh the premultiplied source.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, where.left, where.top, width, height, source, 0, 0, width, height, blend);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace morv
