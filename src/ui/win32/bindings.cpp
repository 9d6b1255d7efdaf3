/*
 * Ties each control of a form to what shows it on screen: a Win32 child window, or, for images,
 * labels and bevels, a drawing made by the control's container. MakeBinding picks a Binding
 * subclass by control kind, and Create makes its window once through MakeChild. After that, Sync
 * compares the form's state with what was last shown and sends messages only for the differences,
 * leaving each kind's own state to SyncKind. Command, DrawItem and MeasureItem receive the
 * parent's notifications, and user actions go back to the form through window_.Fire. ShownText,
 * ShownVisible and ShownRect report what is actually on screen.
 */
#include "ui/win32/bindings.h"

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <map>

#include "forms/input.h"
#include "forms/ui_port.h"
#include "ui/win32/form_window.h"

namespace morv {

namespace {

// Indent of one folder level, in 96-dpi pixels, scaled by Px where used.
constexpr int kIndentPixels = 10;
// Side of a row icon at 96 dpi; also the default row height of both lists.
constexpr int kIconPixels = 16;
// Extra height given to the drive selector's window for its dropped list; Sync adds it and
// ShownRect takes it off again.
constexpr int kDropPixels = 200;

std::wstring WindowText(HWND w) {
  // One more than the length, for the terminator GetWindowTextW writes.
  std::wstring text(GetWindowTextLengthW(w) + 1, L'\0');
  // Trimmed to the count actually copied, so a failing read gives an empty string.
  text.resize(GetWindowTextW(w, text.data(), static_cast<int>(text.size())));
  return text;
}

// A memo's lines end in \r\n on the screen and in \n in the form.
std::string Crlf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A \r goes only before a bare \n, so "a\nb\r\nc" becomes "a\r\nb\r\nc" and existing pairs are
    // not doubled.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string Lf(std::string text) {
  // Removes every \r, not only those before a \n.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

HWND MakeChild(const wchar_t* cls, DWORD style, DWORD exStyle, HWND parent, int id,
               const Control& c, FormWindow& window) {
  // An empty client rectangle gives the first placement; Sync moves the window once the real
  // client area is known.
  const RECT r = window.PlaceOf(c, RECT{});
  // The id travels in the menu slot, so WM_COMMAND from this child carries it; the window pointer
  // is the creation parameter.
  HWND w = CreateWindowExW(exStyle, cls, L"", WS_CHILD | WS_CLIPSIBLINGS | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), &window);
  // FALSE: the font is set without a redraw.
  SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c.font, window.dpi())), FALSE);
  // Named for tools that drive the program from outside, as test drivers do.
  SetPropW(w, kNameProperty,
           reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GlobalAddAtomW(Widen(c.name).c_str()))));
  return w;
}

// A control whose text colour is the form's own is drawn without the
// visual style, which would ignore it.
void KeepTextColour(HWND w, const Control& c) {
  // Empty theme names turn the visual style off for this one window.
  if (c.font.color != kColorDefault) SetWindowTheme(w, L"", L"");
}

// A drive's icon: the system's stock icon for its type (a Windows drive
// type number), else, where the shell gives none of those (Wine), the icon
// it shows for the drive's root. Rows begin with the drive letter. Large
// ones serve scaled displays.
HICON DriveIcon(int type, const std::string& row, bool large) {
  // Cached per drive type and size; a null entry fails the check below, so a failed stock lookup
  // is tried again on the next call.
  static std::map<std::pair<int, bool>, HICON> icons;
  auto it = icons.find({type, large});
  if (it != icons.end() && it->second != nullptr) return it->second;
  // Fixed-drive icon for DRIVE_FIXED and for any type not listed.
  SHSTOCKICONID id = SIID_DRIVEFIXED;
  switch (type) {
    case DRIVE_REMOVABLE:
      id = SIID_DRIVEREMOVE;
      break;
    case DRIVE_REMOTE:
      id = SIID_DRIVENET;
      break;
    case DRIVE_CDROM:
      id = SIID_DRIVECD;
      break;
    case DRIVE_RAMDISK:
      id = SIID_DRIVERAM;
      break;
    default:
      break;
  }
  SHSTOCKICONINFO info{};
  info.cbSize = sizeof info;
  HICON icon = nullptr;
  const UINT size = large ? SHGSI_LARGEICON : SHGSI_SMALLICON;
  if (SUCCEEDED(SHGetStockIconInfo(id, SHGSI_ICON | size, &info))) icon = info.hIcon;
  // The root icon is cached per letter and size, so for a row "C: System" the shell is asked about
  // "C:\" only once.
  if (icon == nullptr && !row.empty()) {
    static std::map<std::pair<char, bool>, HICON> roots;
    auto& root = roots[{row[0], large}];
    SHFILEINFOW file{};
    if (root == nullptr &&
        SHGetFileInfoW(Widen(row.substr(0, 1) + ":\\").c_str(), 0, &file, sizeof file,
                       SHGFI_ICON | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON)))
      root = file.hIcon;
    // Returned without being stored in icons, so the stock lookup above runs again each time.
    return root;
  }
  // Stored even when null; the check at the top then still retries it.
  return icons[{type, large}] = icon;
}

// Folder icons by kind (1 opened, 2 current, 3 closed).
const char* FolderPicture(int kind) {
  static const char* const kNames[] = {"folder-opened.png", "folder-current.png",
                                       "folder-closed.png"};
  // Kinds outside 1 to 3 give an empty name.
  return kind >= 1 && kind <= 3 ? kNames[kind - 1] : "";
}

// The system icons a picture may name, made for the size they are drawn at.
HICON SystemIcon(const std::string& name, int size) {
  static const std::pair<const char*, const wchar_t*> kIcons[] = {
      {"IDI_INFORMATION", IDI_INFORMATION},
      {"IDI_QUESTION", IDI_QUESTION},
      {"IDI_WARNING", IDI_WARNING},
      {"IDI_ERROR", IDI_ERROR}};
  // Keyed by name and pixel size, so each size is loaded once and kept.
  static std::map<std::pair<std::string, int>, HICON> made;
  // Common controls 6 (the manifest's) draw each size from its own image.
  using ScaleDown = HRESULT WINAPI(HINSTANCE, PCWSTR, int, int, HICON*);
  // Looked up once at run time; null where comctl32 lacks the function, and then LoadIconW gives
  // the system-size icon.
  static auto* scaleDown = reinterpret_cast<ScaleDown*>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "LoadIconWithScaleDown")));
  for (const auto& [known, id] : kIcons) {
    if (name != known) continue;
    // A reference into the cache, so the loaded icon is stored there.
    HICON& icon = made[{name, size}];
    if (icon == nullptr &&
        (scaleDown == nullptr || FAILED(scaleDown(nullptr, id, size, size, &icon))))
      icon = LoadIconW(nullptr, id);
    return icon;
  }
  // Unknown names give null, and ImageBinding then draws the name as a picture.
  return nullptr;
}

// A row of a drive selector or folder list, with its icon, in a list of
// owner-drawn rows. The rows are white, except under high contrast, where
// the text is the system's and so must be the fill.
void DrawRow(const DRAWITEMSTRUCT& d, const ListRow& row, bool folder, const FormWindow& window) {
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  FillRect(d.hDC, &d.rcItem,
           selected         ? GetSysColorBrush(COLOR_HIGHLIGHT)
           : HighContrast() ? GetSysColorBrush(COLOR_WINDOW)
                            : BrushOf(0xFFFFFF));
  RECT r = d.rcItem;
  // Two pixels of padding, plus, for folder rows, Px(10) for each indent level: indent 3 adds
  // three times Px(10).
  r.left += window.Px(2) + (folder ? row.indent * window.Px(kIndentPixels) : 0);
  // The icon never exceeds the row height and is centred vertically in it.
  const int size = std::min<int>(window.Px(kIconPixels), r.bottom - r.top);
  const int top = r.top + (r.bottom - r.top - size) / 2;
  if (folder) {
    DrawPicture(d.hDC, FolderPicture(row.icon), {r.left, top, r.left + size, top + size});
  } else if (HICON icon = DriveIcon(row.icon, row.text, size > kIconPixels)) {
    DrawIconEx(d.hDC, r.left, top, icon, size, size, 0, nullptr, DI_NORMAL);
  }
  r.left += size + window.Px(4);
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextW(d.hDC, Widen(row.text).c_str(), -1, &r,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The focus frame covers the whole row, icon included.
  if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &d.rcItem);
}

// The bindings, one per kind.

class PanelBinding : public Binding {
 public:
  using Binding::Binding;
  void Create(HWND parent, int id) override {
    // Clips its children so the container's own painting does not draw over them.
    hwnd = MakeChild(L"MorvContainer", WS_CLIPCHILDREN, 0, parent, id, control, window_);
  }
};

// Drawn by its container: the kinds a click goes through.
class DrawnBinding : public Binding {
 public:
  using Binding::Binding;
  // No window holds the text of a drawn kind, so the last text synced is reported.
  std::string ShownText() const override { return drawnText_; }
};

class ImageBinding : public DrawnBinding {
 public:
  using DrawnBinding::DrawnBinding;
  void Paint(HDC dc) const override {
    const RECT r = drawnRect_;
    // A system icon is drawn at the rectangle's width, filling the rectangle.
    if (HICON icon = SystemIcon(control.picture, r.right - r.left)) {
      DrawIconEx(dc, r.left, r.top, icon, r.right - r.left, r.bottom - r.top, 0, nullptr,
                 DI_NORMAL);
      return;
    }
    const Picture& p = PictureOf(control.picture);
    // The picture's own size, scaled for the display; stretch replaces it with the whole
    // rectangle.
    RECT where{r.left, r.top, r.left + window_.Px(p.width), r.top + window_.Px(p.height)};
    if (control.stretch) {
      where = r;
    } else if (control.center) {
      // Centring moves it by half the difference: a 60-pixel picture in a 100-pixel rectangle
      // moves 20 pixels.
      OffsetRect(&where, (r.right - r.left - (where.right - where.left)) / 2,
                 (r.bottom - r.top - (where.bottom - where.top)) / 2);
    }
    // The clip keeps a picture larger than the rectangle inside it; RestoreDC takes the clip off
    // again.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    DrawPicture(dc, control.picture, where);
    RestoreDC(dc, saved);
  }
};

// Drawn by its container, as pictures are, so that it lies under them
// where the layout says; a static window at its place, beneath its
// siblings and showing what the container draws there, gives its text to
// screen readers.
class LabelBinding : public DrawnBinding {
 public:
  using DrawnBinding::DrawnBinding;
  void Create(HWND parent, int id) override {
    // An owner-drawn static without prefix handling; it only carries the text for screen readers.
    reader_ = MakeChild(WC_STATICW, SS_OWNERDRAW | SS_NOPREFIX, 0, parent, id, control, window_);
  }
  HWND Reader() const override { return reader_; }
  void DrawItem(const DRAWITEMSTRUCT& d) override {
    // Fills with the window's background brush for this static, so the static hides nothing the
    // container draws beneath it.
    FillRect(d.hDC, &d.rcItem, window_.BackgroundBrush(reader_));
  }
  void Paint(HDC dc) const override {
    RECT r = drawnRect_;
    // Filled only when opaque and given a colour of its own; otherwise the container's background
    // shows through.
    if (!control.transparent && control.color != kColorDefault)
      FillRect(dc, &r, BrushOf(control.color));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColorOf(control.font.color));
    HGDIOBJ old = SelectObject(dc, FontOf(control.font, window_.dpi()));
    // Word wrap and single line are exclusive; DT_NOPREFIX keeps "&" as a plain character.
    UINT format = DT_NOPREFIX | (control.wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
    if (control.alignment == Align::Center) format |= DT_CENTER;
    if (control.alignment == Align::Right) format |= DT_RIGHT;
    DrawTextW(dc, Widen(drawnText_).c_str(), -1, &r, format);
    SelectObject(dc, old);
  }

 protected:
  bool SyncKind(bool) override {
    const RECT& r = drawnRect_;
    // Keeps the reader's text and place in step with the drawing; it is hidden when the label is
    // hidden or has no text.
    SetText(reader_, drawnText_);
    SetWindowPos(reader_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE |
                     (drawnVisible_ && !drawnText_.empty() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // The reader window is never remade, so this always reports false.
    return false;
  }

 private:
  HWND reader_ = nullptr;
};

class BevelBinding : public DrawnBinding {
 public:
  using DrawnBinding::DrawnBinding;
  void Paint(HDC dc) const override {
    // The system's edge is two pixels at any resolution: doubled at 200%.
    RECT r = drawnRect_;
    // One raised edge per two pixels of Px(2), at least one: at 200% Px(2) is 4, so two edges, the
    // second inset by 2 pixels.
    for (int i = 0; i < std::max(1, window_.Px(2) / 2); ++i) {
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      InflateRect(&r, -2, -2);
    }
  }
};

class CheckBoxBinding : public Binding {
 public:
  using Binding::Binding;
  void Create(HWND parent, int id) override {
    // BS_CHECKBOX does not toggle itself; the check shown comes only from the form, through
    // SyncKind.
    hwnd = MakeChild(WC_BUTTONW, BS_CHECKBOX, 0, parent, id, control, window_);
    KeepTextColour(hwnd, control);
  }
  void Command(int, int code) override {
    // The form decides the new state; the next sync shows it.
    if (code == BN_CLICKED) window_.Fire([this] { ClickCheckBox(control); });
  }

 protected:
  bool SyncKind(bool) override {
    SetText(hwnd, control.caption);
    const WPARAM state = control.checked ? BST_CHECKED : BST_UNCHECKED;
    // Set only when it differs from what is shown.
    if (static_cast<WPARAM>(SendMessageW(hwnd, BM_GETCHECK, 0, 0)) != state)
      SendMessageW(hwnd, BM_SETCHECK, state, 0);
    return false;
  }
};

// A container holding one radio button per item; the form, not the
// buttons, decides which is checked.
class RadioGroupBinding : public Binding {
 public:
  using Binding::Binding;
  void Create(HWND parent, int id) override {
    hwnd = MakeChild(L"MorvContainer", WS_CLIPCHILDREN, 0, parent, id, control, window_);
    // Base id; item i gets id_ + 1 + i.
    id_ = id;
  }
  std::vector<HWND> Items() const override { return items_; }
  void Command(int item, int code) override {
    // A radio button taking the focus from the program says it was
    // clicked; only a real click chooses.
    if (code == BN_CLICKED && item >= 0 && !window_.focusing())
      window_.Fire([this, item] { ChooseItem(control, item); });
  }
  void Rescale(const RECT& client) override {
    // Makes SyncKind recreate the buttons at the new resolution.
    remake_ = true;  // the buttons, at the new resolution
    Binding::Rescale(client);
  }

 protected:
  bool SyncKind(bool fresh) override {
    // The buttons are rebuilt when the binding is fresh, after a rescale, or when the item texts
    // change; otherwise only the checks are updated.
    const bool remade = fresh || remake_ || texts_ != control.items;
    remake_ = false;
    if (remade) {
      texts_ = control.items;
      for (HWND old : items_) {
        // The name atom is released before each old button is destroyed.
        ForgetName(old);
        DestroyWindow(old);
      }
      items_.clear();
      for (int i = 0; i < static_cast<int>(texts_.size()); ++i) {
        const Rect r = ItemRect(control, i);
        Control item = control;
        // Each button is named after the group with its index: a group "Choice" gives "Choice[0]",
        // "Choice[1]" and so on.
        item.name = control.name + "[" + std::to_string(i) + "]";
        item.left = r.left;
        item.top = r.top;
        item.width = r.width;
        item.height = r.height;
        HWND radio =
            MakeChild(WC_BUTTONW, BS_RADIOBUTTON | WS_VISIBLE, 0, hwnd, id_ + 1 + i, item, window_);
        KeepTextColour(radio, control);
        SetWindowTextW(radio, Widen(texts_[i]).c_str());
        items_.push_back(radio);
      }
    }
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      // An itemIndex of -1, or one past the end, leaves every button unchecked.
      const WPARAM state = i == control.itemIndex ? BST_CHECKED : BST_UNCHECKED;
      if (static_cast<WPARAM>(SendMessageW(items_[i], BM_GETCHECK, 0, 0)) != state)
        SendMessageW(items_[i], BM_SETCHECK, state, 0);
    }
    // Tells Sync that the child windows were recreated.
    return remade;
  }

 private:
  int id_ = 0;
  bool remake_ = false;
  std::vector<HWND> items_;
  std::vector<std::string> texts_;
};

class EditBinding : public Binding {
 public:
  EditBinding(Control& c, FormWindow& w, bool multiLine) : Binding(c, w), multiLine_(multiLine) {}
  void Create(HWND parent, int id) override {
    DWORD style =
        multiLine_ ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL : ES_AUTOHSCROLL;
    if (control.passwordChar) style |= ES_PASSWORD;
    hwnd = MakeChild(WC_EDITW, style, WS_EX_CLIENTEDGE, parent, id, control, window_);
    // The style's own mask is a bullet; the form asks for "*".
    if (control.passwordChar) SendMessageW(hwnd, EM_SETPASSWORDCHAR, L'*', 0);
  }
  void Command(int, int code) override {
    // A change made by the program's own sync is not reported back to the form as typing.
    if (code != EN_CHANGE || window_.syncing()) return;
    // Stored before firing, so a following sync that finds the same text in the form does not
    // rewrite the field under the caret.
    text_ = Narrow(WindowText(hwnd));
    if (multiLine_) text_ = Lf(text_);
    window_.Fire([this] { TypeText(control, text_); });
  }
  std::string ShownText() const override {
    const std::string shown = Narrow(WindowText(hwnd));
    return multiLine_ ? Lf(shown) : shown;
  }

 protected:
  bool SyncKind(bool fresh) override {
    // Rewritten only when the form's text differs from what was last written or typed.
    if (fresh || text_ != control.text) {
      text_ = control.text;
      SetWindowTextW(hwnd, Widen(multiLine_ ? Crlf(text_) : text_).c_str());
    }
    if (fresh || readOnly_ != control.readOnly) {
      readOnly_ = control.readOnly;
      SendMessageW(hwnd, EM_SETREADONLY, readOnly_, 0);
    }
    // The length limit is applied only when the window is created.
    if (fresh) SendMessageW(hwnd, EM_SETLIMITTEXT, control.maxLength, 0);
    return false;
  }

 private:
  bool multiLine_;
  bool readOnly_ = false;
  std::string text_;  // last text written or typed: syncing leaves typing alone
};

// Draws a button's standard glyph, by the result it stands for, in a
// 16-pixel square at 96 dpi.
void DrawGlyph(HDC dc, int glyph, int x, int y, const FormWindow& window) {
  // Green for OK, red for every other result.
  const COLORREF colour = glyph == kResultOk ? RGB(0, 128, 0) : RGB(192, 0, 0);
  // Pen width scales with the display: two pixels at 96 dpi.
  HPEN pen = CreatePen(PS_SOLID, window.Px(2), colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Maps a point on the 16-pixel grid to device pixels at (x, y).
  const auto at = [&](int dx, int dy) { return POINT{x + window.Px(dx), y + window.Px(dy)}; };
  const auto line = [&](POINT a, POINT b) {
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  };
  if (glyph == kResultOk) {
    const POINT tick[] = {at(2, 8), at(6, 12), at(14, 3)};
    Polyline(dc, tick, 3);
  } else if (glyph == kResultNo) {
    const POINT a = at(1, 1), b = at(15, 15);
    Ellipse(dc, a.x, a.y, b.x, b.y);
    line(at(4, 12), at(13, 3));
  } else {
    line(at(3, 3), at(13, 13));
    line(at(13, 3), at(3, 13));
  }
  // The old objects go back before the pen is deleted, because a pen still selected in a DC cannot
  // be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

class ButtonBinding : public Binding {
 public:
  using Binding::Binding;
  void Create(HWND parent, int id) override {
    // A coloured caption or a glyph is drawn here; the rest is the system's.
    ownerDrawn_ = control.font.color != kColorDefault || control.glyph != 0;
    // The button Enter presses wears the system's heavier frame.
    const bool isDefault = window_.form().defaultButton == &control;
    hwnd = MakeChild(WC_BUTTONW,
                     ownerDrawn_ ? BS_OWNERDRAW
                     : isDefault ? BS_DEFPUSHBUTTON
                                 : BS_PUSHBUTTON,
                     0, parent, id, control, window_);
  }
  void Command(int, int code) override {
    // A drawn button takes the second press of a double click as a double
    // click only; the system's own takes it as a click.
    if (code == BN_CLICKED || code == BN_DOUBLECLICKED) window_.Fire(control.onClick);
  }
  void DrawItem(const DRAWITEMSTRUCT& d) override {
    RECT r = d.rcItem;
    const bool pressed = (d.itemState & ODS_SELECTED) != 0;
    const bool disabled = (d.itemState & ODS_DISABLED) != 0;
    // Themed drawing when visual styles are on, the classic frame otherwise.
    if (HTHEME theme = IsAppThemed() ? OpenThemeData(hwnd, L"BUTTON") : nullptr) {
      const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
      DrawThemeParentBackground(hwnd, d.hDC, &r);
      DrawThemeBackground(theme, d.hDC, BP_PUSHBUTTON, state, &r, nullptr);
      CloseThemeData(theme);
    } else {
      DrawFrameControl(d.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    // A pressed button moves its contents one pixel down and right.
    if (pressed) OffsetRect(&r, 1, 1);
    const std::wstring text = Widen(control.caption);
    if (control.glyph != 0) {
      const int icon = window_.Px(kIconPixels), gap = window_.Px(8);
      // Without text the glyph is centred; with text it sits Px(8) from the left and the text
      // starts after it.
      const int x = text.empty() ? (r.left + r.right - icon) / 2 : r.left + gap;
      DrawGlyph(d.hDC, control.glyph, x, (r.top + r.bottom - icon) / 2, window_);
      if (!text.empty()) r.left += icon + gap;
    }
    SetBkMode(d.hDC, TRANSPARENT);
    // Grey when disabled; the system's button text under high contrast or without a colour of its
    // own.
    SetTextColor(d.hDC, disabled ? GetSysColor(COLOR_GRAYTEXT)
                        : control.font.color == kColorDefault || HighContrast()
                            ? GetSysColor(COLOR_BTNTEXT)
                            : TextColorOf(control.font.color));
    HGDIOBJ old = SelectObject(d.hDC, FontOf(control.font, window_.dpi()));
    DrawTextW(d.hDC, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(d.hDC, old);
    if (d.itemState & ODS_FOCUS) {
      RECT focus = d.rcItem;
      // The focus frame sits Px(4) inside the button.
      InflateRect(&focus, -window_.Px(4), -window_.Px(4));
      DrawFocusRect(d.hDC, &focus);
    }
  }

 protected:
  bool SyncKind(bool) override {
    // A glyph alone is drawn; its name is what screen readers announce.
    SetText(hwnd, control.caption.empty() ? control.accessibleName : control.caption);
    return false;
  }

 private:
  bool ownerDrawn_ = false;
};

class ProgressBarBinding : public Binding {
 public:
  using Binding::Binding;
  void Create(HWND parent, int id) override {
    hwnd = MakeChild(PROGRESS_CLASSW,
                     (control.vertical ? PBS_VERTICAL : 0) | (control.smooth ? PBS_SMOOTH : 0), 0,
                     parent, id, control, window_);
  }
  std::string ShownText() const override {
    // The position the bar shows, as a decimal string.
    return std::to_string(SendMessageW(hwnd, PBM_GETPOS, 0, 0));
  }

 protected:
  bool SyncKind(bool fresh) override {
    if (fresh || minimum_ != control.minimum || maximum_ != control.maximum) {
      minimum_ = control.minimum;
      maximum_ = control.maximum;
      // The maximum is raised to the minimum when it is lower: a minimum of 10 and a maximum of 5
      // give the range 10 to 10.
      SendMessageW(hwnd, PBM_SETRANGE32, minimum_, std::max(minimum_, maximum_));
    }
    const int position =
        std::clamp(control.position, control.minimum, std::max(control.minimum, control.maximum));
    // Set only when it differs, so an unchanged bar gets no message.
    if (SendMessageW(hwnd, PBM_GETPOS, 0, 0) != position)
      SendMessageW(hwnd, PBM_SETPOS, position, 0);
    return false;
  }

 private:
  int minimum_ = 0, maximum_ = 0;
};

class DriveListBinding : public Binding {
 public:
  using Binding::Binding;
  void Create(HWND parent, int id) override {
    Control dropped = control;
    // The window covers the closed field and the dropped list; ShownRect reports only the field.
    dropped.height += kDropPixels;  // the list that drops down
    hwnd =
        MakeChild(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL,
                  0, parent, id, dropped, window_);
  }
  void Command(int, int code) override {
    // Arrows on the closed selector choose at once; in the dropped list,
    // only the entry taken.
    const bool dropped = SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
    // With the list closed every selection change counts; with it open, only the entry finally
    // taken.
    if ((code == CBN_SELCHANGE && !dropped) || code == CBN_SELENDOK) {
      const int index = static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
      window_.Fire([this, index] { ChooseEntry(control, index); });
    }
  }
  void MeasureItem(MEASUREITEMSTRUCT& m) override {
    m.itemHeight = ItemHeight(static_cast<int>(m.itemID));
  }
  void Rescale(const RECT& client) override {
    // Item -1 sets the selection field's height and item 0 that of every row, as the rows have a
    // fixed height.
    for (int item : {-1, 0})
      SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(item), ItemHeight(item));
    Binding::Rescale(client);
  }
  void DrawItem(const DRAWITEMSTRUCT& d) override {
    // Rows outside the cached list, such as -1 for an empty combo, are not drawn.
    if (d.itemID < rows_.size()) DrawRow(d, rows_[d.itemID], false, window_);
  }
  std::string ShownText() const override {
    const int index = static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
    // The text of the selected row, or empty when nothing is selected.
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[index].text : "";
  }

 private:
  // The selection field (item -1) fits the control's height inside the
  // border; the rows fit their icons.
  int ItemHeight(int item) const {
    // The field is the control's height less Px(6) for the border, at least 1: at 96 dpi a height
    // of 21 gives 15.
    return item == -1 ? std::max(window_.Px(control.height) - window_.Px(6), 1)
                      : window_.Px(kIconPixels);
  }

 protected:
  bool SyncKind(bool fresh) override {
    if (fresh || rows_ != control.rows) {
      rows_ = control.rows;
      SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
      for (const ListRow& r : rows_)
        SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(r.text).c_str()));
    }
    // -1 clears the selection.
    if (SendMessageW(hwnd, CB_GETCURSEL, 0, 0) != control.itemIndex)
      SendMessageW(hwnd, CB_SETCURSEL, control.itemIndex, 0);
    return false;
  }

 private:
  std::vector<ListRow> rows_;
};

class FolderListBinding : public Binding {
 public:
  using Binding::Binding;
  void Create(HWND parent, int id) override {
    hwnd = MakeChild(
        WC_LISTBOXW,
        LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
        WS_EX_CLIENTEDGE, parent, id, control, window_);
  }
  void Command(int, int code) override {
    // The selected row is read first and used by both notifications.
    const int row = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
    if (code == LBN_SELCHANGE) window_.Fire([this, row] { HighlightRow(control, row); });
    if (code == LBN_DBLCLK) window_.Fire([this, row] { OpenRow(control, row); });
  }
  void MeasureItem(MEASUREITEMSTRUCT& m) override { m.itemHeight = RowHeight(); }
  void Rescale(const RECT& client) override {
    // With a fixed row height, row 0's height applies to all rows.
    SendMessageW(hwnd, LB_SETITEMHEIGHT, 0, RowHeight());
    Binding::Rescale(client);
  }
  void DrawItem(const DRAWITEMSTRUCT& d) override {
    if (d.itemID < rows_.size()) DrawRow(d, rows_[d.itemID], true, window_);
  }
  std::string ShownText() const override {
    std::string all;
    // Each row is followed by "\n": two rows give "A\nB\n", and no rows give "".
    for (const ListRow& r : rows_) all += r.text + "\n";
    return all;
  }

 protected:
  int RowHeight() const {
    // The form's row height when set, else the icon height, scaled.
    return window_.Px(control.itemHeight > 0 ? control.itemHeight : kIconPixels);
  }
  bool SyncKind(bool fresh) override {
    if (fresh || rows_ != control.rows) {
      rows_ = control.rows;
      // Drawing is off while the list is refilled and the whole list is repainted once at the end.
      SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
      SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
      for (const ListRow& r : rows_)
        SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(r.text).c_str()));
      SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Changed only when it differs; -1 clears the selection.
    if (SendMessageW(hwnd, LB_GETCURSEL, 0, 0) != control.itemIndex)
      SendMessageW(hwnd, LB_SETCURSEL, control.itemIndex, 0);
    return false;
  }

 private:
  std::vector<ListRow> rows_;
};

}  // namespace

void ForgetName(HWND w) {
  // RemovePropW returns the atom stored by MakeChild, or 0 when the window has none.
  const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(RemovePropW(w, kNameProperty)));
  if (atom != 0) GlobalDeleteAtom(atom);
}

HBRUSH Binding::CtlColor(HDC dc, HWND from) {
  // Returning null leaves the default colours in place.
  if (HighContrast()) return nullptr;  // the system's colours throughout
  if (control.font.color != kColorDefault) SetTextColor(dc, TextColorOf(control.font.color));
  // A transparent control takes the window's background brush for its place, so its surroundings
  // show through.
  if (control.transparent) {
    SetBkMode(dc, TRANSPARENT);
    return window_.BackgroundBrush(from);
  }
  // Without a colour of its own, the default background is kept.
  if (control.color == kColorDefault) return nullptr;
  SetBkColor(dc, ColorOf(control.color));
  return BrushOf(control.color);
}

std::string Binding::ShownText() const { return Narrow(WindowText(hwnd)); }

bool Binding::ShownVisible() const {
  // IsWindowVisible also checks the parents.
  if (hwnd != nullptr) return IsWindowVisible(hwnd) != FALSE;
  // A drawn control counts as shown only if it is meant to be visible and its container is on
  // screen.
  if (!drawnVisible_) return false;
  HWND container = window_.ContainerOf(control);
  return container != nullptr && IsWindowVisible(container);
}

RECT Binding::ShownRect() const {
  // Drawn kinds report the rectangle they were last drawn in.
  if (hwnd == nullptr) return drawnRect_;
  RECT r;
  GetWindowRect(hwnd, &r);
  // Screen coordinates are turned into the parent's client coordinates, both corners at once.
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  // The drive selector reports its field only, without the dropped list's height.
  if (control.kind == ControlKind::DriveList) r.bottom = r.top + window_.Px(control.height);
  return r;
}

void Binding::SetText(HWND w, const std::string& text) {
  // Compared first, so unchanged text causes no WM_SETTEXT and no repaint.
  if (Narrow(WindowText(w)) != text) SetWindowTextW(w, Widen(text).c_str());
}

void Binding::Rescale(const RECT& client) {
  // TRUE: redrawn at once with the font for the new resolution.
  if (hwnd != nullptr)
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control.font, window_.dpi())),
                 TRUE);
  // Not fresh: only what changed after the rescale is updated.
  Sync(false, client);
}

bool Binding::Sync(bool fresh, const RECT& client) {
  const RECT place = window_.PlaceOf(control, client);
  if (hwnd == nullptr) {
    // Drawn by the container: redrawn where it was and where it goes.
    const std::string text = control.caption;
    // Nothing is done unless visibility, place or text changed, or the binding is fresh.
    if (fresh || drawnVisible_ != control.visible || !EqualRect(&drawnRect_, &place) ||
        drawnText_ != text) {
      HWND container = window_.ContainerOf(control);
      // The old place is invalidated before the fields change and the new one after, so both areas
      // are repainted; a fresh binding had no old place.
      if (!fresh) InvalidateRect(container, &drawnRect_, FALSE);
      drawnVisible_ = control.visible;
      drawnRect_ = place;
      drawnText_ = text;
      InvalidateRect(container, &drawnRect_, FALSE);
      window_.BackgroundChanged();
      // A drawn kind's SyncKind cannot report remade windows; Sync returns false for it.
      SyncKind(fresh);
    }
    return false;
  }
  // Compared with the shown rectangle, which leaves out the drive selector's dropped list, so the
  // drop height is added back when moving.
  const RECT now = ShownRect();
  if (!EqualRect(&place, &now))
    SetWindowPos(hwnd, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top +
                     (control.kind == ControlKind::DriveList ? window_.Px(kDropPixels) : 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // Enabled or disabled only when the state shown differs.
  if ((IsWindowEnabled(hwnd) != FALSE) != control.enabled) EnableWindow(hwnd, control.enabled);
  // Kind-specific state is set before the window is shown, so it never appears with old contents.
  const bool remade = SyncKind(fresh);
  // The style bit is read rather than IsWindowVisible, so a control inside a hidden parent is not
  // shown again on every sync; SW_SHOWNA does not activate it.
  const bool shown = (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown != control.visible) ShowWindow(hwnd, control.visible ? SW_SHOWNA : SW_HIDE);
  return remade;
}

std::unique_ptr<Binding> MakeBinding(Control& c, FormWindow& window) {
  switch (c.kind) {
    case ControlKind::Panel:
      return std::make_unique<PanelBinding>(c, window);
    case ControlKind::Image:
      return std::make_unique<ImageBinding>(c, window);
    case ControlKind::Label:
      return std::make_unique<LabelBinding>(c, window);
    case ControlKind::CheckBox:
      return std::make_unique<CheckBoxBinding>(c, window);
    case ControlKind::RadioGroup:
      return std::make_unique<RadioGroupBinding>(c, window);
    case ControlKind::Memo:
      return std::make_unique<EditBinding>(c, window, true);
    case ControlKind::Edit:
      return std::make_unique<EditBinding>(c, window, false);
    case ControlKind::Button:
      return std::make_unique<ButtonBinding>(c, window);
    case ControlKind::ProgressBar:
      return std::make_unique<ProgressBarBinding>(c, window);
    case ControlKind::Bevel:
      return std::make_unique<BevelBinding>(c, window);
    case ControlKind::DriveList:
      return std::make_unique<DriveListBinding>(c, window);
    case ControlKind::FolderList:
      return std::make_unique<FolderListBinding>(c, window);
  }
  // Kinds not listed above have no binding, and the caller gets null.
  return nullptr;
}

}  // namespace morv
