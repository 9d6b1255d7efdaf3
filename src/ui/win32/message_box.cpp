/*
 * Builds a message box form from a BoxRequest. It measures the text in the system message font at
 * the target dpi, then lays out the icon, the label and a centred row of buttons in 96-dpi layout
 * units. Each button's click stores its result in answer and requests closing, and the title-bar
 * close stores CloseBoxResult's value instead. The default and cancel buttons are the ones whose
 * results match DefaultButton and EscapeButton.
 */
#include "ui/win32/message_box.h"

#include <algorithm>
#include <string>

#include "ui/win32/graphics.h"

namespace morv {

namespace {

// These are layout units at 96 dpi, scaled when the form is drawn.
constexpr int kMargin = 12, kIcon = 32, kButtonWidth = 88, kButtonHeight = 26, kGap = 8;
// Text wider than this wraps onto further lines.
constexpr int kMaxTextWidth = 450;

// Gives the system icon's name as the image control's picture. None gives null, so no icon control
// is added and the text starts at the margin.
const char* IconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information:
      return "IDI_INFORMATION";
    case BoxIcon::Question:
      return "IDI_QUESTION";
    case BoxIcon::Warning:
      return "IDI_WARNING";
    case BoxIcon::Error:
      return "IDI_ERROR";
    case BoxIcon::None:
      break;
  }
  return nullptr;
}

// The system's font for message boxes, in the layouts' 96-dpi pixels (the
// system gives it at its own resolution).
Font MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  Font f;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    f.name = Narrow(metrics.lfMessageFont.lfFaceName);
    // lfHeight may be negative, as a character height, hence abs. For example, -18 at 144 dpi
    // gives 12. If the query fails, the Font keeps its defaults.
    f.pixelHeight = MulDiv(std::abs(metrics.lfMessageFont.lfHeight), 96, SystemDpi());
  }
  return f;
}

// The text's size at dpi, in 96-dpi pixels rounded up: scaled back to dpi
// the label holds it with the same line breaks.
SIZE TextSize(const std::string& text, const Font& font, int dpi) {
  // The rectangle starts with the width limit at dpi and a height of 0. DT_CALCRECT then shrinks
  // right and grows bottom to fit the wrapped text.
  RECT r{0, 0, Scaled(kMaxTextWidth, dpi), 0};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(font, dpi));
  DrawTextW(dc, Widen(text).c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Divides rounding up: 301 pixels at 144 dpi gives (28896+143)/144 = 201.
  const auto back = [dpi](LONG v) { return static_cast<LONG>((v * 96 + dpi - 1) / dpi); };
  return {back(r.right), back(r.bottom)};
}

}  // namespace

MessageBoxForm::MessageBoxForm(const BoxRequest& request, int dpi) : Form("MessageBox") {
  caption = request.caption;
  font = MessageFont();
  centered = true;
  dialogFrame = true;
  const SIZE text = TextSize(request.text, font, dpi);
  const char* icon = IconOf(request.icon);
  // The text starts at 12 without an icon, or at 12+32+12 = 56 with one.
  const int textLeft = kMargin + (icon != nullptr ? kIcon + kMargin : 0);
  const int bodyHeight = std::max<int>(text.cy, icon != nullptr ? kIcon : 0);
  const std::vector<BoxButton> buttons = ButtonsOf(request.buttons);
  const int n = static_cast<int>(buttons.size());
  // Two buttons give 2*88+8 = 184.
  const int row = n * kButtonWidth + (n - 1) * kGap;
  // With an icon and text 200 wide, 268 beats 184+24 = 208.
  clientWidth = std::max<int>(textLeft + text.cx + kMargin, row + 2 * kMargin);
  const int buttonsTop = kMargin + bodyHeight + kMargin + 4;
  clientHeight = buttonsTop + kButtonHeight + kMargin;

  if (icon != nullptr)
    Add("icon", ControlKind::Image, nullptr, kMargin, kMargin, kIcon, kIcon).picture = icon;
  Control& label = Add("text", ControlKind::Label, nullptr, textLeft,
                       kMargin + (bodyHeight - text.cy) / 2, text.cx, text.cy);
  label.caption = request.text;
  label.wordWrap = true;
  // The button row is centred in the client width.
  int left = (clientWidth - row) / 2;
  for (int j = 0; j < n; ++j) {
    const int result = buttons[j].result;
    // Each button control is named by the number of its result.
    Control& b = Add(std::to_string(result), ControlKind::Button, nullptr, left, buttonsTop,
                     kButtonWidth, kButtonHeight);
    b.caption = buttons[j].caption;
    b.tabOrder = j;
    b.onClick = [this, result] {
      answer = result;
      closeRequested = true;
    };
    // As the system's boxes: the default button has the focus at first.
    if (result == DefaultButton(request)) defaultButton = firstFocus = &b;
    if (result == EscapeButton(request.buttons)) cancelButton = &b;
    left += kButtonWidth + kGap;
  }
  // The close result is computed once, when the form is built.
  onCloseBox = [this, closed = CloseBoxResult(request.buttons)] {
    answer = closed;
    closeRequested = true;
  };
}

}  // namespace morv
