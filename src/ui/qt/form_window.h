// One top-level window per form: a widget per control at its pixel place,
// control state mirrored into the widgets, user actions sent to the handlers.
#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "forms/form.h"

namespace morv {

class QtPort;

class FormWindow : public QDialog {
 public:
  // owner: the window this one belongs to (it stays above it, takes no
  // taskbar entry of its own); null for the main window.
  FormWindow(Form& form, QtPort& port, QWidget* owner);
  ~FormWindow() override;

  Form& form() { return form_; }
  // Mirrors the form's state into the widgets.
  void Sync();
  // The widget that renders the named control (tests read it back).
  QWidget* WidgetOf(const std::string& name) const;
  // Hides the window without running its close-box handler.
  void CloseFromProgram();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Bound {
    Control* control = nullptr;
    QWidget* widget = nullptr;
    std::string caption, text;  // last values written to the widget
    std::vector<ListRow> rows;
    std::vector<std::string> items;
    bool fresh = true;
  };

  QWidget* Make(Control& c, QWidget* parent);
  void SyncControl(Bound& b);
  void SyncStacking();
  void SyncTabOrder();
  void Fire(const std::function<void()>& handler);
  // Clicks the widget of a form button, as a key that stands for it does.
  void Press(const Control* button);
  // Arrow keys in a radio group: true when key moved the choice.
  bool MoveInGroup(QWidget* radio, int key);

  Form& form_;
  QtPort& port_;
  std::vector<Bound> bound_;
  std::map<const Control*, QWidget*> widgets_;
  std::vector<const Control*> lastOrder_;
  bool syncing_ = false;
  bool centred_ = false;
  bool closingFromProgram_ = false;
  bool chainStale_ = false;  // radio buttons made anew: the tab chain again
};

}  // namespace morv
