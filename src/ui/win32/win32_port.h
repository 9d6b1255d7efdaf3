// The UI port of the Windows program, over the Win32 API.
#pragma once

#include <functional>
#include <string>

#include "forms/form_windows.h"
#include "forms/ui_port.h"
#include "ui/win32/graphics.h"

namespace morv {

class FormWindow;

class Win32Port : public UiPort {
 public:
  explicit Win32Port(std::string title);
  ~Win32Port() override;

  // Creates the window that renders form, owned by the window that would
  // open it now; the first one bound is the main window, and closing it
  // ends the program.
  FormWindow& Bind(Form& form);
  FormWindow* WindowOf(const Form& form) const;
  // Destroys the window of form and of the windows it owns (before the
  // forms themselves go).
  void Unbind(const Form& form);
  // Runs a handler for a control: inside the guard, then every window
  // synced.
  void Call(const std::function<void()>& handler);
  void SyncAll();
  bool terminated() const { return terminated_; }
  // Runs the event loop until the program is asked to end; its exit code.
  int Run();
  // One message from the queue: keys go to the forms' rules first.
  void Dispatch(MSG& message);
  // The window a box or a form opened now belongs to.
  HWND Owner() const;

  Cursor GetCursor() override { return cursor_; }
  void SetCursor(Cursor cursor) override;
  void RepaintNow(Form& form) override;
  void ProcessMessages() override;
  void ProcessNonInput() override;
  void Terminate() override;
  std::uintptr_t ApplicationWindow() override;
  std::string ApplicationTitle() override { return title_; }

 protected:
  int RunBox(const BoxRequest& request) override;
  void RunModal(Form& form) override;
  void RunErrorBox(const std::string& text) override;
  void OpenWindow(Form& form) override;
  void CloseWindow(Form& form) override;

 private:
  std::string title_;
  FormWindows<FormWindow> windows_;
  Cursor cursor_ = Cursor::Default;
  bool terminated_ = false;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace morv
