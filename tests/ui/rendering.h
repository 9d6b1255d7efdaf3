// What the tests of a rendering do to it and read back from it, so that one
// set of tests drives both the Qt widgets and the native windows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/input.h"
#include "forms/ui_port.h"

namespace morv {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

class Rendering {
 public:
  virtual ~Rendering() = default;
  virtual UiPort& port() = 0;
  // The first form bound is the main window.
  virtual void Bind(Form& form) = 0;
  virtual void Unbind(Form& form) = 0;
  virtual void SyncAll() = 0;
  // Runs action on the next turn of whatever event loop runs then (that of
  // a box or dialog opened meanwhile).
  virtual void Later(std::function<void()> action) = 0;

  // What the user does; item: of a radio group, or a folder list's row.
  // Keys and typing go to the focused control of the window on top.
  virtual void Click(Form& form, const std::string& name, int item = -1) = 0;
  virtual void Focus(Form& form, const std::string& name, int item = -1) = 0;
  virtual void Press(Key key) = 0;
  // A character typed (alt: with Alt held).
  virtual void Type(char letter, bool alt) = 0;
  virtual void TypeOver(const std::string& text) = 0;
  // The window on top closed from its title bar.
  virtual void CloseTop() = 0;

  // What the user sees. Focused: "name" or "name[item]" in the window on
  // top; empty name: the window itself.
  virtual std::string Focused() = 0;
  virtual bool Checked(Form& form, const std::string& name, int item = -1) = 0;
  virtual bool Visible(Form& form, const std::string& name = "") = 0;
  virtual bool Enabled(Form& form, const std::string& name) = 0;
  // A window's client area (empty name), or a control's place in its
  // container, in the screen's pixels.
  virtual Rect PlaceOf(Form& form, const std::string& name = "") = 0;
  // The whole window's size, frame included, in the screen's pixels.
  virtual Rect FrameOf(Form& form) = 0;
  // The height of a control's characters, in the screen's pixels.
  virtual int FontPixels(Form& form, const std::string& name) = 0;
  // Whether one control is drawn over another of the same container.
  virtual bool Above(Form& form, const std::string& upper, const std::string& lower) = 0;
  // A window's title (empty name) or a control's caption; for an edit its
  // text, for a drive selector the entry it shows.
  virtual std::string Caption(Form& form, const std::string& name = "") = 0;
  // The text of the message box on top; empty when none.
  virtual std::string BoxText() = 0;
  // Whether form's window, or the box on top (form null), belongs to owner's.
  virtual bool OwnedBy(Form* form, Form& owner) = 0;
  // Whether the window (form null: the box on top) has a taskbar button.
  virtual bool OnTaskbar(Form* form) = 0;
  // Whether it has a box's frame: no minimise or maximise button, no icon.
  virtual bool BoxFrame(Form* form) = 0;
  // The texts that assistive tools find in the window, of what is shown.
  virtual std::vector<std::string> ReadableTexts(Form* form) = 0;

  // Turns the system's high-contrast mode on, black with white text, or
  // back to the colours it had.
  virtual void SetHighContrast(bool on) = 0;
  // The colours (0xRRGGBB) painted where a control lies, with the number
  // of pixels of each.
  virtual std::map<uint32_t, int> Colours(Form& form, const std::string& name) = 0;
};

// The rendering under test, over a port of its own titled title.
std::unique_ptr<Rendering> MakeRendering(const std::string& title);
// The screen resolution the tests run at (MORV_TEST_DPI), which the
// rendering must follow; 96 when unset.
int TestDpi();

}  // namespace morv
