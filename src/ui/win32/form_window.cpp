/*
 * Keeps one top-level Win32 window in step with a form: the constructor creates it, makes one
 * binding per control (containers first) and syncs them all. The one window procedure serves both
 * the form window and the container windows the bindings make. It routes notifications, colour and
 * owner-draw requests back to the binding that owns the sending window, and paints the windowless
 * controls of each container off screen. Keys go through HandleKey and HandleLetter to the form's
 * rules, and Fire runs the resulting action unless a Sync is in progress. Transparent windows get
 * pattern brushes cached in backgrounds_, which BackgroundChanged drops whenever what lies beneath
 * them may have changed.
 */
#include "ui/win32/form_window.h"

#include <commctrl.h>

#include "ui/win32/win32_port.h"

namespace morv {

namespace {

// The form class is the same as the container class plus CS_DBLCLKS; both use WindowProc.
constexpr wchar_t kFormClass[] = L"MorvForm";
constexpr wchar_t kContainerClass[] = L"MorvContainer";
// Control identifiers: a block per control, its items after it.
constexpr int kFirstId = 1000, kIdsPerControl = 16;

// Routes messages to the FormWindow passed as creation data, stored in GWLP_USERDATA at
// WM_NCCREATE. Messages before that, or after the destructor clears the pointer, get the default
// handling.
LRESULT CALLBACK WindowProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  return window != nullptr ? window->Proc(w, message, wp, lp) : DefWindowProcW(w, message, wp, lp);
}

}  // namespace

// The container class is registered first; the same structure is then reused with a style and
// another name for the form class.
void RegisterWindowClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = WindowProc;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.lpszClassName = kContainerClass;
  RegisterClassExW(&c);
  c.style = CS_DBLCLKS;
  c.lpszClassName = kFormClass;
  RegisterClassExW(&c);
}

// The order matters: styles before CreateWindowExW, dpi_ before Layout, and hwnd_ before the
// bindings, whose top-level controls take it as their container.
FormWindow::FormWindow(Form& form, Win32Port& port, HWND owner)
    : form_(form), port_(port), owner_(owner) {
  RegisterWindowClasses();
  style_ = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (form.sizeable) style_ |= WS_THICKFRAME;
  if (form.minimizeBox) style_ |= WS_MINIMIZEBOX;
  if (form.maximizeBox) style_ |= WS_MAXIMIZEBOX;
  // A box's frame: no icon of its own, and a dialog to the window manager.
  if (form.dialogFrame) {
    style_ |= WS_POPUP | DS_MODALFRAME;
    exStyle_ |= WS_EX_DLGMODALFRAME;
  }
  // Owned by a window not shown yet (the start-up failure box), it would
  // have no taskbar button and could hide behind other programs.
  if (owner != nullptr && !IsWindowVisible(owner)) exStyle_ |= WS_EX_APPWINDOW;
  hwnd_ = CreateWindowExW(exStyle_, kFormClass, Widen(form.caption).c_str(), style_, CW_USEDEFAULT,
                          CW_USEDEFAULT, 0, 0, owner, nullptr, GetModuleHandleW(nullptr), this);
  // The window has no place yet, so an owned window takes the owner's resolution.
  dpi_ = WindowDpi(owner != nullptr ? owner : hwnd_);
  if (!form.icon.empty() && !form.dialogFrame) {
    // The program's own icon, the first of its resources.
    for (auto [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
      const int size = GetSystemMetrics(metric);
      // LR_SHARED leaves the handle to the system, so it is never destroyed here.
      HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size,
                               size, LR_SHARED);
      if (icon != nullptr) SendMessageW(hwnd_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
  }
  Layout();
  // The n-th control gets id 1000 + 16n (the third: 1032), with its items' ids after it. byId_
  // maps only that first id, which WM_MEASUREITEM and WM_DRAWITEM look up.
  int id = kFirstId;
  // Containers come first so that ContainerOf finds a parent's binding and window already made.
  for (Control* c : form.ContainersFirst()) {
    bindings_.push_back(MakeBinding(*c, *this));
    Binding* b = bindings_.back().get();
    byControl_[c] = b;
    byId_[id] = b;
    b->Create(ContainerOf(*c), id);
    id += kIdsPerControl;
  }
  Sync();
}

void FormWindow::Layout() {
  // The frame starts as the client area in pixels. Unless the form's size is already the outer
  // one, it is grown by the frame for the current styles.
  RECT frame{0, 0, Px(form_.clientWidth), Px(form_.clientHeight)};
  if (!form_.outerSize) {
    // Windows 10 sizes the frame for a given resolution; before it, the
    // system's is the only one.
    using Adjust = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
    // Looked up once per process; a null result or a failed call falls back to the
    // resolution-blind adjustment.
    static auto* forDpi = reinterpret_cast<Adjust*>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (forDpi == nullptr || !forDpi(&frame, style_, FALSE, exStyle_, dpi_))
      AdjustWindowRectEx(&frame, style_, FALSE, exStyle_);
  }
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Computing right as Px(left + width) rather than Px(left) + Px(width) gives a control's right
// edge and a neighbour's equal left edge the same pixel.
RECT FormWindow::PlaceOf(const Control& c, const RECT& client) const {
  if (FillsClientArea(c)) return client;
  // Edges, not sizes, are scaled: what touches at 96 dpi touches at any.
  return {Px(c.left), Px(c.top), Px(c.left + c.width), Px(c.top + c.height)};
}

// Names are dropped from every descendant window before destruction. The user data is cleared so
// messages sent during DestroyWindow no longer reach this object, and the cached background
// brushes are freed.
FormWindow::~FormWindow() {
  EnumChildWindows(
      hwnd_,
      [](HWND w, LPARAM) CALLBACK -> BOOL {
        ForgetName(w);
        return TRUE;
      },
      0);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
  BackgroundChanged();
}

Binding* FormWindow::BindingOf(const std::string& name) const {
  const Control* c = form_.Find(name);
  return c != nullptr ? byControl_.at(c) : nullptr;
}

// Linear search over all bindings. item is -1 when w is the control's own window, else the index
// of w among its items. A null w gives null.
Binding* FormWindow::BindingOfWindow(HWND w, int* item) const {
  *item = -1;
  if (w == nullptr) return nullptr;
  for (const auto& b : bindings_) {
    if (b->hwnd == w) return b.get();
    const std::vector<HWND> items = b->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == w) {
        *item = static_cast<int>(i);
        return b.get();
      }
  }
  return nullptr;
}

HWND FormWindow::ContainerOf(const Control& c) const {
  return c.parent != nullptr ? byControl_.at(c.parent)->hwnd : hwnd_;
}

const Control* FormWindow::ControlOfContainer(HWND container) const {
  for (const auto& b : bindings_)
    if (b->hwnd == container) return &b->control;
  return nullptr;
}

// Actions raised by the windows' own notifications while Sync changes them are dropped, as are
// empty actions.
void FormWindow::Fire(const std::function<void()>& action) {
  if (syncing_ || !action) return;
  port_.Call(action);
}

void FormWindow::Sync() {
  // A handler may disable, hide or cover the control that has the focus:
  // the system would leave the focus nowhere, and the keys with it.
  int item = -1;
  // The focus is read before anything changes, so FocusKept can decide where it must go
  // afterwards.
  Control* focused = Focused(&item);
  syncing_ = true;
  const std::string caption = form_.caption;
  // The extra character leaves room for the terminator; the string is then cut to the count
  // actually copied. The caption is set only when it differs.
  std::wstring shown(GetWindowTextLengthW(hwnd_) + 1, L'\0');
  shown.resize(GetWindowTextW(hwnd_, shown.data(), static_cast<int>(shown.size())));
  if (Narrow(shown) != caption) SetWindowTextW(hwnd_, Widen(caption).c_str());
  RECT client;
  GetClientRect(hwnd_, &client);
  // Only the first Sync passes fresh as true to the bindings.
  const bool first = !synced_;
  for (auto& b : bindings_) b->Sync(first, client);
  synced_ = true;
  SyncStacking();
  // Cleared before Focus, so focus changes made here are no longer in the syncing state.
  syncing_ = false;
  // A control is only told to take the focus here when FocusKept names one; otherwise the focus
  // stays where it was.
  const KeyAction kept = FocusKept(form_, focused);
  if (kept.focus != nullptr) Focus(*kept.focus, kept.item);
}

// Runs only when the form's control order changed. Each windowed control is raised to the top in
// list order, so the last ends topmost. Reader windows are then pushed to the bottom in reverse,
// so the first lies lowest.
void FormWindow::SyncStacking() {
  std::vector<const Control*> order;
  for (const auto& c : form_.controls()) order.push_back(c.get());
  if (order == lastOrder_) return;
  lastOrder_ = order;
  for (const Control* c : order)
    if (HWND w = byControl_.at(c)->hwnd)
      SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // What a container draws lies beneath its windows, and so do the windows
  // that only give its texts to assistive tools.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (HWND w = byControl_.at(*it)->Reader())
      SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  BackgroundChanged();
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void FormWindow::Show() {
  // Synced first, so the window is shown with the form's current state.
  Sync();
  if (!shown_ && form_.centered) {
    // On the monitor the user looks at: the owner's, else the mouse's.
    POINT mouse{};
    GetCursorPos(&mouse);
    HMONITOR monitor = owner_ != nullptr && IsWindowVisible(owner_)
                           ? MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST)
                           : MonitorFromPoint(mouse, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const RECT area = info.rcWork;
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Centred in the work area, which excludes the taskbar. For example, a 1920-pixel-wide area
    // and an 800-pixel frame give left 560.
    SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shown_ = true;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  // The focus is only restored when the window really became active; SetForegroundWindow can be
  // refused.
  if (GetActiveWindow() == hwnd_) RestoreFocus();
  UpdateWindow(hwnd_);
}

void FormWindow::Hide() {
  HWND focus = GetFocus();
  // Only a focus inside this window is remembered, for RestoreFocus.
  if (focus != nullptr && IsChild(hwnd_, focus)) lastFocus_ = focus;
  ShowWindow(hwnd_, SW_HIDE);
}

// It tries, in order: the last focused window if its control is still reachable, the form's first
// focus, what Tab from no control gives, and finally the form window itself, so keys still arrive.
void FormWindow::RestoreFocus() {
  int item = -1;
  if (Binding* b = BindingOfWindow(lastFocus_, &item);
      b != nullptr && Reachable(form_, b->control)) {
    Focus(b->control, item);
    return;
  }
  if (form_.firstFocus != nullptr && Reachable(form_, *form_.firstFocus)) {
    Focus(*form_.firstFocus);
    return;
  }
  const KeyAction first = KeyFor(form_, nullptr, -1, Key::Tab);
  if (first.focus != nullptr) {
    Focus(*first.focus, first.item);
  } else {
    SetFocus(hwnd_);
  }
}

void FormWindow::Focus(const Control& c, int item, bool byTab) {
  Binding& b = *byControl_.at(&c);
  const std::vector<HWND> items = b.Items();
  // An item index outside the items falls back to the control's own window. A control drawn by its
  // container has none, and nothing happens.
  HWND target = item >= 0 && item < static_cast<int>(items.size()) ? items[item] : b.hwnd;
  if (target == nullptr) return;
  focusing_ = true;
  SetFocus(target);
  focusing_ = false;
  // EM_SETSEL from 0 to -1 selects all the text.
  if (byTab && c.kind == ControlKind::Edit) SendMessageW(target, EM_SETSEL, 0, -1);
}

Control* FormWindow::Focused(int* item) const {
  Binding* b = BindingOfWindow(GetFocus(), item);
  return b != nullptr ? &b->control : nullptr;
}

bool FormWindow::HandleKey(HWND target, Key key) {
  int item = -1;
  Binding* b = BindingOfWindow(target, &item);
  // A dropped list takes its own keys.
  if (b != nullptr && b->control.kind == ControlKind::DriveList &&
      SendMessageW(b->hwnd, CB_GETDROPPEDSTATE, 0, 0))
    return false;
  // With no binding found, the rules are asked with no control and item -1.
  const KeyAction action = KeyFor(form_, b != nullptr ? &b->control : nullptr, item, key);
  if (!action.used) return false;
  if (action.focus != nullptr)
    Focus(*action.focus, action.item, key == Key::Tab || key == Key::BackTab);
  Fire(action.run);
  return true;
}

bool FormWindow::HandleLetter(HWND target, wchar_t letter, bool alt) {
  int item = -1;
  Binding* b = BindingOfWindow(target, &item);
  const KeyAction action = LetterFor(form_, b != nullptr ? &b->control : nullptr, letter, alt);
  if (!action.used) return false;
  if (action.focus != nullptr) Focus(*action.focus);
  Fire(action.run);
  return true;
}

void FormWindow::PaintContainer(HWND container, HDC dc) {
  // The form window itself owns the top-level controls, whose parent is null.
  const Control* owner = container == hwnd_ ? nullptr : ControlOfContainer(container);
  RECT client;
  GetClientRect(container, &client);
  const uint32_t color = owner != nullptr ? owner->color : form_.color;
  if (owner != nullptr && owner->transparent) {
    FillRect(dc, &client, BackgroundBrush(container));
  } else {
    FillRect(dc, &client, BrushOf(color));
  }
  // Drawn in the form's control order, so later controls cover earlier ones. Only windowless,
  // visible children of this container are drawn.
  for (const auto& c : form_.controls()) {
    const Binding* b = byControl_.at(c.get());
    if (c->parent == owner && b->hwnd == nullptr && b->ShownVisible()) b->Paint(dc);
  }
}

// Cached per window until BackgroundChanged. The walk climbs past transparent containers to the
// nearest one that paints itself, or to the form window.
HBRUSH FormWindow::BackgroundBrush(HWND w) {
  auto it = backgrounds_.find(w);
  if (it != backgrounds_.end()) return it->second.first;
  // The nearest container that paints its own background.
  HWND container = GetParent(w);
  while (container != hwnd_) {
    const Control* c = ControlOfContainer(container);
    if (c == nullptr || !c->transparent) break;
    container = GetParent(container);
  }
  RECT r;
  GetWindowRect(w, &r);
  // w's screen rectangle in the container's client coordinates. The viewport offset then puts w's
  // top-left corner at the bitmap's origin.
  MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&r), 2);
  HDC screen = GetDC(w);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SetViewportOrgEx(memory, -r.left, -r.top, nullptr);
  PaintContainer(container, memory);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(w, screen);
  HBRUSH brush = CreatePatternBrush(bitmap);
  // The bitmap is kept with the brush because both are deleted together in BackgroundChanged.
  backgrounds_[w] = {brush, bitmap};
  return brush;
}

void FormWindow::BackgroundChanged() {
  for (auto& [w, brush] : backgrounds_) {
    DeleteObject(brush.first);
    DeleteObject(brush.second);
    if (IsWindow(w))
      RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  backgrounds_.clear();
}

LRESULT FormWindow::Proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  int item = -1;
  switch (message) {
    case WM_COMMAND:
      // A WM_COMMAND whose lParam is null, or from a window no binding owns, finds no binding and
      // gets the default handling.
      if (Binding* b = BindingOfWindow(reinterpret_cast<HWND>(lp), &item)) {
        b->Command(item, HIWORD(wp));
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (Binding* b = BindingOfWindow(reinterpret_cast<HWND>(lp), &item))
        if (HBRUSH brush = b->CtlColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)))
          return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      auto it = byId_.find(static_cast<int>(m->CtlID));
      if (it != byId_.end()) {
        it->second->MeasureItem(*m);
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      auto it = byId_.find(static_cast<int>(d->CtlID));
      if (it != byId_.end()) {
        it->second->DrawItem(*d);
        return TRUE;
      }
      break;
    }
    case WM_ERASEBKGND:
      // Nothing is erased here, because WM_PAINT fills the whole client area itself.
      return 1;
    case WM_PAINT: {
      // Drawn off screen first: pictures under text do not flicker.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT client;
      GetClientRect(w, &client);
      HDC memory = CreateCompatibleDC(dc);
      // The bitmap covers the whole client area, but only the invalid rectangle is copied to the
      // screen.
      HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      HGDIOBJ old = SelectObject(memory, bitmap);
      PaintContainer(w, memory);
      BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
             ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintContainer(w, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_SETCURSOR:
      if (port_.GetCursor() == Cursor::HourGlass) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    default:
      break;
  }
  // Container windows stop here; the rest applies to the form window only.
  if (w != hwnd_) return DefWindowProcW(w, message, wp, lp);
  switch (message) {
    case WM_CLOSE:
      // The user's close box: the form decides.
      port_.Call([this] { port_.CloseBox(form_); });
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another resolution: laid out again for it,
      // where the system suggests.
      dpi_ = HIWORD(wp);
      const RECT& to = *reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd_, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      RECT client;
      GetClientRect(hwnd_, &client);
      for (auto& b : bindings_) b->Rescale(client);
      BackgroundChanged();
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      return 0;
    }
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
      // Settings and system colours can change what containers paint, so the cached brushes are
      // dropped and everything redrawn.
      if (message == WM_SETTINGCHANGE && wp == SPI_SETHIGHCONTRAST)
        SetHighContrast(SystemHighContrast());
      BackgroundChanged();
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
    case WM_SIZE: {
      RECT client;
      GetClientRect(hwnd_, &client);
      // Only controls that fill the client area depend on its size, so only they are resynced.
      for (auto& b : bindings_)
        if (FillsClientArea(b->control)) b->Sync(false, client);
      break;
    }
    case WM_ACTIVATE:
      // Losing activation saves the focus. Gaining it while not minimised restores it and returns
      // 0, so the default handling does not set the focus itself.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd_, focus)) lastFocus_ = focus;
      } else if (!HIWORD(wp)) {
        RestoreFocus();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

}  // namespace morv
