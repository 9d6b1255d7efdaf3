// What form logic needs from the screen. Both renderings implement it for
// the real program, over Qt and over Win32; ScriptedPort answers it in
// tests. Forms and procedures are handed the port they use: there is no
// process-wide one.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/form.h"

namespace morv {

// Message box results, as Windows numbers them.
enum BoxResult : int {
  kResultOk = 1,
  kResultCancel = 2,
  kResultAbort = 3,
  kResultRetry = 4,
  kResultIgnore = 5,
  kResultYes = 6,
  kResultNo = 7,
};

enum class BoxIcon { None, Information, Question, Warning, Error };

// Button sets, by Windows' flag values.
enum class BoxButtons {
  Ok = 0,
  OkCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5
};

struct BoxRequest {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  int defaultResult = 0;  // the button Enter presses; 0: the set's own
};

enum class Cursor { Default, HourGlass };

// The program's title: its name, and the caption of plain boxes and of the
// general error box.
inline constexpr char kApplicationTitle[] = "INSTALLATION LOGICIELS MORVANTEC";

class UiPort {
 public:
  UiPort() = default;
  UiPort(const UiPort&) = delete;
  UiPort& operator=(const UiPort&) = delete;
  virtual ~UiPort() = default;

  // While a box or a form waits for the user, the normal arrow shows; the
  // cursor it replaced comes back afterwards.

  // Shows a modal message box and returns the button pressed; 2 when it was
  // closed from its title bar.
  int ShowBox(const BoxRequest& request);
  // Shows the form modally until it is closed (closeRequested set by a
  // handler, or its close box); it is visible for that time only.
  void ShowModal(Form& form);
  // The general error box: application title, stop icon, one OK.
  void ShowErrorBox(const std::string& text);

  // Ends a modal loop or hides a form.
  void CloseForm(Form& form);
  // Shows a form without a modal loop (the main window).
  void ShowForm(Form& form);
  // The user closed form from its title bar: its onCloseBox decides; a form
  // without one closes.
  void CloseBox(Form& form);
  // Forms in a modal loop, innermost last: boxes and forms opened now belong
  // to the innermost one.
  const std::vector<Form*>& ModalForms() const { return modal_; }
  bool InModalLoop(const Form& form) const;

  virtual Cursor GetCursor() = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  // Paints what is pending on form at once; no other event runs.
  virtual void RepaintNow(Form& form) = 0;
  // Lets every pending window message run, input included.
  virtual void ProcessMessages() = 0;
  // Lets pending events run except user input, so that the window stays
  // painted and answers the desktop's pings during a long copy.
  virtual void ProcessNonInput() = 0;
  // Asks the event loop to end the program.
  virtual void Terminate() = 0;
  // Owner of every box and dialog; 0 when there is none.
  virtual std::uintptr_t ApplicationWindow() = 0;
  // The application title, captions plain boxes.
  virtual std::string ApplicationTitle() = 0;

 protected:
  // What ShowBox, ShowModal, ShowErrorBox, ShowForm and CloseForm do on
  // the screen, once the form's state says it.
  virtual int RunBox(const BoxRequest& request) = 0;
  virtual void RunModal(Form& form) = 0;
  virtual void RunErrorBox(const std::string& text) = 0;
  virtual void OpenWindow(Form& form) = 0;
  virtual void CloseWindow(Form& form) = 0;

 private:
  std::vector<Form*> modal_;
};

// Boxes of the installer's three types: the caption and icon follow the type.
int InformationBox(UiPort& ui, const std::string& text, BoxButtons buttons = BoxButtons::Ok);
int ConfirmationBox(UiPort& ui, const std::string& text, BoxButtons buttons);
int PlainBox(UiPort& ui, const std::string& text, BoxButtons buttons = BoxButtons::Ok);

struct BoxButton {
  const char* caption;  // "&" marks the accelerator letter
  int result;
};
// A message box's buttons, left to right.
std::vector<BoxButton> ButtonsOf(BoxButtons buttons);
// The button a message box presses for Enter when no other has the focus,
// and which has the focus as the box opens: OK when present, else Yes, else
// Retry, else Abort; and the one Escape presses: Cancel, else No, else OK (none in the
// abort-retry-ignore set, as in Windows: 0).
int DefaultButton(BoxButtons buttons);
int EscapeButton(BoxButtons buttons);
// The request's own default, else its set's.
int DefaultButton(const BoxRequest& request);
// What closing a box from its title bar answers: 2, or Abort where the set
// has no Cancel button to stand for it.
int CloseBoxResult(BoxButtons buttons);

// The general error box text: a full stop is added when the text has none.
std::string ErrorBoxText(const std::string& text);

// Runs a handler; an error escaping it goes to ui's general error box and
// the program goes on.
void RunGuarded(UiPort& ui, const std::function<void()>& handler);

}  // namespace morv
