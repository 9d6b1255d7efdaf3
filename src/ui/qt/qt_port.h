// The UI port of the real program, over Qt 6 Widgets.
#pragma once

#include <string>

#include "forms/form_windows.h"
#include "forms/ui_port.h"
#include "ui/qt/form_window.h"

class QWidget;

namespace morv {

class QtPort : public WindowedPort<FormWindow> {
 public:
  explicit QtPort(std::string title);
  ~QtPort() override;

  // Runs a handler for a widget: inside the guard, then every window synced;
  // a modal form whose handler asked to close ends its loop.
  void Call(const std::function<void()>& handler);
  void SyncAll();
  // Under the system's high-contrast mode the layouts' own colours give way
  // to the system's palette. On Linux the mode is the desktop's high
  // contrast theme (GTK_THEME HighContrast or HighContrastInverse).
  bool highContrast() const { return highContrast_; }
  void SetHighContrast(bool on);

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
  // The window that opens a box or a form now: the innermost one in a
  // modal loop, else the main window.
  QWidget* Owner() const;

  bool highContrast_ = false;
};

// Loads Qt's own French texts (standard dialogs, context menus).
void InstallFrenchTranslations();

}  // namespace morv
