// The password prompt the component shows when the extraction library asks
// for a password and no handler answers it. Built in code, as form logic.
#pragma once

#include <string>

#include "forms/form.h"
#include "forms/ui_port.h"

namespace morv {

// Modal result of the no-to-all button.
constexpr int kResultNoToAll = 9;

class TPasswordDlg : public Form {
 public:
  // buttons: 2 (OK, Cancel) or 3 (OK, Cancel, no-to-all).
  TPasswordDlg(const std::string& caption, const std::string& prompt, int buttons);

  // Shows the dialog modally through ui; the button pressed (1 OK, 2 Cancel,
  // kResultNoToAll), 2 when closed from the title bar.
  int Run(UiPort& ui);
  const std::string& Text() { return Get("Edit").text; }

  int modalResult = 0;
};

}  // namespace morv
