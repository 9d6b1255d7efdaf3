// One top-level window per form: a native control per control at its place
// (the layout's pixels scaled to the monitor's resolution), made and kept in
// step with the control by the binding of its kind; labels, pictures and
// bevels are drawn by their container beneath its child windows. What the user does there goes to
// the form's own rules (forms/input.h): keys never reach the system's dialog manager.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/input.h"
#include "ui/win32/bindings.h"

namespace morv {

class Win32Port;

class FormWindow {
 public:
  // owner: the window this one belongs to (it stays above it, takes no
  // taskbar entry of its own while the owner has one); null for the main
  // window.
  FormWindow(Form& form, Win32Port& port, HWND owner);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  Form& form() { return form_; }
  HWND hwnd() const { return hwnd_; }
  HWND owner() const { return owner_; }
  // Mirrors the form's state into the windows.
  void Sync();
  // Shows the window (centred the first time when the form asks it, on the
  // owner's monitor, else on the mouse's) and
  // gives the focus back to where it was, else to the first stop.
  void Show();
  void Hide();
  // The binding of the named control; null when there is none.
  Binding* BindingOf(const std::string& name) const;
  // Runs what the user did, inside the handler guard, then syncs every
  // window; nothing runs while the windows are being synced.
  void Fire(const std::function<void()>& action);
  bool syncing() const { return syncing_; }
  // True while the program moves the focus (a radio button then says it
  // was clicked).
  bool focusing() const { return focusing_; }
  // Enter, Escape, Tab and the arrows pressed in target, as the form's
  // rules say; false when the key is left to the control.
  bool HandleKey(HWND target, Key key);
  // A character typed in target (alt: with Alt held): the buttons' letters.
  bool HandleLetter(HWND target, wchar_t letter, bool alt);
  // Moves the keyboard focus to control c (item: of a radio group); an
  // edit reached by Tab has its text selected.
  void Focus(const Control& c, int item = -1, bool byTab = false);
  // The control holding the keyboard focus and its item; null when none.
  Control* Focused(int* item) const;

  // For the bindings: the window's resolution, a length of the layout and
  // a control's place at it (client: the window's client area).
  int dpi() const { return dpi_; }
  int Px(int v) const { return Scaled(v, dpi_); }
  RECT PlaceOf(const Control& c, const RECT& client) const;
  // The window a control lies in, and a brush that paints what lies
  // beneath a transparent window.
  HWND ContainerOf(const Control& c) const;
  HBRUSH BackgroundBrush(HWND w);
  // Something drawn by a container changed: transparent windows repaint.
  void BackgroundChanged();

  // The window procedure of the form and of its container windows.
  LRESULT Proc(HWND w, UINT message, WPARAM wp, LPARAM lp);

 private:
  // The binding and item that own native window w.
  Binding* BindingOfWindow(HWND w, int* item) const;
  // Paints a container's background and the controls it draws.
  void PaintContainer(HWND container, HDC dc);
  const Control* ControlOfContainer(HWND container) const;
  void SyncStacking();
  // The window's size, and every control's, at the window's resolution.
  void Layout();
  // The focus back where it was, else on the first stop.
  void RestoreFocus();

  Form& form_;
  Win32Port& port_;
  HWND owner_;
  HWND hwnd_ = nullptr;
  DWORD style_ = 0, exStyle_ = 0;
  int dpi_ = 96;
  std::vector<std::unique_ptr<Binding>> bindings_;  // containers first
  std::map<const Control*, Binding*> byControl_;
  std::map<int, Binding*> byId_;
  std::vector<const Control*> lastOrder_;
  std::map<HWND, std::pair<HBRUSH, HBITMAP>> backgrounds_;
  HWND lastFocus_ = nullptr;
  bool synced_ = false;
  bool syncing_ = false;
  bool shown_ = false;
  bool focusing_ = false;
};

// Registers the window classes of the rendering (once per process).
void RegisterWindowClasses();

}  // namespace morv
