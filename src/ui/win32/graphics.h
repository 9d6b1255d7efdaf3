// What the Win32 rendering draws with: UTF-8 to UTF-16, colours, fonts with
// their Windows fallbacks, and pictures decoded by the Windows Imaging
// Component from the program's resources.
#pragma once

#include <windows.h>

#include <string>

#include "forms/form.h"
#include "platform/win32/utf16.h"

namespace morv {

using win32::Narrow;
using win32::Widen;

// The layouts are drawn at 96 dots per inch; a window draws them at its
// monitor's resolution. The dpi of a window (the system's where the system
// knows no other), and of the system.
int WindowDpi(HWND w);
int SystemDpi();
// v, a length of the layouts, at dpi.
inline int Scaled(int v, int dpi) { return MulDiv(v, dpi, 96); }

// Under the system's high-contrast mode the layouts' own colours give way
// to the system's, which the user chose to be able to read.
bool SystemHighContrast();
bool HighContrast();
void SetHighContrast(bool on);
// What a colour of the layouts paints: a background (kColorDefault: the
// system's face colour) or a text (kColorDefault: the window text).
COLORREF ColorOf(uint32_t color);
COLORREF TextColorOf(uint32_t color);
// A solid brush of a background colour, kept for the program's life.
HBRUSH BrushOf(uint32_t color);
// The font of f at dpi, kept for the program's life. A family the system
// lacks gives way to its usual Windows stand-in.
HFONT FontOf(const Font& f, int dpi = 96);

// A picture compiled into the program, by its resource name ("img1.jpg"),
// as a 32-bit top-down bitmap with premultiplied alpha; null when it cannot
// be read. Kept for the program's life.
struct Picture {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  const uint32_t* pixels = nullptr;
};
const Picture& PictureOf(const std::string& name);
// Draws picture into the rectangle, resampled to its size (bilinear, so
// that a scaled display keeps it smooth), its transparent parts letting
// through what is there.
void DrawPicture(HDC dc, const std::string& name, const RECT& where);

}  // namespace morv
