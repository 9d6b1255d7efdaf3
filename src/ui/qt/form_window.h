// One top-level window per form: a widget per control at its pixel place,
// made and kept in step with the control by the binding of its kind; what
// the user does there goes to the form's own rules (forms/input.h).
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/input.h"

namespace morv {

class QtPort;
class Binding;

class FormWindow : public QDialog {
 public:
  // owner: the window this one belongs to (it stays above it, takes no
  // taskbar entry of its own); null for the main window.
  FormWindow(Form& form, QtPort& port, QWidget* owner);
  ~FormWindow() override;

  Form& form() { return form_; }
  // Mirrors the form's state into the widgets.
  void Sync();
  // The colours again, after the high-contrast mode changed.
  void Restyle();
  // The widget that renders the named control (tests read it back).
  QWidget* WidgetOf(const std::string& name) const;
  // Hides the window without running its close-box handler.
  void CloseFromProgram();
  // Runs what the user did, inside the handler guard, then syncs every
  // window; nothing runs while the widgets are being synced.
  void Fire(const std::function<void()>& action);
  bool syncing() const { return syncing_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SyncStacking();
  void SyncTabOrder();
  // The binding whose widget (or one of whose items) w is.
  Binding* BindingOf(QObject* w) const;
  // Enter, Escape, the arrows and the buttons' letters, as the form's rules
  // say; false when the key is left to the widget.
  bool HandleKey(QObject* focus, QKeyEvent* event);
  // The control that has the focus, and its item; null when none.
  Control* Focused(int* item) const;
  void FocusOn(const KeyAction& action);

  Form& form_;
  QtPort& port_;
  std::vector<std::unique_ptr<Binding>> bindings_;  // containers first
  std::map<const Control*, Binding*> byControl_;
  std::vector<const Control*> lastOrder_;
  bool synced_ = false;
  bool syncing_ = false;
  bool centred_ = false;
  bool closingFromProgram_ = false;
};

}  // namespace morv
