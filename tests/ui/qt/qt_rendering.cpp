// The tests' rendering over the Qt port, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "../rendering.h"
#include "ui/qt/form_window.h"
#include "ui/qt/qt_port.h"

namespace morv {
namespace {

// Rendering over a real QtPort. main_ is the first bound form's window; key presses and CloseTop
// fall back to it when no modal window is open.
class QtRendering : public Rendering {
 public:
  explicit QtRendering(const std::string& title) : port_(title) {}
  UiPort& port() override { return port_; }
  void Bind(Form& form) override {
    QWidget* w = &port_.Bind(form);
    // Only the first Bind sets main_, so later dialogs never take its place.
    if (main_ == nullptr) main_ = w;
  }
  void Unbind(Form& form) override { port_.Unbind(form); }
  void SyncAll() override { port_.SyncAll(); }
  // The action runs on the next turn of whichever loop is running, including a modal one opened in
  // the meantime. A thrown error, such as Widget's runtime_error, becomes a test failure.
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
    // List rows are not widgets, so an item is clicked at its row's centre on the viewport. On
    // other widgets, item selects a radio button child through Widget.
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
    // Indexed by static_cast<int>(key), so this table's order must follow Key's enumerators.
    static constexpr Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Escape,  Qt::Key_Left,
                                       Qt::Key_Up,     Qt::Key_Right,   Qt::Key_Down,
                                       Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Space};
    QTest::keyClick(Target(), keys[static_cast<int>(key)]);
  }
  void Type(char letter, bool alt) override {
    QTest::keyClick(Target(), letter, alt ? Qt::AltModifier : Qt::NoModifier);
  }
  void TypeOver(const std::string& text) override {
    // Ctrl+A first selects the whole text, so the typed text replaces it instead of being
    // inserted.
    QTest::keyClick(Target(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Target(), QString::fromStdString(text));
  }
  // The modal window on top is closed first; otherwise main_ is closed.
  void CloseTop() override {
    QWidget* top = QApplication::activeModalWidget();
    (top != nullptr ? top : main_)->close();
  }

  std::string Focused() override {
    QWidget* w = Target();
    // A radio button is reported as its group's name plus its index among the group's radio
    // buttons, for example "group[1]" for the second one.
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
    // An empty name gives the window's own rect at origin 0,0; a control gives its geometry
    // relative to its parent.
    return Pixels(w, name.empty() ? w->rect() : w->geometry());
  }
  Rect FrameOf(Form& form) override {
    const QWidget* w = Widget(form, "");
    // Frame size including the title bar, placed at the origin.
    return Pixels(w, QRect(QPoint(0, 0), w->frameGeometry().size()));
  }
  int FontPixels(Form& form, const std::string& name) override {
    const QWidget* w = Widget(form, name);
    // Pixel size scaled to screen pixels: 12 px at a ratio of 1.5 gives 18.
    return static_cast<int>(std::lround(w->font().pixelSize() * w->devicePixelRatioF()));
  }
  bool Above(Form& form, const std::string& upper, const std::string& lower) override {
    // Later children in the parent's list are drawn over earlier ones, so a larger index means the
    // widget lies above.
    QWidget* a = Widget(form, upper);
    const QObjectList& siblings = a->parentWidget()->children();
    return siblings.indexOf(a) > siblings.indexOf(Widget(form, lower));
  }
  std::string Caption(Form& form, const std::string& name) override {
    QWidget* w = Widget(form, name);
    // An empty name reads the window title; otherwise the text is read by widget type, with
    // buttons last.
    if (name.empty()) return w->windowTitle().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    if (auto* drive = qobject_cast<QComboBox*>(w)) return drive->currentText().toStdString();
    return qobject_cast<QAbstractButton*>(w)->text().toStdString();
  }
  std::string BoxText() override {
    QWidget* top = QApplication::activeModalWidget();
    // Empty when no modal window is open or it has no label named "text".
    auto* text = top != nullptr ? top->findChild<QLabel*>("text") : nullptr;
    return text != nullptr ? text->text().toStdString() : "";
  }
  bool OwnedBy(Form* form, Form& owner) override {
    // A null form means the modal window on top; ownership means its parent widget is the owner's
    // window.
    QWidget* w = form != nullptr ? Widget(*form, "") : QApplication::activeModalWidget();
    return w != nullptr && w->parentWidget() == Widget(owner, "");
  }
  bool OnTaskbar(Form* form) override {
    // A window no other one is transient for, and no tool window.
    QWidget* w = form != nullptr ? Widget(*form, "") : QApplication::activeModalWidget();
    return w->windowHandle() != nullptr && w->windowHandle()->transientParent() == nullptr &&
           w->windowType() != Qt::Tool;
  }
  // Box look: Dialog type, no minimize or maximize button, and no window icon.
  bool BoxFrame(Form* form) override {
    QWidget* w = form != nullptr ? Widget(*form, "") : QApplication::activeModalWidget();
    const Qt::WindowFlags flags = w->windowFlags();
    return w->windowType() == Qt::Dialog &&
           !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) &&
           w->windowIcon().isNull();
  }
  std::vector<std::string> ReadableTexts(Form* form) override {
    // What screen readers are given: the accessible names of what is shown.
    std::vector<std::string> texts;
    QWidget* w = form != nullptr ? Widget(*form, "") : QApplication::activeModalWidget();
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
      // An invisible node is skipped with all its children. The walk is depth-first, so texts come
      // in tree order.
      if (a == nullptr || a->state().invisible) return;
      const QString name = a->text(QAccessible::Name);
      if (!name.isEmpty()) texts.push_back(name.toStdString());
      for (int i = 0; i < a->childCount(); ++i) walk(a->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(w));
    return texts;
  }
  void SetHighContrast(bool on) override {
    // As the desktop's high-contrast theme gives it: white on black.
    if (on) {
      // Saved here so that turning the mode off restores the palette from before it was turned on.
      saved_ = QApplication::palette();
      QPalette black;
      for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        black.setColor(role, Qt::black);
      for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        black.setColor(role, Qt::white);
      black.setColor(QPalette::Highlight, Qt::cyan);
      black.setColor(QPalette::HighlightedText, Qt::black);
      QApplication::setPalette(black);
    } else {
      QApplication::setPalette(saved_);
    }
    // The port is told too, so whatever it draws on its own follows the same mode.
    port_.SetHighContrast(on);
  }
  std::map<uint32_t, int> Colours(Form& form, const std::string& name) override {
    // The window drawn where the control lies, as the screen shows it.
    QWidget* w = Widget(form, name);
    QWidget* top = w->window();
    // Grabs the top-level window over the control's area, so anything drawn over the control is
    // counted too.
    const QImage image = top->grab(QRect(w->mapTo(top, QPoint(0, 0)), w->size())).toImage();
    std::map<uint32_t, int> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ++colours[image.pixel(x, y) & 0xFFFFFF];
    return colours;
  }

 private:
  QWidget* Widget(Form& form, const std::string& name, int item = -1) {
    FormWindow* window = port_.WindowOf(form);
    if (window == nullptr) throw std::runtime_error("no window for the form");
    if (name.empty()) return window;
    QWidget* w = window->WidgetOf(name);
    if (w == nullptr) throw std::runtime_error("no widget " + name);
    // at() requires item to be a valid index among the widget's radio button children.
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

  // A rectangle of w's, in the screen's pixels: its edges scaled.
  static Rect Pixels(const QWidget* w, const QRect& r) {
    const qreal ratio = w->devicePixelRatioF();
    const auto px = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    return {px(r.x()), px(r.y()), px(r.x() + r.width()) - px(r.x()),
            px(r.y() + r.height()) - px(r.y())};
  }

  QtPort port_;
  QWidget* main_ = nullptr;
  QPalette saved_;
};

}  // namespace

// The Qt implementation of the factory that the shared rendering tests call.
std::unique_ptr<Rendering> MakeRendering(const std::string& title) {
  return std::make_unique<QtRendering>(title);
}

}  // namespace morv
