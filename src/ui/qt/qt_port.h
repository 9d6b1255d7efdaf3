// The UI port of the real program, over Qt 6 Widgets.
#pragma once

#include <string>

#include "forms/form_windows.h"
#include "forms/ui_port.h"

class QWidget;

namespace morv {

class FormWindow;

class QtPort : public UiPort {
 public:
  explicit QtPort(std::string title);
  ~QtPort() override;

  // Creates the window that renders form, owned by the window that would
  // open it now; the first one bound is the main window, and closing it
  // ends the program.
  FormWindow& Bind(Form& form);
  FormWindow* WindowOf(const Form& form) const;
  // Destroys the window of form and of the windows it owns (before the
  // forms themselves go).
  void Unbind(const Form& form);
  // Runs a handler for a widget: inside the guard, then every window synced;
  // a modal form whose handler asked to close ends its loop.
  void Call(const std::function<void()>& handler);
  void SyncAll();
  bool terminated() const { return terminated_; }
  // Under the system's high-contrast mode the layouts' own colours give way
  // to the system's palette. On Linux the mode is the desktop's high
  // contrast theme (GTK_THEME HighContrast or HighContrastInverse).
  bool highContrast() const { return highContrast_; }
  void SetHighContrast(bool on);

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
  // The window that opens a box or a form now: the innermost one in a
  // modal loop, else the main window.
  QWidget* Owner() const;

  std::string title_;
  FormWindows<FormWindow> windows_;
  Cursor cursor_ = Cursor::Default;
  bool terminated_ = false;
  bool highContrast_ = false;
};

// Loads Qt's own French texts (standard dialogs, context menus).
void InstallFrenchTranslations();

}  // namespace morv
