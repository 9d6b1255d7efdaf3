// A UI port for tests: records every call and answers boxes and modal forms
// from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "forms/ui_port.h"

namespace morv {

class ScriptedPort : public UiPort {
 public:
  struct Box {
    BoxRequest request;
    int result = 0;
  };

  // Answers for the next boxes, in order; once they are used up a box is
  // answered by onBox, else with its default button.
  std::deque<int> boxAnswers;
  std::function<int(const BoxRequest&)> onBox;
  // Runs while a form is shown modally; it plays the user (sets control
  // state, calls handlers). The modal loop ends when a handler sets
  // closeRequested or calls CloseForm; a script that returns without that
  // closes the form from its close box (onCloseBox), as a user would.
  std::function<void(Form&)> onShowModal;
  // Runs on every ProcessMessages, as pending input would.
  std::function<void()> onProcessMessages;

  std::vector<Box> boxes;
  std::vector<std::string> errors;  // general error box texts
  std::vector<std::string> modalForms;
  int repaints = 0;
  int processMessagesCalls = 0;
  int processNonInputCalls = 0;
  int busyCursorCalls = 0;
  bool terminated = false;
  std::string title = kApplicationTitle;

  Cursor GetCursor() override { return cursor_; }
  void SetCursor(Cursor cursor) override;
  void RepaintNow(Form&) override { ++repaints; }
  void ProcessMessages() override;
  void ProcessNonInput() override { ++processNonInputCalls; }
  void Terminate() override { terminated = true; }
  std::uintptr_t ApplicationWindow() override { return 1; }
  std::string ApplicationTitle() override { return title; }

  // Texts of the boxes shown so far.
  std::vector<std::string> BoxTexts() const;

 protected:
  int RunBox(const BoxRequest& request) override;
  void RunModal(Form& form) override;
  void RunErrorBox(const std::string& text) override { errors.push_back(text); }
  void OpenWindow(Form&) override {}
  void CloseWindow(Form&) override {}

 private:
  Cursor cursor_ = Cursor::Default;
  bool inMessages_ = false;
};

}  // namespace morv
