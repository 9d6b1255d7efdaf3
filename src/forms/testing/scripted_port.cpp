/*
 * Plays the user for tests: box answers come from queued values, then onBox, then the box's
 * default, and each box is recorded with its result. RunModal records the form's caption, runs the
 * script inside the error guard, and closes the form through its close box if the script left it
 * open. ProcessMessages counts every call but runs its script only when not already inside it.
 */
#include "forms/testing/scripted_port.h"

namespace morv {

int ScriptedPort::RunBox(const BoxRequest& request) {
  int result;
  if (!boxAnswers.empty()) {
    result = boxAnswers.front();
    boxAnswers.pop_front();
  } else if (onBox) {
    result = onBox(request);
  } else {
    result = DefaultButton(request);
  }
  boxes.push_back({request, result});
  return result;
}

void ScriptedPort::RunModal(Form& form) {
  modalForms.push_back(form.caption);
  if (onShowModal) RunGuarded(*this, [&] { onShowModal(form); });
  // The close box also runs guarded, so a throwing onCloseBox ends up in errors.
  if (!form.closeRequested) RunGuarded(*this, [&] { CloseBox(form); });
}

void ScriptedPort::SetCursor(Cursor cursor) {
  if (cursor == Cursor::HourGlass) ++busyCursorCalls;
  cursor_ = cursor;
}

void ScriptedPort::ProcessMessages() {
  ++processMessagesCalls;
  // inMessages_ stops a script that calls ProcessMessages itself from recursing; the count still
  // rises.
  if (onProcessMessages && !inMessages_) {
    inMessages_ = true;
    RunGuarded(*this, onProcessMessages);
    inMessages_ = false;
  }
}

std::vector<std::string> ScriptedPort::BoxTexts() const {
  std::vector<std::string> texts;
  for (const auto& b : boxes) texts.push_back(b.request.text);
  return texts;
}

}  // namespace morv
