// The families the forms name, on Windows: each drawn in the face asked of
// the system (a stand-in only where the system lacks the family, and one it
// has), at the character height the layouts give; a heavy display face
// drawn in another stays heavy.
#include <gtest/gtest.h>

#include <string>

#include "ui/win32/graphics.h"

namespace morv {
namespace {

TEST(Win32Fonts, EveryFamilyOfTheFormsDrawnInAFaceTheSystemHas) {
  HDC dc = GetDC(nullptr);
  for (const std::string family : {"MS Sans Serif", "MS Serif", "Arial", "Flat Brush Extended",
                                   "Leo Extended", "Helvetica 65 Medium"}) {
    HFONT font = FontOf(Font{family, 13, false});
    LOGFONTW asked{};
    ASSERT_NE(GetObjectW(font, sizeof asked, &asked), 0);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW m{};
    GetTextMetricsW(dc, &m);
    SelectObject(dc, old);
    EXPECT_EQ(Narrow(face), Narrow(asked.lfFaceName)) << family;
    if (m.tmPitchAndFamily & TMPF_TRUETYPE) {
      EXPECT_NEAR(m.tmHeight - m.tmInternalLeading, 13, 1) << family;
    }
    const bool display =
        family.find("Extended") != std::string::npos || family.rfind("Helvetica", 0) == 0;
    EXPECT_EQ(asked.lfWeight >= FW_BOLD, display && Narrow(face) != family) << family;
  }
  ReleaseDC(nullptr, dc);
}

}  // namespace
}  // namespace morv
