/*
 * Builds one top-level window per form and keeps its widgets in step with the form. The
 * constructor makes a binding per control in ContainersFirst order, so a container's widget exists
 * before the widgets placed inside it; then it sets the colours and runs the first Sync. User
 * input arrives through the bindings' signals and through the event filter on every widget. The
 * filter passes keys to HandleKey, which asks the form's rules (KeyFor, LetterFor) and applies the
 * resulting focus move and action. syncing_ makes Fire ignore the signals that Sync's own widget
 * writes raise, so they do not loop back into the form.
 */
#include "ui/qt/form_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <set>

#include "forms/input.h"
#include "ui/qt/bindings.h"
#include "ui/qt/qt_port.h"

namespace morv {

// Title, system menu and close box are always shown; minimize and maximize boxes only without a
// dialog frame. The size is fixed unless the form is sizeable.
FormWindow::FormWindow(Form& form, QtPort& port, QWidget* owner)
    : QDialog(owner), form_(form), port_(port) {
  // An owned window is a dialog: transient for its owner.
  Qt::WindowFlags flags = (owner != nullptr || form.dialogFrame ? Qt::Dialog : Qt::Window) |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (form.minimizeBox && !form.dialogFrame) flags |= Qt::WindowMinimizeButtonHint;
  if (form.maximizeBox && !form.dialogFrame) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  setObjectName(QString::fromStdString(form.name()));
  setFont(FontOf(form.font));
  if (!form.icon.empty() && !form.dialogFrame) setWindowIcon(QIcon(PictureOf(form.icon)));
  if (form.sizeable) {
    resize(form.clientWidth, form.clientHeight);
  } else {
    setFixedSize(form.clientWidth, form.clientHeight);
  }
  for (Control* c : form.ContainersFirst()) {
    // at() relies on ContainersFirst having listed the parent, and so bound it, earlier.
    QWidget* parent = c->parent ? byControl_.at(c->parent)->widget : this;
    bindings_.push_back(MakeBinding(*c, parent, *this));
    byControl_[c] = bindings_.back().get();
  }
  // Restyle comes first, so the first Sync (with synced_ still false) runs against coloured
  // widgets and passes fresh to every binding.
  Restyle();
  Sync();
}

void FormWindow::Restyle() {
  // The form's background is filled only when it has a colour of its own and high contrast is off.
  const bool own = form_.color != kColorDefault && !port_.highContrast();
  QPalette p;
  if (own) p.setColor(QPalette::Window, ColorOf(form_.color));
  setPalette(p);
  setAutoFillBackground(own);
  for (auto& b : bindings_) SetColors(b->widget, b->control, port_.highContrast());
  update();
}

FormWindow::~FormWindow() {
  // Children go after this object; their signals must not reach it then.
  for (QObject* o : findChildren<QObject*>()) o->blockSignals(true);
}

QWidget* FormWindow::WidgetOf(const std::string& name) const {
  const Control* c = form_.Find(name);
  return c ? byControl_.at(c)->widget : nullptr;
}

void FormWindow::Fire(const std::function<void()>& action) {
  // Nothing runs while syncing or for an empty action; anything else goes through the port.
  if (syncing_ || !action) return;
  port_.Call(action);
}

void FormWindow::Sync() {
  // What a handler disables, hides or covers keeps the focus in the window,
  // on the next control that can take it.
  int item = -1;
  // The focus is read before any widget is disabled or hidden, so FocusKept knows where it was.
  Control* focused = Focused(&item);
  syncing_ = true;
  if (windowTitle().toStdString() != form_.caption)
    setWindowTitle(QString::fromStdString(form_.caption));
  const bool first = !synced_;
  bool remade = false;
  for (auto& b : bindings_) remade |= b->Sync(first, rect());
  synced_ = true;
  // Stacking follows the bindings' sync.
  SyncStacking();
  syncing_ = false;
  // The tab chain is rebuilt only on the first sync or when a radio group made new buttons.
  if (first || remade) SyncTabOrder();
  FocusOn(FocusKept(form_, focused));
}

// item is the focused button's index within its control's Items, else -1; it is set to -1 before
// the early return.
Control* FormWindow::Focused(int* item) const {
  QWidget* focus = focusWidget();
  Binding* b = BindingOf(focus);
  *item = -1;
  if (b == nullptr) return nullptr;
  const std::vector<QWidget*> items = b->Items();
  const auto at = std::find(items.begin(), items.end(), focus);
  if (at != items.end()) *item = static_cast<int>(at - items.begin());
  return &b->control;
}

void FormWindow::FocusOn(const KeyAction& action) {
  if (action.focus == nullptr) return;
  Binding& to = *byControl_.at(action.focus);
  const std::vector<QWidget*> items = to.Items();
  // An item index outside the control's items gives the focus to the whole widget.
  QWidget* target = action.item >= 0 && action.item < static_cast<int>(items.size())
                        ? items[action.item]
                        : to.widget;
  target->setFocus(Qt::TabFocusReason);
}

// Widgets are raised in the form's control order, so the last control ends on top; nothing is done
// while the order is unchanged.
void FormWindow::SyncStacking() {
  std::vector<const Control*> order;
  for (const auto& c : form_.controls()) order.push_back(c.get());
  if (order == lastOrder_) return;
  lastOrder_ = order;
  for (const Control* c : order) byControl_.at(c)->widget->raise();
}

// Controls outside TabChain get no focus at all. A control with items adds its buttons in item
// order; setTabOrder then links each widget to the next.
void FormWindow::SyncTabOrder() {
  const std::vector<Control*> stops = TabChain(form_);
  const std::set<const Control*> inChain(stops.begin(), stops.end());
  for (auto& b : bindings_)
    if (inChain.count(&b->control) == 0) b->widget->setFocusPolicy(Qt::NoFocus);
  std::vector<QWidget*> chain;
  for (const Control* c : stops) {
    Binding& b = *byControl_.at(c);
    const std::vector<QWidget*> items = b.Items();
    if (items.empty()) {
      chain.push_back(b.widget);
    } else {
      chain.insert(chain.end(), items.begin(), items.end());
    }
  }
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// A linear search through each binding's widget and its items.
Binding* FormWindow::BindingOf(QObject* w) const {
  for (const auto& b : bindings_) {
    if (b->widget == w) return b.get();
    for (QWidget* item : b->Items())
      if (item == w) return b.get();
  }
  return nullptr;
}

bool FormWindow::HandleKey(QObject* focus, QKeyEvent* event) {
  Key key;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = Key::Enter;
      break;
    case Qt::Key_Escape:
      key = Key::Escape;
      break;
    case Qt::Key_Left:
      key = Key::Left;
      break;
    case Qt::Key_Up:
      key = Key::Up;
      break;
    case Qt::Key_Right:
      key = Key::Right;
      break;
    case Qt::Key_Down:
      key = Key::Down;
      break;
    case Qt::Key_Tab:
      // Tab with any modifier but Shift is left to the widget; Shift+Tab counts as BackTab.
      if (event->modifiers() & ~Qt::ShiftModifier) return false;
      key = event->modifiers() & Qt::ShiftModifier ? Key::BackTab : Key::Tab;
      break;
    case Qt::Key_Backtab:
      if (event->modifiers() & ~Qt::ShiftModifier) return false;
      key = Key::BackTab;
      break;
    default: {
      // A letter, alone or with Alt: the buttons' underlined letters.
      const QString text = event->text();
      // Shift is ignored, so a capital letter counts as its letter; the Alt flag goes to
      // LetterFor.
      const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::ShiftModifier;
      if (text.size() != 1 || !text[0].isPrint() ||
          (mods != Qt::NoModifier && mods != Qt::AltModifier))
        return false;
      Binding* from = BindingOf(focus);
      const KeyAction action = LetterFor(form_, from != nullptr ? &from->control : nullptr,
                                         text[0].unicode(), mods == Qt::AltModifier);
      if (!action.used) return false;
      FocusOn(action);
      Fire(action.run);
      return true;
    }
  }
  // The focused radio button's index, as in Focused, so the rules can move within a group.
  int item = -1;
  Binding* b = BindingOf(focus);
  if (b != nullptr) {
    const std::vector<QWidget*> items = b->Items();
    const auto at = std::find(items.begin(), items.end(), focus);
    if (at != items.end()) item = static_cast<int>(at - items.begin());
  }
  const KeyAction action = KeyFor(form_, b ? &b->control : nullptr, item, key);
  if (!action.used) return false;
  FocusOn(action);
  Fire(action.run);
  return true;
}

// Receives key presses from every control's widget and radio button.
bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && HandleKey(watched, static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  // Keys the window itself receives, with no filtered child in between.
  if (!HandleKey(focusWidget(), event)) QDialog::keyPressEvent(event);
}

void FormWindow::CloseFromProgram() {
  // The flag makes closeEvent accept the close that done or hide may raise. Within the form's
  // modal loop, done(0) ends it; otherwise the window is just hidden.
  closingFromProgram_ = true;
  if (port_.InModalLoop(form_)) {
    done(0);
  } else {
    hide();
  }
  closingFromProgram_ = false;
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (closingFromProgram_) {
    event->accept();
    return;
  }
  // The user's close box: the form decides.
  event->ignore();
  // The event is ignored, so the window stays open until the form's close-box handler closes it.
  port_.Call([this] { port_.CloseBox(form_); });
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Controls that fill the client area follow the new size.
  for (auto& b : bindings_)
    if (FillsClientArea(b->control)) b->widget->setGeometry(rect());
}

void FormWindow::showEvent(QShowEvent* event) {
  // Frame margins are known only once the native window exists. With a 400×300 form and margins of
  // 8, 31, 8 and 8, the client area becomes 384×261.
  if (form_.outerSize && windowHandle() != nullptr) {
    // The size given is the whole window's, frame included.
    const QMargins m = windowHandle()->frameMargins();
    setFixedSize(form_.clientWidth - m.left() - m.right(),
                 form_.clientHeight - m.top() - m.bottom());
  }
  // Centring happens once, on the first show.
  if (form_.centered && !centred_) {
    centred_ = true;
    // On the screen the user looks at: the owner's, else the mouse's.
    QWidget* owner = parentWidget();
    QScreen* s = owner != nullptr && owner->isVisible() ? owner->screen()
                                                        : QGuiApplication::screenAt(QCursor::pos());
    // With neither screen found, the window's own screen is used.
    if (s == nullptr) s = screen();
    if (s != nullptr) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QDialog::showEvent(event);
  // The first focus as Tab would give it: never under a panel.
  int item = -1;
  Control* focused = Focused(&item);
  // After the show, focus is moved when nothing is focused or the focused control cannot be
  // reached, to where Tab from nothing would put it.
  if (focused == nullptr || !Reachable(form_, *focused))
    FocusOn(KeyFor(form_, nullptr, -1, Key::Tab));
}

}  // namespace morv
