// One binding per kind of control: it makes the control's widget, sends
// what the user does there to the form's rules, and mirrors the control's
// state into the widget.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"

namespace morv {

class FormWindow;

class Binding {
 public:
  Binding(Control& control, QWidget* widget) : control(control), widget(widget) {}
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
  virtual ~Binding() = default;

  // Mirrors the control into the widget (fresh: the first time); client is
  // the form's client area. True when the item widgets were made anew.
  bool Sync(bool fresh, const QRect& client);
  // The widgets of the control's items (a radio group's buttons), in order.
  virtual std::vector<QWidget*> Items() const { return {}; }

  Control& control;
  QWidget* const widget;

 protected:
  // What only this kind shows; true when it made its item widgets anew.
  virtual bool SyncKind(bool /*fresh*/) { return false; }
};

QColor ColorOf(uint32_t color);
// The control's own colours into w's palette; under high contrast none, so
// that the system's show.
void SetColors(QWidget* w, const Control& c, bool highContrast);
QFont FontOf(const Font& f);
// A picture compiled into the program, by its resource name.
QPixmap PictureOf(const std::string& name);

// The binding of c's kind, its widget made inside parent.
std::unique_ptr<Binding> MakeBinding(Control& c, QWidget* parent, FormWindow& window);

}  // namespace morv
