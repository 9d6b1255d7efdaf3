// What the Win32 rendering draws with: UTF-8 to UTF-16, colours, fonts with
// their Windows fallbacks, and pictures decoded by the Windows Imaging
// Component from the program's resources.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "forms/form.h"

namespace morv {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

COLORREF ColorOf(uint32_t color);
// A solid brush of color, kept for the program's life.
HBRUSH BrushOf(uint32_t color);
// The font of f, kept for the program's life. A family the system lacks
// gives way to its usual Windows stand-in.
HFONT FontOf(const Font& f);

// A picture compiled into the program, by its resource name ("img1.jpg"),
// as a 32-bit top-down bitmap with premultiplied alpha; null when it cannot
// be read. Kept for the program's life.
struct Picture {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
};
const Picture& PictureOf(const std::string& name);
// Draws picture into the rectangle, scaled to it, its transparent parts
// letting through what is there.
void DrawPicture(HDC dc, const Picture& picture, const RECT& where);

}  // namespace morv
