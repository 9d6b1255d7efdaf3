// The tests' rendering over the Win32 port: messages sent to the native
// windows, keys through the port's own dispatch as the queue would bring
// them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "../rendering.h"
#include "ui/win32/form_window.h"
#include "ui/win32/win32_port.h"

namespace morv {
namespace {

// Actions queued by Later, keyed by the id SetTimer returned for them; RunLater takes each one out
// when its timer fires, so the map holds only actions still waiting.
std::map<UINT_PTR, std::function<void()>> g_later;

void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD) {
  // A thread timer fires again at every idle pass of the loop, so it is killed first and each
  // action runs once. The action is moved out and its entry erased before it runs, so an action
  // that calls Later again gets an entry of its own.
  KillTimer(nullptr, id);
  auto action = std::move(g_later.at(id));
  g_later.erase(id);
  // A fault is the test's, not a reason to unwind through the system's loop.
  try {
    action();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

// The form window of w, when it is one of ours.
FormWindow* FormWindowOf(HWND w) {
  // The class name is read into 16 characters; a longer name is cut short and so cannot equal
  // "MorvForm". The user data is taken for a FormWindow only after that check, since other windows
  // keep their own values there.
  wchar_t cls[16] = {};
  if (w == nullptr || GetClassNameW(w, cls, 16) == 0 || std::wstring(cls) != L"MorvForm")
    return nullptr;
  return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
}

// The shared tests' rendering over a Win32Port. Queries read the native windows directly, and
// actions are window messages or keys passed through the port's Dispatch. forms_ lists the bound
// forms so that a change of colour scheme can repaint each one, and saved_ keeps the system
// colours that high contrast replaced.
class Win32Rendering : public Rendering {
 public:
  explicit Win32Rendering(const std::string& title) : port_(title) {}
  UiPort& port() override { return port_; }
  void Bind(Form& form) override {
    port_.Bind(form);
    forms_.push_back(&form);
  }
  void Unbind(Form& form) override {
    port_.Unbind(form);
    // Erase and remove drop every entry for the form, so a form bound twice is forgotten at once.
    forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
  }
  ~Win32Rendering() override {
    // System colours are shared by the whole session, so a test that leaves high contrast on has
    // them put back here.
    if (!saved_.empty()) SetHighContrast(false);
  }
  void SyncAll() override { port_.SyncAll(); }
  void Later(std::function<void()> action) override {
    // A zero-period timer with no window: the action runs on a later pass of this thread's message
    // loop, never inside Later.
    g_later[SetTimer(nullptr, 0, 0, RunLater)] = std::move(action);
  }

  void Click(Form& form, const std::string& name, int item) override {
    Binding& b = BindingOf(form, name);
    // Folder list rows have no windows of their own, so a row is clicked with a button down and up
    // at the middle of its rectangle. For example, a row from (0, 16) to (200, 32) is clicked at
    // (100, 24). Other controls take BM_CLICK on their own window or on the item's window.
    if (b.control.kind == ControlKind::FolderList && item >= 0) {
      RECT row{};
      SendMessageW(b.hwnd, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&row));
      const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
      SendMessageW(b.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(b.hwnd, WM_LBUTTONUP, 0, at);
      return;
    }
    SendMessageW(Window(form, name, item), BM_CLICK, 0, 0);
  }
  void Focus(Form& form, const std::string& name, int item) override {
    Of(form).Focus(BindingOf(form, name).control, item);
  }
  void Press(Key key) override {
    // Indexed by the Key's value, so the order follows the enum. VK_TAB appears twice because
    // BackTab is sent as Tab with Shift down, which is set below.
    static constexpr WPARAM keys[] = {VK_RETURN, VK_ESCAPE, VK_LEFT, VK_UP,   VK_RIGHT,
                                      VK_DOWN,   VK_TAB,    VK_TAB,  VK_SPACE};
    // The port reads Shift from the keyboard's state, as the queue leaves it.
    BYTE state[256];
    GetKeyboardState(state);
    // Shift's former state is kept and restored after the key, so a pressed Shift does not leak
    // into later keys; 0x80 marks a key as down.
    const BYTE shift = state[VK_SHIFT];
    state[VK_SHIFT] = key == Key::BackTab ? 0x80 : 0;
    SetKeyboardState(state);
    HWND target = Target();
    // An lParam of 1 is a repeat count of one for a fresh press.
    MSG message{target, WM_KEYDOWN, keys[static_cast<int>(key)], 1, 0, {}};
    port_.Dispatch(message);
    // A button acts when its key comes up.
    if (key == Key::Space && IsWindow(target)) {
      // 0xC0000001 is a repeat count of 1 with bit 30 (the key was down) and bit 31 (the key is
      // released) set. The IsWindow check skips this when the key down already destroyed the
      // target.
      MSG up{target, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u), 0, {}};
      port_.Dispatch(up);
    }
    state[VK_SHIFT] = shift;
    SetKeyboardState(state);
  }
  void Type(char letter, bool alt) override {
    // As the queue brings a key once translated; bit 29: Alt was down.
    MSG message{Target(),
                static_cast<UINT>(alt ? WM_SYSCHAR : WM_CHAR),
                static_cast<WPARAM>(letter),
                alt ? LPARAM{1 << 29} + 1 : 1,
                0,
                {}};
    port_.Dispatch(message);
  }
  void TypeOver(const std::string& text) override {
    HWND w = Target();
    // Everything is selected first so that the typed characters replace it. Each character goes
    // straight to the window as WM_CHAR, not through the port's dispatch.
    SendMessageW(w, EM_SETSEL, 0, -1);
    for (wchar_t c : Widen(text)) SendMessageW(w, WM_CHAR, c, 1);
  }
  void CloseTop() override { SendMessageW(GetActiveWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); }

  std::string Focused() override {
    HWND w = GetFocus();
    // The control's name is kept as a global atom in a window property whose handle value is the
    // atom. With no focus or no property the atom is 0 and the name is empty.
    const auto atom = static_cast<ATOM>(
        reinterpret_cast<UINT_PTR>(w != nullptr ? GetPropW(w, kNameProperty) : nullptr));
    wchar_t name[64] = {};
    return atom != 0 && GlobalGetAtomNameW(atom, name, 64) > 0 ? Narrow(name) : "";
  }
  bool Checked(Form& form, const std::string& name, int item) override {
    return SendMessageW(Window(form, name, item), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  bool Visible(Form& form, const std::string& name) override {
    // An empty name asks about the form's own window.
    return name.empty() ? IsWindowVisible(Of(form).hwnd()) != FALSE
                        : BindingOf(form, name).ShownVisible();
  }
  bool Enabled(Form& form, const std::string& name) override {
    return IsWindowEnabled(Window(form, name)) != FALSE;
  }
  Rect PlaceOf(Form& form, const std::string& name) override {
    RECT r{};
    if (name.empty())
      GetClientRect(Of(form).hwnd(), &r);
    else
      r = BindingOf(form, name).ShownRect();
    // RECT corners become origin and size, e.g. (10, 20, 110, 45) gives width 100 and height 25.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  Rect FrameOf(Form& form) override {
    RECT r{};
    GetWindowRect(Of(form).hwnd(), &r);
    // Only the frame's size is compared, so its place on the screen is dropped.
    return {0, 0, r.right - r.left, r.bottom - r.top};
  }
  int FontPixels(Form& form, const std::string& name) override {
    auto font = reinterpret_cast<HFONT>(SendMessageW(Window(form, name), WM_GETFONT, 0, 0));
    LOGFONTW f{};
    // lfHeight is negative for a character height and positive for a cell height; abs gives pixels
    // either way. The result is 0 when the control has no font or the font cannot be read.
    return font != nullptr && GetObjectW(font, sizeof f, &f) ? std::abs(f.lfHeight) : 0;
  }
  bool Above(Form& form, const std::string& upper, const std::string& lower) override {
    const HWND below = Window(form, lower);
    // Walks the z-order downward from upper; meeting lower means upper is above it. The end of the
    // chain gives false, as it does when the two windows are not siblings.
    for (HWND w = GetWindow(Window(form, upper), GW_HWNDNEXT); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT))
      if (w == below) return true;
    return false;
  }
  std::string Caption(Form& form, const std::string& name) override {
    if (!name.empty()) return BindingOf(form, name).ShownText();
    wchar_t title[256] = {};
    GetWindowTextW(Of(form).hwnd(), title, 256);
    return Narrow(title);
  }
  std::string BoxText() override {
    // A message box is a form window with a binding named "text"; any other active window gives
    // "".
    FormWindow* box = FormWindowOf(GetActiveWindow());
    Binding* text = box != nullptr ? box->BindingOf("text") : nullptr;
    return text != nullptr ? text->ShownText() : "";
  }
  bool OwnedBy(Form* form, Form& owner) override {
    // A null form stands for the active window.
    HWND w = form != nullptr ? Of(*form).hwnd() : GetActiveWindow();
    return w != nullptr && GetWindow(w, GW_OWNER) == Of(owner).hwnd();
  }
  bool OnTaskbar(Form* form) override {
    // The shell's rule: unowned, or asking for a button, and no tool window.
    HWND w = form != nullptr ? Of(*form).hwnd() : GetActiveWindow();
    const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    return (GetWindow(w, GW_OWNER) == nullptr || (ex & WS_EX_APPWINDOW) != 0) &&
           (ex & WS_EX_TOOLWINDOW) == 0;
  }
  bool BoxFrame(Form* form) override {
    HWND w = form != nullptr ? Of(*form).hwnd() : GetActiveWindow();
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    // A box frame here has neither a minimize nor a maximize box, has the modal dialog frame, and
    // has no small or big icon.
    return (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0 && (ex & WS_EX_DLGMODALFRAME) != 0 &&
           SendMessageW(w, WM_GETICON, ICON_SMALL, 0) == 0 &&
           SendMessageW(w, WM_GETICON, ICON_BIG, 0) == 0;
  }
  std::vector<std::string> ReadableTexts(Form* form) override {
    // What the system's accessibility proxies read: the visible windows' texts.
    std::vector<std::string> texts;
    HWND w = form != nullptr ? Of(*form).hwnd() : GetActiveWindow();
    EnumChildWindows(
        w,
        [](HWND child, LPARAM all) CALLBACK -> BOOL {
          wchar_t text[512] = {};
          // EnumChildWindows visits all descendants, not only direct children. Hidden windows and
          // windows with no text are skipped, and texts beyond 511 characters are cut.
          if (IsWindowVisible(child) && GetWindowTextW(child, text, 512) > 0)
            reinterpret_cast<std::vector<std::string>*>(all)->push_back(Narrow(text));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
  }
  void SetHighContrast(bool on) override {
    // Wine keeps no high-contrast mode: the scheme is set, and the mode
    // given to the rendering as the system would tell it.
    static const int kElements[] = {COLOR_WINDOW,  COLOR_WINDOWTEXT,    COLOR_BTNFACE,
                                    COLOR_BTNTEXT, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT};
    static const COLORREF kBlack[] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 0),
                                      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 255, 255)};
    // saved_ also records that the scheme was changed. Turning on twice keeps the first saved
    // colours, and turning off when nothing was saved leaves the colours alone. The two arrays are
    // paired by index, six entries each.
    if (on && saved_.empty()) {
      for (int e : kElements) saved_.push_back(GetSysColor(e));
      SetSysColors(6, kElements, kBlack);
    } else if (!on && !saved_.empty()) {
      SetSysColors(6, kElements, saved_.data());
      saved_.clear();
    }
    // The mode is passed on and every bound form is repainted even when the scheme was already as
    // asked.
    morv::SetHighContrast(on);
    for (auto* form : forms_) Refresh(*form);
  }
  std::map<uint32_t, int> Colours(Form& form, const std::string& name) override {
    // What the window shows there, its children's painting included. Read
    // from the window, not the screen: Wine hands a window's pixels to the
    // X server some time after they were painted.
    Binding& b = BindingOf(form, name);
    HWND top = Of(form).hwnd();
    RECT r = b.ShownRect();
    // The shown rectangle is in the client coordinates of the control's parent, or of its
    // container for a control without a window of its own. It is mapped into the top window's
    // client area, where the copy is taken.
    MapWindowPoints(b.hwnd != nullptr ? GetParent(b.hwnd) : Of(form).ContainerOf(b.control), top,
                    reinterpret_cast<POINT*>(&r), 2);
    // Painted at once with all children, so the copy shows the current state.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const int width = r.right - r.left, height = r.bottom - r.top;
    BITMAPINFO info{};
    // A negative height makes the bitmap top-down, so row 0 is the top row; 32 bits give one
    // uint32 per pixel.
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC window = GetDC(top);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, window, r.left, r.top, SRCCOPY);
    // Makes sure the copy has landed in the section's bits before they are read.
    GdiFlush();
    std::map<uint32_t, int> colours;
    for (int i = 0; i < width * height; ++i)
      ++colours[static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF];
    // The old bitmap is selected back first, since a bitmap still selected into a device context
    // cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(top, window);
    return colours;
  }

 private:
  // Throws instead of returning null, so a query about an unbound form fails the test with a
  // message.
  FormWindow& Of(Form& form) {
    FormWindow* w = port_.WindowOf(form);
    if (w == nullptr) throw std::runtime_error("no window for the form");
    return *w;
  }
  Binding& BindingOf(Form& form, const std::string& name) {
    Binding* b = Of(form).BindingOf(name);
    if (b == nullptr) throw std::runtime_error("no control " + name);
    return *b;
  }
  HWND Window(Form& form, const std::string& name, int item = -1) {
    Binding& b = BindingOf(form, name);
    // An item of -1 means the control's own window; otherwise at() picks the item's window and
    // throws when the index is out of range.
    return item < 0 ? b.hwnd : b.Items().at(static_cast<size_t>(item));
  }
  void Refresh(Form& form) {
    FormWindow& w = Of(form);
    w.BackgroundChanged();
    // Erase and frame flags repaint the background and the non-client area too, not only the
    // client contents.
    RedrawWindow(w.hwnd(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  static HWND Target() {
    HWND w = GetFocus();
    // Keys and typed text always go to the focused window; without one the test fails here.
    if (w == nullptr) throw std::runtime_error("no focus");
    return w;
  }

  Win32Port port_;
  std::vector<Form*> forms_;
  std::vector<COLORREF> saved_;
};

}  // namespace

// The factory through which the shared tests get this rendering.
std::unique_ptr<Rendering> MakeRendering(const std::string& title) {
  return std::make_unique<Win32Rendering>(title);
}

}  // namespace morv
