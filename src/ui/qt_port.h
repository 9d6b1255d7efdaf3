// The UI port of the real program, over Qt 6 Widgets.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "forms/ui_port.h"

class QWidget;

namespace morv {

class FormWindow;

class QtPort : public UiPort {
 public:
  explicit QtPort(std::string title);
  ~QtPort() override;

  // Creates the window that renders form; the first one bound owns every
  // box and dialog, and closing it ends the program.
  FormWindow& Bind(Form& form);
  FormWindow* WindowOf(const Form& form) const;
  // Destroys the window of form (before the form itself goes).
  void Unbind(const Form& form);
  // Runs a handler for a widget: inside the guard, then every window synced.
  void Call(const std::function<void()>& handler);
  void SyncAll();
  bool terminated() const { return terminated_; }

  int ShowBox(const BoxRequest& request) override;
  void ShowModal(Form& form) override;
  void CloseForm(Form& form) override;
  void ShowForm(Form& form) override;
  Cursor GetCursor() override { return cursor_; }
  void SetCursor(Cursor cursor) override;
  void RepaintNow(Form& form) override;
  void ProcessMessages() override;
  void ProcessNonInput() override;
  void ShowErrorBox(const std::string& text) override;
  void Terminate() override;
  std::uintptr_t ApplicationWindow() override;
  std::string ApplicationTitle() override { return title_; }

 private:
  QWidget* Owner() const;

  std::string title_;
  std::map<const Form*, std::unique_ptr<FormWindow>> windows_;
  Form* main_ = nullptr;
  Cursor cursor_ = Cursor::Default;
  bool terminated_ = false;
};

// Loads Qt's own French texts (standard dialogs, context menus).
void InstallFrenchTranslations();

}  // namespace morv
