// A message box as a form of its own, so that its keys follow the form's
// rules and its title-bar close is told apart from Escape (MessageBoxW
// answers both alike): the icon of its type, the text, the buttons of its
// set named by the result each gives.
#pragma once

#include "forms/form.h"
#include "forms/ui_port.h"

namespace morv {

class MessageBoxForm : public Form {
 public:
  // dpi: the resolution it will be shown at, which its text is measured at.
  MessageBoxForm(const BoxRequest& request, int dpi);
  // The button pressed; 2 when closed from the title bar.
  int answer = kResultCancel;
};

}  // namespace morv
