#include "ui/qt/form_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "forms/input.h"
#include "forms/ui_port.h"
#include "ui/qt/qt_port.h"

namespace morv {

namespace {

constexpr int kIndentPixels = 10;
constexpr int kRowIndent = Qt::UserRole + 1;

QColor ColorOf(uint32_t color) {
  if (color == kColorWindowText) return QApplication::palette().color(QPalette::WindowText);
  return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

QFont FontOf(const Font& f) {
  QFont font(QString::fromStdString(f.name));
  font.setPixelSize(f.pixelHeight);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  return font;
}

Qt::Alignment AlignmentOf(Align a) {
  switch (a) {
    case Align::Center:
      return Qt::AlignHCenter | Qt::AlignTop;
    case Align::Right:
      return Qt::AlignRight | Qt::AlignTop;
    default:
      return Qt::AlignLeft | Qt::AlignTop;
  }
}

QPixmap PictureOf(const std::string& name) {
  return QPixmap(":/morv/" + QString::fromStdString(name));
}

// Drive icons by the Windows drive type number (2 removable, 4 remote, 5
// CD-ROM, else a hard disk); folder icons by kind (1 opened, 2 current, 3 closed).
QIcon DriveIcon(int type) {
  QStyle* s = QApplication::style();
  switch (type) {
    case 2:
      return s->standardIcon(QStyle::SP_DriveFDIcon);
    case 4:
      return s->standardIcon(QStyle::SP_DriveNetIcon);
    case 5:
      return s->standardIcon(QStyle::SP_DriveCDIcon);
    default:
      return s->standardIcon(QStyle::SP_DriveHDIcon);
  }
}

// Button glyphs by the result the button stands for.
QIcon GlyphIcon(int glyph) {
  QStyle* s = QApplication::style();
  switch (glyph) {
    case kResultOk:
      return s->standardIcon(QStyle::SP_DialogOkButton);
    case kResultCancel:
      return s->standardIcon(QStyle::SP_DialogCancelButton);
    case kResultAbort:
      return s->standardIcon(QStyle::SP_DialogAbortButton);
    case kResultRetry:
      return s->standardIcon(QStyle::SP_DialogRetryButton);
    case kResultIgnore:
      return s->standardIcon(QStyle::SP_DialogIgnoreButton);
    case kResultYes:
      return s->standardIcon(QStyle::SP_DialogYesButton);
    case kResultNo:
      return s->standardIcon(QStyle::SP_DialogNoButton);
    default:
      return {};
  }
}

QIcon FolderIcon(int kind) {
  static const char* const kNames[] = {"folder-opened.png", "folder-current.png",
                                       "folder-closed.png"};
  if (kind < 1 || kind > 3) return {};
  QPixmap pixmap = PictureOf(kNames[kind - 1]);
  if (!pixmap.isNull()) return QIcon(pixmap);
  return QApplication::style()->standardIcon(kind == 3 ? QStyle::SP_DirClosedIcon
                                                       : QStyle::SP_DirOpenIcon);
}

// Draws folder rows shifted right by their nesting level.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(option.rect.left() + index.data(kRowIndent).toInt() * kIndentPixels);
    QStyledItemDelegate::paint(painter, shifted, index);
  }
};

void SetColors(QWidget* w, const Control& c) {
  QPalette p = w->palette();
  // Text colours only for the enabled look; disabled text stays greyed.
  if (c.font.color != kColorDefault) {
    for (auto group : {QPalette::Active, QPalette::Inactive})
      for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(group, role, ColorOf(c.font.color));
  }
  if (c.color != kColorDefault) {
    // Buttons and check boxes fill with Button, the rest with Window or Base.
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
      p.setColor(role, ColorOf(c.color));
  }
  w->setPalette(p);
  w->setAutoFillBackground(!c.transparent && c.color != kColorDefault);
}

}  // namespace

FormWindow::FormWindow(Form& form, QtPort& port, QWidget* owner)
    : QDialog(owner), form_(form), port_(port) {
  // An owned window is a dialog: transient for its owner.
  Qt::WindowFlags flags = (owner != nullptr ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (form.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (form.maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  setObjectName(QString::fromStdString(form.name()));
  setFont(FontOf(form.font));
  if (form.color != kColorDefault) {
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorOf(form.color));
    setPalette(p);
    setAutoFillBackground(true);
  }
  if (!form.icon.empty()) setWindowIcon(QIcon(PictureOf(form.icon)));
  if (form.sizeable) {
    resize(form.clientWidth, form.clientHeight);
  } else {
    setFixedSize(form.clientWidth, form.clientHeight);
  }
  for (const auto& c : form.controls()) {
    QWidget* parent = c->parent ? widgets_.at(c->parent) : this;
    QWidget* w = Make(*c, parent);
    w->setObjectName(QString::fromStdString(c->name));
    widgets_[c.get()] = w;
    bound_.push_back({c.get(), w, {}, {}, {}, {}, true});
  }
  Sync();
  SyncTabOrder();
}

FormWindow::~FormWindow() {
  // Children go after this object; their signals must not reach it then.
  for (Bound& b : bound_) b.widget->blockSignals(true);
  for (QObject* o : findChildren<QObject*>()) o->blockSignals(true);
}

QWidget* FormWindow::WidgetOf(const std::string& name) const {
  const Control* c = form_.Find(name);
  return c ? widgets_.at(c) : nullptr;
}

void FormWindow::Fire(const std::function<void()>& handler) {
  if (syncing_ || !handler) return;
  port_.Call(handler);
}

QWidget* FormWindow::Make(Control& c, QWidget* parent) {
  Control* cp = &c;
  switch (c.kind) {
    case ControlKind::Panel: {
      auto* w = new QFrame(parent);
      return w;
    }
    case ControlKind::Bevel: {
      auto* w = new QFrame(parent);
      w->setFrameStyle(QFrame::Panel | QFrame::Raised);
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
      return w;
    }
    case ControlKind::Image:
    case ControlKind::Label: {
      auto* w = new QLabel(parent);
      w->setTextFormat(Qt::PlainText);
      // Drawn, never clicked, as on Windows: an empty label lying over the
      // radio group (lbRC1) must not swallow the clicks meant for it.
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
      return w;
    }
    case ControlKind::CheckBox: {
      auto* w = new QCheckBox(parent);
      connect(w, &QCheckBox::clicked, this, [this, cp, w] {
        cp->checked = w->isChecked();
        Fire(cp->onClick);
      });
      return w;
    }
    case ControlKind::RadioGroup: {
      auto* w = new QFrame(parent);
      auto* group = new QButtonGroup(w);
      group->setExclusive(false);
      connect(group, &QButtonGroup::idClicked, this, [this, cp](int id) {
        Fire([cp, id] { ChooseItem(*cp, id); });
        port_.SyncAll();
      });
      return w;
    }
    case ControlKind::Memo: {
      auto* w = new QPlainTextEdit(parent);
      w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      // A Windows memo leaves Tab to the dialog.
      w->setTabChangesFocus(true);
      connect(w, &QPlainTextEdit::textChanged, this, [this, cp, w] {
        if (syncing_) return;
        cp->text = w->toPlainText().toStdString();
        for (Bound& b : bound_)
          if (b.control == cp) b.text = cp->text;
      });
      return w;
    }
    case ControlKind::Edit: {
      auto* w = new QLineEdit(parent);
      connect(w, &QLineEdit::textEdited, this, [this, cp](const QString& text) {
        cp->text = text.toStdString();
        for (Bound& b : bound_)
          if (b.control == cp) b.text = cp->text;
        Fire(cp->onChange);
      });
      return w;
    }
    case ControlKind::Button: {
      auto* w = new QPushButton(parent);
      w->setAutoDefault(false);
      w->setDefault(false);
      connect(w, &QPushButton::clicked, this, [this, cp] { Fire(cp->onClick); });
      return w;
    }
    case ControlKind::ProgressBar: {
      auto* w = new QProgressBar(parent);
      w->setTextVisible(false);
      return w;
    }
    case ControlKind::DriveList: {
      auto* w = new QComboBox(parent);
      w->setIconSize(QSize(16, 16));
      connect(w, &QComboBox::activated, this, [this, cp](int index) {
        cp->itemIndex = index;
        Fire(cp->onChange);
      });
      return w;
    }
    case ControlKind::FolderList: {
      auto* w = new QListWidget(parent);
      w->setItemDelegate(new IndentDelegate(w));
      w->setIconSize(QSize(16, 16));
      w->setUniformItemSizes(true);
      w->installEventFilter(this);
      connect(w, &QListWidget::currentRowChanged, this, [this, cp](int row) {
        if (!syncing_) cp->itemIndex = row;
      });
      connect(w, &QListWidget::itemDoubleClicked, this, [this, cp, w](QListWidgetItem* item) {
        int row = w->row(item);
        if (cp->onOpenRow) Fire([cp, row] { cp->onOpenRow(row); });
      });
      return w;
    }
  }
  return new QWidget(parent);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (auto* radio = qobject_cast<QRadioButton*>(watched))
      return MoveInGroup(radio, key->key()) || QDialog::eventFilter(watched, event);
    auto* list = qobject_cast<QListWidget*>(watched);
    if (list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      for (Bound& b : bound_) {
        if (b.widget != list || !b.control->onOpenRow) continue;
        Control* cp = b.control;
        int row = list->currentRow();
        if (row >= 0) Fire([cp, row] { cp->onOpenRow(row); });
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool FormWindow::MoveInGroup(QWidget* radio, int key) {
  const int step = key == Qt::Key_Left || key == Qt::Key_Up      ? -1
                   : key == Qt::Key_Right || key == Qt::Key_Down ? 1
                                                                 : 0;
  auto* group = radio->parentWidget()->findChild<QButtonGroup*>();
  if (step == 0 || group == nullptr) return false;
  for (Bound& b : bound_) {
    if (b.widget != radio->parentWidget()) continue;
    Control* cp = b.control;
    const int to = ArrowItem(*cp, group->id(static_cast<QAbstractButton*>(radio)), step);
    if (QAbstractButton* next = group->button(to)) next->setFocus(Qt::TabFocusReason);
    Fire([cp, to] { ChooseItem(*cp, to); });
    port_.SyncAll();
    return true;
  }
  return false;
}

void FormWindow::Press(const Control* button) {
  if (button == nullptr) return;
  auto* w = qobject_cast<QPushButton*>(widgets_.at(button));
  if (w != nullptr && w->isVisible()) w->click();
}

void FormWindow::Sync() {
  syncing_ = true;
  if (windowTitle().toStdString() != form_.caption)
    setWindowTitle(QString::fromStdString(form_.caption));
  for (Bound& b : bound_) SyncControl(b);
  SyncStacking();
  syncing_ = false;
  if (chainStale_) {
    chainStale_ = false;
    SyncTabOrder();
  }
}

void FormWindow::SyncControl(Bound& b) {
  Control& c = *b.control;
  QWidget* w = b.widget;
  if (b.fresh) {
    w->setFont(FontOf(c.font));
    SetColors(w, c);
  }
  if (c.kind == ControlKind::Image && c.stretch && c.parent == nullptr) {
    w->setGeometry(0, 0, width(), height());
  } else if (w->geometry() != QRect(c.left, c.top, c.width, c.height)) {
    w->setGeometry(c.left, c.top, c.width, c.height);
  }
  if (w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
  bool captionChanged = b.fresh || b.caption != c.caption;
  bool textChanged = b.fresh || b.text != c.text;
  b.caption = c.caption;
  b.text = c.text;
  QString caption = QString::fromStdString(c.caption);

  switch (c.kind) {
    case ControlKind::Image:
      if (b.fresh) {
        auto* label = static_cast<QLabel*>(w);
        label->setPixmap(PictureOf(c.picture));
        label->setScaledContents(c.stretch);
        label->setAlignment(c.center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
      }
      break;
    case ControlKind::Label: {
      auto* label = static_cast<QLabel*>(w);
      if (captionChanged) label->setText(caption);
      if (b.fresh) {
        label->setWordWrap(c.wordWrap);
        label->setAlignment(AlignmentOf(c.alignment));
      }
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = static_cast<QCheckBox*>(w);
      if (captionChanged) box->setText(caption);
      if (box->isChecked() != c.checked) box->setChecked(c.checked);
      break;
    }
    case ControlKind::RadioGroup: {
      auto* group = w->findChild<QButtonGroup*>();
      if (b.fresh || b.items != c.items) {
        b.items = c.items;
        for (QAbstractButton* old : group->buttons()) {
          group->removeButton(old);
          delete old;
        }
        int columns = std::max(1, c.columns);
        int rows = (static_cast<int>(c.items.size()) + columns - 1) / columns;
        int cellW = c.width / columns, cellH = rows ? c.height / rows : c.height;
        for (int i = 0; i < static_cast<int>(c.items.size()); ++i) {
          auto* radio = new QRadioButton(QString::fromStdString(c.items[i]), w);
          radio->setAutoExclusive(false);
          radio->setGeometry((i / rows) * cellW + 4, (i % rows) * cellH, cellW - 4, cellH);
          radio->setPalette(w->palette());
          radio->installEventFilter(this);
          radio->show();
          group->addButton(radio, i);
        }
        chainStale_ = !b.fresh;
      }
      // One tab stop for the group, as on Windows: the chosen item, else the first.
      const int stop = std::max(c.itemIndex, 0);
      for (QAbstractButton* radio : group->buttons()) {
        bool on = group->id(radio) == c.itemIndex;
        if (radio->isChecked() != on) radio->setChecked(on);
        radio->setFocusPolicy(group->id(radio) == stop ? Qt::StrongFocus : Qt::ClickFocus);
      }
      break;
    }
    case ControlKind::Memo: {
      auto* memo = static_cast<QPlainTextEdit*>(w);
      if (textChanged) memo->setPlainText(QString::fromStdString(c.text));
      memo->setReadOnly(c.readOnly);
      break;
    }
    case ControlKind::Edit: {
      auto* edit = static_cast<QLineEdit*>(w);
      if (textChanged) edit->setText(QString::fromStdString(c.text));
      edit->setEchoMode(c.passwordChar ? QLineEdit::Password : QLineEdit::Normal);
      // The style's own mask is a bullet on most desktops; the form asks for "*".
      if (b.fresh && c.passwordChar) edit->setStyleSheet("lineedit-password-character: 42");
      if (c.maxLength > 0) edit->setMaxLength(c.maxLength);
      break;
    }
    case ControlKind::Button:
      if (captionChanged) static_cast<QPushButton*>(w)->setText(caption);
      if (b.fresh && c.glyph != 0) static_cast<QPushButton*>(w)->setIcon(GlyphIcon(c.glyph));
      break;
    case ControlKind::ProgressBar: {
      auto* bar = static_cast<QProgressBar*>(w);
      bar->setOrientation(c.vertical ? Qt::Vertical : Qt::Horizontal);
      if (bar->minimum() != c.minimum || bar->maximum() != c.maximum)
        bar->setRange(c.minimum, c.maximum);
      if (bar->value() != c.position)
        bar->setValue(std::clamp(c.position, c.minimum, std::max(c.minimum, c.maximum)));
      break;
    }
    case ControlKind::DriveList: {
      auto* combo = static_cast<QComboBox*>(w);
      if (b.fresh || b.rows.size() != c.rows.size() ||
          !std::equal(b.rows.begin(), b.rows.end(), c.rows.begin(),
                      [](auto& x, auto& y) { return x.text == y.text && x.icon == y.icon; })) {
        b.rows = c.rows;
        combo->clear();
        for (const ListRow& r : c.rows)
          combo->addItem(DriveIcon(r.icon), QString::fromStdString(r.text));
      }
      if (combo->currentIndex() != c.itemIndex) combo->setCurrentIndex(c.itemIndex);
      break;
    }
    case ControlKind::FolderList: {
      auto* list = static_cast<QListWidget*>(w);
      if (b.fresh || b.rows.size() != c.rows.size() ||
          !std::equal(b.rows.begin(), b.rows.end(), c.rows.begin(), [](auto& x, auto& y) {
            return x.text == y.text && x.icon == y.icon && x.indent == y.indent;
          })) {
        b.rows = c.rows;
        list->clear();
        for (const ListRow& r : c.rows) {
          auto* item = new QListWidgetItem(FolderIcon(r.icon), QString::fromStdString(r.text));
          item->setData(kRowIndent, r.indent);
          if (c.itemHeight > 0) item->setSizeHint(QSize(0, c.itemHeight));
          list->addItem(item);
        }
      }
      if (list->currentRow() != c.itemIndex) list->setCurrentRow(c.itemIndex);
      break;
    }
    case ControlKind::Panel:
    case ControlKind::Bevel:
      break;
  }
  if (w->isHidden() == c.visible) w->setVisible(c.visible);
  b.fresh = false;
}

void FormWindow::SyncStacking() {
  std::vector<const Control*> order;
  for (const auto& c : form_.controls()) order.push_back(c.get());
  if (order == lastOrder_) return;
  lastOrder_ = order;
  for (const Control* c : order) widgets_.at(c)->raise();
}

void FormWindow::SyncTabOrder() {
  // Depth first: a container's children follow it in their own tab order.
  std::vector<QWidget*> chain;
  std::function<void(const Control*)> walk = [&](const Control* parent) {
    std::vector<const Control*> level;
    for (const auto& c : form_.controls())
      if (c->parent == parent) level.push_back(c.get());
    std::stable_sort(level.begin(), level.end(),
                     [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    for (const Control* c : level) {
      QWidget* w = widgets_.at(c);
      if (c->tabOrder < 0) {
        w->setFocusPolicy(Qt::NoFocus);
        continue;
      }
      if (w->focusPolicy() != Qt::NoFocus) chain.push_back(w);
      if (c->kind == ControlKind::RadioGroup)
        for (QAbstractButton* radio : w->findChild<QButtonGroup*>()->buttons())
          chain.push_back(radio);
      walk(c);
    }
  };
  walk(nullptr);
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void FormWindow::CloseFromProgram() {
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
  // The user's close box: the form decides, through its handler.
  event->ignore();
  port_.Call([this] { port_.CloseBox(form_); });
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  // Enter goes to the focused button, as on Windows, else to the form's
  // default one; Escape to its cancel one. Neither means more than that.
  switch (event->key()) {
    case Qt::Key_Escape:
      Press(form_.cancelButton);
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
        button->click();
      else
        Press(form_.defaultButton);
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  for (Bound& b : bound_)
    if (b.control->kind == ControlKind::Image && b.control->stretch && !b.control->parent)
      b.widget->setGeometry(0, 0, width(), height());
}

void FormWindow::showEvent(QShowEvent* event) {
  if (form_.centered && !centred_) {
    centred_ = true;
    if (QScreen* s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QDialog::showEvent(event);
}

}  // namespace morv
