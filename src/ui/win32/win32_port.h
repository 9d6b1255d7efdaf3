// The UI port of the Windows program, over the Win32 API.
#pragma once

#include <functional>
#include <string>

#include "forms/form_windows.h"
#include "forms/ui_port.h"
#include "ui/win32/form_window.h"
#include "ui/win32/graphics.h"

namespace morv {

class Win32Port : public WindowedPort<FormWindow> {
 public:
  explicit Win32Port(std::string title);
  ~Win32Port() override;

  // Runs a handler for a control: inside the guard, then every window
  // synced.
  void Call(const std::function<void()>& handler);
  void SyncAll();
  // Runs the event loop until the program is asked to end; its exit code.
  int Run();
  // One message from the queue: keys go to the forms' rules first.
  void Dispatch(MSG& message);
  // The window a box or a form opened now belongs to.
  HWND Owner() const;

  void SetCursor(Cursor cursor) override;
  void RepaintNow(Form& form) override;
  void ProcessMessages() override;
  void ProcessNonInput() override;
  void Terminate() override;
  std::uintptr_t ApplicationWindow() override;

 protected:
  int RunBox(const BoxRequest& request) override;
  void RunModal(Form& form) override;
  void RunErrorBox(const std::string& text) override;
  void OpenWindow(Form& form) override;
  void CloseWindow(Form& form) override;

 private:
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace morv
