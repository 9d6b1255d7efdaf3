// One binding per kind of control: it makes the control's native windows
// (or none, for the kinds its container draws: labels, pictures, bevels),
// sends what the user does there to the form's rules, and mirrors the
// control's state into them.
#pragma once

#include "ui/win32/graphics.h"

#include <memory>
#include <string>
#include <vector>

namespace morv {

class FormWindow;

class Binding {
 public:
  Binding(Control& control, FormWindow& window) : control(control), window_(window) {}
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
  virtual ~Binding() = default;

  // Makes the control's windows inside parent, the first with the given id.
  virtual void Create(HWND /*parent*/, int /*id*/) {}
  // Mirrors the control (fresh: the first time); client is the form's
  // client area. True when the item windows were made anew.
  bool Sync(bool fresh, const RECT& client);
  // The window moved to a monitor of another resolution: fonts and places
  // at the new one.
  virtual void Rescale(const RECT& client);
  // The window that gives assistive tools the text of a control its
  // container draws; null for the others.
  virtual HWND Reader() const { return nullptr; }
  // The windows of the control's items (a radio group's buttons), in order.
  virtual std::vector<HWND> Items() const { return {}; }
  // A notification from the control's window, or from its item.
  virtual void Command(int /*item*/, int /*code*/) {}
  // The brush and text colours of the control's windows; null: the system's.
  virtual HBRUSH CtlColor(HDC dc, HWND from);
  virtual void MeasureItem(MEASUREITEMSTRUCT& /*m*/) {}
  virtual void DrawItem(const DRAWITEMSTRUCT& /*d*/) {}
  // The kinds without a window draw themselves into their container.
  virtual void Paint(HDC /*dc*/) const {}

  // What the user sees of the control (tests read it back): its text, and
  // for the kinds without a window, whether and where it is drawn.
  virtual std::string ShownText() const;
  bool ShownVisible() const;
  RECT ShownRect() const;  // in its container's client area

  Control& control;
  HWND hwnd = nullptr;  // null: drawn by its container

 protected:
  // What only this kind shows; true when it made its item windows anew.
  virtual bool SyncKind(bool /*fresh*/) { return false; }
  // Calls of Win32 that a mirrored value makes, skipped when unchanged.
  void SetText(HWND w, const std::string& text);

  FormWindow& window_;
  // The kinds without a window: what was last drawn.
  bool drawnVisible_ = false;
  RECT drawnRect_{};
  std::string drawnText_;
};

// The window property that holds, as a global atom, the name of the
// control a native window renders ("rgAR[1]" for an item); ForgetName
// drops it.
constexpr wchar_t kNameProperty[] = L"MorvControl";
void ForgetName(HWND w);

// The binding of c's kind.
std::unique_ptr<Binding> MakeBinding(Control& c, FormWindow& window);

}  // namespace morv
