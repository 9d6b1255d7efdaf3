// The tests' rendering over the Qt port, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "../rendering.h"
#include "ui/qt/form_window.h"
#include "ui/qt/qt_port.h"

namespace morv {
namespace {

class QtRendering : public Rendering {
 public:
  explicit QtRendering(const std::string& title) : port_(title) {}
  UiPort& port() override { return port_; }
  void Bind(Form& form) override {
    QWidget* w = &port_.Bind(form);
    if (main_ == nullptr) main_ = w;
  }
  void Unbind(Form& form) override { port_.Unbind(form); }
  void SyncAll() override { port_.SyncAll(); }
  void Later(std::function<void()> action) override {
    // Qt lets no exception through its event loop.
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
      try {
        action();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    });
  }

  void Click(Form& form, const std::string& name, int item) override {
    if (auto* list = qobject_cast<QListWidget*>(Widget(form, name)); list != nullptr && item >= 0) {
      const QPoint row = list->visualItemRect(list->item(item)).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
      return;
    }
    QTest::mouseClick(Widget(form, name, item), Qt::LeftButton);
  }
  void Focus(Form& form, const std::string& name, int item) override {
    Widget(form, name, item)->setFocus();
  }
  void Press(Key key) override {
    static constexpr Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Left,
                                       Qt::Key_Up,     Qt::Key_Right,  Qt::Key_Down,
                                       Qt::Key_Tab,    Qt::Key_Backtab};
    QTest::keyClick(Target(), keys[static_cast<int>(key)]);
  }
  void TypeOver(const std::string& text) override {
    QTest::keyClick(Target(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Target(), QString::fromStdString(text));
  }
  void CloseTop() override {
    QWidget* top = QApplication::activeModalWidget();
    (top != nullptr ? top : main_)->close();
  }

  std::string Focused() override {
    QWidget* w = Target();
    if (qobject_cast<QRadioButton*>(w) == nullptr) return w->objectName().toStdString();
    const QWidget* group = w->parentWidget();
    return group->objectName().toStdString() + "[" +
           std::to_string(group->findChildren<QRadioButton*>().indexOf(w)) + "]";
  }
  bool Checked(Form& form, const std::string& name, int item) override {
    return qobject_cast<QAbstractButton*>(Widget(form, name, item))->isChecked();
  }
  bool Visible(Form& form, const std::string& name) override {
    return Widget(form, name)->isVisible();
  }
  bool Enabled(Form& form, const std::string& name) override {
    return Widget(form, name)->isEnabled();
  }
  Rect PlaceOf(Form& form, const std::string& name) override {
    const QWidget* w = Widget(form, name);
    const QRect r = name.empty() ? w->rect() : w->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }
  bool Above(Form& form, const std::string& upper, const std::string& lower) override {
    QWidget* a = Widget(form, upper);
    const QObjectList& siblings = a->parentWidget()->children();
    return siblings.indexOf(a) > siblings.indexOf(Widget(form, lower));
  }
  std::string Caption(Form& form, const std::string& name) override {
    QWidget* w = Widget(form, name);
    if (name.empty()) return w->windowTitle().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    if (auto* drive = qobject_cast<QComboBox*>(w)) return drive->currentText().toStdString();
    return qobject_cast<QAbstractButton*>(w)->text().toStdString();
  }
  std::string BoxText() override {
    QWidget* top = QApplication::activeModalWidget();
    auto* text = top != nullptr ? top->findChild<QLabel*>("text") : nullptr;
    return text != nullptr ? text->text().toStdString() : "";
  }
  bool OwnedBy(Form* form, Form& owner) override {
    QWidget* w = form != nullptr ? Widget(*form, "") : QApplication::activeModalWidget();
    return w != nullptr && w->parentWidget() == Widget(owner, "");
  }

 private:
  QWidget* Widget(Form& form, const std::string& name, int item = -1) {
    FormWindow* window = port_.WindowOf(form);
    if (window == nullptr) throw std::runtime_error("no window for the form");
    if (name.empty()) return window;
    QWidget* w = window->WidgetOf(name);
    if (w == nullptr) throw std::runtime_error("no widget " + name);
    return item < 0 ? w : w->findChildren<QRadioButton*>().at(item);
  }
  // The focused widget of the window on top: the modal one, else the main
  // window. Keys go straight to it: the offscreen platform activates no
  // window again when a box goes, and waiting would run the events meant
  // for later.
  QWidget* Target() {
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr) top = main_;
    if (top == nullptr || top->focusWidget() == nullptr) throw std::runtime_error("no focus");
    return top->focusWidget();
  }

  QtPort port_;
  QWidget* main_ = nullptr;
};

}  // namespace

std::unique_ptr<Rendering> MakeRendering(const std::string& title) {
  return std::make_unique<QtRendering>(title);
}

}  // namespace morv
