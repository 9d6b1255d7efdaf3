#include "ui/win32/win32_port.h"

#include <memory>
#include <vector>

#include "ui/win32/form_window.h"
#include "ui/win32/message_box.h"

namespace morv {

namespace {

// The keys the forms' rules decide; false for the others, and for any
// with Ctrl or Alt held.
bool KeyOf(WPARAM vk, Key* key) {
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  switch (vk) {
    case VK_RETURN:
      *key = Key::Enter;
      return true;
    case VK_ESCAPE:
      *key = Key::Escape;
      return true;
    case VK_TAB:
      *key = GetKeyState(VK_SHIFT) < 0 ? Key::BackTab : Key::Tab;
      return true;
    case VK_LEFT:
      *key = Key::Left;
      return true;
    case VK_UP:
      *key = Key::Up;
      return true;
    case VK_RIGHT:
      *key = Key::Right;
      return true;
    case VK_DOWN:
      *key = Key::Down;
      return true;
    default:
      return false;
  }
}

}  // namespace

Win32Port::Win32Port(std::string title)
    : WindowedPort(
          std::move(title),
          [this](Form& form, FormWindow* owner) {
            return std::make_unique<FormWindow>(form, *this,
                                                owner != nullptr ? owner->hwnd() : nullptr);
          },
          // Owned windows are told by handle, as the system knows them.
          [](const FormWindow& owner, const FormWindow& window) {
            return window.owner() == owner.hwnd();
          }) {
  RegisterWindowClasses();
}

Win32Port::~Win32Port() { windows_.UnbindAll(); }

HWND Win32Port::Owner() const {
  FormWindow* owner = windows_.Owner();
  return owner != nullptr ? owner->hwnd() : nullptr;
}

void Win32Port::Call(const std::function<void()>& handler) {
  RunGuarded(*this, handler);
  SyncAll();
}

void Win32Port::SyncAll() {
  for (auto& [form, window] : windows_) window->Sync();
}

void Win32Port::Dispatch(MSG& message) {
  Key key;
  const bool keyDown = message.message == WM_KEYDOWN && KeyOf(message.wParam, &key);
  const bool letter = message.message == WM_CHAR || message.message == WM_SYSCHAR;
  if (keyDown || letter) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (auto& [form, window] : windows_)
      if (window->hwnd() == root) {
        if (keyDown && window->HandleKey(message.hwnd, key)) return;
        if (letter && window->HandleLetter(message.hwnd, static_cast<wchar_t>(message.wParam),
                                           message.message == WM_SYSCHAR))
          return;
        break;
      }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int Win32Port::Run() {
  MSG message;
  while (!quit_) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
      quit_ = true;
      exitCode_ = static_cast<int>(message.wParam);
      break;
    }
    Dispatch(message);
  }
  return exitCode_;
}

int Win32Port::RunBox(const BoxRequest& request) {
  SyncAll();
  MessageBoxForm box(request, WindowDpi(Owner()));
  RunModal(box);
  return box.answer;
}

void Win32Port::RunErrorBox(const std::string& text) {
  RunBox({text, title_, BoxIcon::Error, BoxButtons::Ok});
}

void Win32Port::RunModal(Form& form) {
  // A form built on the spot (a box, the archive's password prompt) has a
  // window for the time of its loop only; it never owns the others.
  const bool temporary = windows_.BindForLoop(form);
  FormWindow* w = WindowOf(form);
  // Every other window takes no input meanwhile.
  std::vector<HWND> disabled;
  for (auto& [other, window] : windows_)
    if (window.get() != w && IsWindowEnabled(window->hwnd())) {
      EnableWindow(window->hwnd(), FALSE);
      disabled.push_back(window->hwnd());
    }
  SyncAll();
  w->Show();
  MSG message;
  while (!form.closeRequested && !quit_) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
      quit_ = true;
      exitCode_ = static_cast<int>(message.wParam);
      break;
    }
    Dispatch(message);
  }
  // The owner takes input again before this one goes, so that it, not
  // another program, becomes the active window.
  for (HWND h : disabled) EnableWindow(h, TRUE);
  w->Hide();
  if (temporary) Unbind(form);
}

void Win32Port::OpenWindow(Form& form) {
  if (FormWindow* w = WindowOf(form)) w->Show();
}

void Win32Port::CloseWindow(Form& form) {
  FormWindow* w = WindowOf(form);
  // A modal loop hides its own window when it ends.
  if (w == nullptr || InModalLoop(form)) return;
  w->Hide();
  // The main window going away ends the program, nested loops included.
  if (windows_.IsMain(form)) PostQuitMessage(0);
}

void Win32Port::SetCursor(Cursor cursor) {
  cursor_ = cursor;
  // Shown at once where the mouse is over one of our windows; elsewhere
  // the window under it says.
  POINT at;
  HWND under = GetCursorPos(&at) ? WindowFromPoint(at) : nullptr;
  if (under != nullptr && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId())
    ::SetCursor(LoadCursorW(nullptr, cursor == Cursor::HourGlass ? IDC_WAIT : IDC_ARROW));
}

void Win32Port::RepaintNow(Form& form) {
  if (FormWindow* w = WindowOf(form)) {
    w->Sync();
    if (IsWindowVisible(w->hwnd()))
      RedrawWindow(w->hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void Win32Port::ProcessMessages() {
  SyncAll();
  MSG message;
  while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit_ = true;
      exitCode_ = static_cast<int>(message.wParam);
      break;
    }
    Dispatch(message);
  }
}

void Win32Port::ProcessNonInput() {
  SyncAll();
  // Painting, and what other threads send; input stays queued for later.
  MSG message;
  while (!quit_ &&
         PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
    if (message.message == WM_QUIT) {
      quit_ = true;
      exitCode_ = static_cast<int>(message.wParam);
      break;
    }
    DispatchMessageW(&message);
  }
}

void Win32Port::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

std::uintptr_t Win32Port::ApplicationWindow() { return reinterpret_cast<std::uintptr_t>(Owner()); }

}  // namespace morv
