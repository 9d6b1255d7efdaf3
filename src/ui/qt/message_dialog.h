// The message boxes of the program: caption, icon and buttons by type, the
// Windows result numbers, and a close from the title bar told apart from
// Escape (a standard QMessageBox answers both alike).
#pragma once

#include <QDialog>

#include "forms/ui_port.h"

namespace morv {

class MessageDialog : public QDialog {
 public:
  MessageDialog(const BoxRequest& request, QWidget* owner);
  // Runs the box modally and returns 1, 2, 6, 7 … as Windows would.
  int Run();
  // The answer so far (also after open() and a close in tests).
  int answer() const { return answer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Answer(int result);
  int answer_ = kResultCancel;
  int escapeResult_ = kResultCancel;  // 0: Escape means nothing
  int closeResult_ = kResultCancel;
  QWidget* defaultButton_ = nullptr;
};

}  // namespace morv
