// A window moved to a monitor of another resolution lays itself out for it.
// Wine's desktop is one monitor, so the system's notice is sent here as
// Windows sends it when the window crosses to the other one.
#include <gtest/gtest.h>

#include "installer/mfp.h"
#include "platform/testing/temp_drives.h"
#include "ui/win32/form_window.h"
#include "ui/win32/win32_port.h"

namespace morv {
namespace {

TEST(Win32Monitors, AWindowMovedToAnotherResolutionLaysItselfOutAgain) {
  Win32Port port(kApplicationTitle);
  TempDrives drives;
  TMF mf(drives.platform(), port);
  FormWindow& w = port.Bind(mf);
  port.ShowForm(mf);
  const int dpi = w.dpi() * 5 / 4;  // it must still fit the desktop
  RECT frame;
  GetWindowRect(w.hwnd(), &frame);
  RECT to{0, 0, MulDiv(frame.right - frame.left, 5, 4), MulDiv(frame.bottom - frame.top, 5, 4)};
  SendMessageW(w.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&to));
  GetWindowRect(w.hwnd(), &frame);
  EXPECT_TRUE(EqualRect(&frame, &to));
  Binding* button = w.BindingOf("btIns");
  const RECT place = button->ShownRect();
  EXPECT_EQ(place.left, MulDiv(492, dpi, 96));
  EXPECT_EQ(place.bottom, MulDiv(344 + 25, dpi, 96));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(button->hwnd, WM_GETFONT, 0, 0)), sizeof font,
             &font);
  EXPECT_EQ(std::abs(font.lfHeight), MulDiv(13, dpi, 96));
  EXPECT_EQ(w.BindingOf("rgAR")->Items().size(), 2u);  // made again at the new size
  port.Unbind(mf);
}

}  // namespace
}  // namespace morv
