/*
 * Builds a modal password prompt in code, with a label, a masked edit of at most 80 characters,
 * and two or three buttons. Each button stores its result in modalResult and asks the form to
 * close; the title-bar close box stores Cancel. Run clears that result, shows the form through the
 * UI port and maps a close that left no result to Cancel.
 */
#include "archive/password_dialog.h"

#include "archive/archive_messages.h"
#include "forms/ui_port.h"

namespace morv {

TPasswordDlg::TPasswordDlg(const std::string& formCaption, const std::string& prompt, int buttons)
    : Form("PasswordDlg") {
  caption = formCaption;
  centered = true;
  dialogFrame = true;
  outerSize = true;
  font = Font{"Arial", 12, true};
  clientHeight = 137;
  // Buttons sit 124 pixels apart from x = 20, each 114 wide. With two buttons the last one ends at
  // 258, as the edit does (20 + 238), and the client width is 283; with three buttons these become
  // 382 and 407.
  clientWidth = 124 * buttons + 35;
  Control& label = Add("Prompt", ControlKind::Label, nullptr, 20, 8, 297, 18);
  label.caption = prompt;
  label.font = font;
  Control& edit = Add("Edit", ControlKind::Edit, nullptr, 20, 40, 124 * buttons - 10, 21);
  edit.passwordChar = true;
  edit.maxLength = 80;
  edit.tabOrder = 0;
  edit.font = font;
  // Captions come from the message table (empty here), so each button shows
  // its standard glyph only; the glyph is the result the button stands for.
  const struct {
    const char* name;
    int tableId;
    int result;
    const char* spoken;
  } kinds[] = {{"OkButton", kMsgOkCaption, kResultOk, "OK"},
               {"CancelButton", kMsgCancelCaption, kResultCancel, "Annuler"},
               {"NoToAllButton", kMsgNoToAllCaption, kResultNoToAll, "Non pour tous"}};
  for (int j = 0; j < buttons && j < 3; ++j) {
    Control& b = Add(kinds[j].name, ControlKind::Button, nullptr, 20 + 124 * j, 72, 114, 28);
    b.caption = TableText(kinds[j].tableId);
    // The no-to-all button shows the plain No glyph, while its click still returns kResultNoToAll.
    b.glyph = kinds[j].result == kResultNoToAll ? kResultNo : kinds[j].result;
    b.accessibleName = kinds[j].spoken;
    b.tabOrder = j + 1;
    b.font = font;
    const int result = kinds[j].result;
    b.onClick = [this, result] {
      modalResult = result;
      closeRequested = true;
    };
    // Standard OK and Cancel buttons: Enter and Escape press them.
    if (result == kResultOk) defaultButton = &b;
    if (result == kResultCancel) cancelButton = &b;
  }
  onCloseBox = [this] {
    modalResult = kResultCancel;
    closeRequested = true;
  };
}

int TPasswordDlg::Run(UiPort& ui) {
  // Cleared first so a result left by an earlier Run is not mistaken for this one.
  modalResult = 0;
  ui.ShowModal(*this);
  return modalResult == 0 ? kResultCancel : modalResult;
}

}  // namespace morv
