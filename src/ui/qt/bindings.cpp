/*
 * Turns each form control into a Qt widget and keeps that widget in step with the control.
 * MakeBinding picks a Binding subclass by the control's kind. Its constructor makes the widget and
 * connects the widget's user signals to FormWindow::Fire, which hands them to the form's input
 * rules (ClickCheckBox, TypeText, ChooseItem and the like). Binding::Sync applies what every kind
 * shares (font, place, enabled state, visibility) and leaves the rest to SyncKind. The subclasses
 * remember the caption, text, items or rows they last wrote, so an unchanged value is not written
 * to the widget again. Free helpers turn the form's colours, fonts and picture names into Qt
 * values.
 */
#include "ui/qt/bindings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "forms/input.h"
#include "forms/ui_port.h"
#include "ui/qt/form_window.h"

namespace morv {

// kColorWindowText takes the palette's text colour; any other value is read as 0xRRGGBB with the
// top byte ignored, so 0x00FF8000 gives red 255, green 128, blue 0.
QColor ColorOf(uint32_t color) {
  if (color == kColorWindowText) return QApplication::palette().color(QPalette::WindowText);
  return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// The height is set in pixels, not points, so the form's pixel sizes are kept as given.
QFont FontOf(const Font& f) {
  QFont font(QString::fromStdString(f.name));
  font.setPixelSize(f.pixelHeight);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  return font;
}

// Names resolve under the ":/morv/" resource prefix; a name with no such resource gives a null
// pixmap, which FolderIcon tests for.
QPixmap PictureOf(const std::string& name) {
  return QPixmap(":/morv/" + QString::fromStdString(name));
}

namespace {

// kIndentPixels is the shift per nesting level; kRowIndent is the item data role that carries a
// row's level, placed above Qt::UserRole so it meets no role Qt itself uses.
constexpr int kIndentPixels = 10;
constexpr int kRowIndent = Qt::UserRole + 1;

// Every alignment is anchored to the top; any value other than Center and Right aligns left.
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
    // Any other glyph gets a null icon, so the button shows its caption alone.
    default:
      return {};
  }
}

// Prefers the pictures compiled into the program (kind 1 is folder-opened.png, 2
// folder-current.png, 3 folder-closed.png). When one is missing it falls back to the style's
// closed icon for kind 3 and its open icon for kinds 1 and 2. A kind outside 1..3 gets no icon.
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
  // Only the left edge of a copy of the option moves, so the right edge stays put; level 3 starts
  // 30 pixels in. A row with no level stored reads as 0 and is not shifted.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(option.rect.left() + index.data(kRowIndent).toInt() * kIndentPixels);
    QStyledItemDelegate::paint(painter, shifted, index);
  }
};

}  // namespace

// Under high contrast the widget gets a default palette and no fill, which also drops any colours
// set earlier, since Restyle calls this again whenever the mode changes.
void SetColors(QWidget* w, const Control& c, bool highContrast) {
  if (highContrast) {
    w->setPalette(QPalette());
    w->setAutoFillBackground(false);
    return;
  }
  QPalette p;
  // Text colours only for the enabled look; disabled text stays greyed.
  if (c.font.color != kColorDefault) {
    // Only the Active and Inactive groups are set; the Disabled group keeps the style's grey.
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
  // The background is filled only when the control has a colour of its own and is not transparent;
  // otherwise the parent shows through.
  w->setAutoFillBackground(!c.transparent && c.color != kColorDefault);
}

namespace {

// The bindings, one per kind.

class PanelBinding : public Binding {
 public:
  // A plain frame; FormWindow makes the widgets of controls whose parent it is inside it.
  PanelBinding(Control& c, QWidget* parent, FormWindow&) : Binding(c, new QFrame(parent)) {}
};

class BevelBinding : public Binding {
 public:
  BevelBinding(Control& c, QWidget* parent, FormWindow&) : Binding(c, new QFrame(parent)) {
    static_cast<QFrame*>(widget)->setFrameStyle(QFrame::Panel | QFrame::Raised);
  }
};

class ImageBinding : public Binding {
 public:
  ImageBinding(Control& c, QWidget* parent, FormWindow&) : Binding(c, new QLabel(parent)) {}

 protected:
  // Only the first sync sets the picture, its scaling and its alignment; each later call returns
  // at once.
  bool SyncKind(bool fresh) override {
    if (!fresh) return false;
    auto* label = static_cast<QLabel*>(widget);
    QPixmap picture = PictureOf(control.picture);
    // Resampled once for a scaled display, smoothly: the painter would
    // pick the nearest pixels.
    const qreal ratio = widget->devicePixelRatioF();
    // With ratio 2, a 32×32 picture becomes 64×64 pixels marked at ratio 2, so it still covers
    // 32×32 logical pixels. A stretched picture is left alone, since the label scales it to its
    // own size anyway.
    if (ratio != 1 && !picture.isNull() && !control.stretch) {
      picture =
          picture.scaled(picture.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      picture.setDevicePixelRatio(ratio);
    }
    label->setPixmap(picture);
    label->setScaledContents(control.stretch);
    label->setAlignment(control.center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    return false;
  }
};

class LabelBinding : public Binding {
 public:
  LabelBinding(Control& c, QWidget* parent, FormWindow&) : Binding(c, new QLabel(parent)) {
    // Plain text, so a caption holding "<" or "&" is shown as typed rather than read as markup.
    static_cast<QLabel*>(widget)->setTextFormat(Qt::PlainText);
  }

 protected:
  bool SyncKind(bool fresh) override {
    auto* label = static_cast<QLabel*>(widget);
    if (fresh || caption_ != control.caption) {
      caption_ = control.caption;
      label->setText(QString::fromStdString(caption_));
    }
    // Word wrap and alignment are read once; only the caption follows later changes.
    if (fresh) {
      label->setWordWrap(control.wordWrap);
      label->setAlignment(AlignmentOf(control.alignment));
    }
    return false;
  }

 private:
  std::string caption_;
};

class CheckBoxBinding : public Binding {
 public:
  CheckBoxBinding(Control& c, QWidget* parent, FormWindow& window)
      : Binding(c, new QCheckBox(parent)) {
    // clicked fires for the user's clicks, not for setChecked, so only user clicks reach
    // ClickCheckBox; the form's rules decide the new state.
    QObject::connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, &window,
                     [&window, &c] { window.Fire([&c] { ClickCheckBox(c); }); });
  }

 protected:
  bool SyncKind(bool fresh) override {
    auto* box = static_cast<QCheckBox*>(widget);
    if (fresh || caption_ != control.caption) {
      caption_ = control.caption;
      box->setText(QString::fromStdString(caption_));
    }
    // The form's value wins: if the rules leave checked unchanged, this undoes the toggle Qt made
    // on the click.
    if (box->isChecked() != control.checked) box->setChecked(control.checked);
    return false;
  }

 private:
  std::string caption_;
};

// A frame holding one radio button per item; the form, not the buttons,
// decides which is checked.
class RadioGroupBinding : public Binding {
 public:
  // The group is not exclusive and each button has autoExclusive off, so Qt never checks or
  // unchecks a sibling itself. The id delivered by idClicked is the item index that ChooseItem
  // receives.
  RadioGroupBinding(Control& c, QWidget* parent, FormWindow& window)
      : Binding(c, new QFrame(parent)), window_(window), group_(new QButtonGroup(widget)) {
    group_->setExclusive(false);
    QObject::connect(group_, &QButtonGroup::idClicked, &window,
                     [&window, &c](int id) { window.Fire([&c, id] { ChooseItem(c, id); }); });
  }
  // QButtonGroup lists its buttons in the order they were added, which is item order here.
  std::vector<QWidget*> Items() const override {
    std::vector<QWidget*> items;
    for (QAbstractButton* radio : group_->buttons()) items.push_back(radio);
    return items;
  }

 protected:
  bool SyncKind(bool fresh) override {
    const bool remade = fresh || items_ != control.items;
    if (remade) {
      items_ = control.items;
      // Each button leaves the group before it is deleted.
      for (QAbstractButton* old : group_->buttons()) {
        group_->removeButton(old);
        delete old;
      }
      // Each button is placed at ItemRect inside the frame and takes its index as id. The window
      // filters its events, so keys pressed on it reach HandleKey.
      for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        auto* radio = new QRadioButton(QString::fromStdString(items_[i]), widget);
        radio->setAutoExclusive(false);
        const Rect r = ItemRect(control, i);
        radio->setGeometry(r.left, r.top, r.width, r.height);
        radio->installEventFilter(&window_);
        radio->show();
        group_->addButton(radio, i);
      }
    }
    // Only the item TabStopItem names can be reached with Tab; the others take focus only by
    // click. An item is checked exactly when its id equals itemIndex, so itemIndex -1 leaves every
    // button unchecked.
    const int stop = TabStopItem(control);
    for (QAbstractButton* radio : group_->buttons()) {
      const int id = group_->id(radio);
      if (radio->isChecked() != (id == control.itemIndex))
        radio->setChecked(id == control.itemIndex);
      radio->setFocusPolicy(id == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // A true result makes FormWindow rebuild the tab chain around the new buttons.
    return remade;
  }

 private:
  FormWindow& window_;
  QButtonGroup* group_;
  std::vector<std::string> items_;
};

class MemoBinding : public Binding {
 public:
  MemoBinding(Control& c, QWidget* parent, FormWindow& window)
      : Binding(c, new QPlainTextEdit(parent)) {
    auto* memo = static_cast<QPlainTextEdit*>(widget);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab walks the form's controls from a memo too.
    memo->setTabChangesFocus(true);
    // textChanged also fires for setPlainText in SyncKind; the syncing check drops those. text_ is
    // stored before Fire, so the following sync finds it equal to control.text when the rules keep
    // the typed text, and leaves the editor (and its cursor) untouched.
    QObject::connect(memo, &QPlainTextEdit::textChanged, &window, [this, &window, memo] {
      if (window.syncing()) return;
      text_ = memo->toPlainText().toStdString();
      window.Fire([this] { TypeText(control, text_); });
    });
  }

 protected:
  bool SyncKind(bool fresh) override {
    auto* memo = static_cast<QPlainTextEdit*>(widget);
    // Writes only when the form's text differs from what was last written or typed.
    if (fresh || text_ != control.text) {
      text_ = control.text;
      memo->setPlainText(QString::fromStdString(text_));
    }
    memo->setReadOnly(control.readOnly);
    return false;
  }

 private:
  std::string text_;  // last text written or typed: syncing leaves typing alone
};

class EditBinding : public Binding {
 public:
  EditBinding(Control& c, QWidget* parent, FormWindow& window) : Binding(c, new QLineEdit(parent)) {
    // textEdited fires only for the user's edits, never for setText, so no syncing check is needed
    // here.
    QObject::connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, &window,
                     [this, &window](const QString& text) {
                       text_ = text.toStdString();
                       window.Fire([this] { TypeText(control, text_); });
                     });
  }

 protected:
  bool SyncKind(bool fresh) override {
    auto* edit = static_cast<QLineEdit*>(widget);
    if (fresh || text_ != control.text) {
      text_ = control.text;
      edit->setText(QString::fromStdString(text_));
    }
    // Any nonzero passwordChar masks the text.
    edit->setEchoMode(control.passwordChar ? QLineEdit::Password : QLineEdit::Normal);
    // The style's own mask is a bullet on most desktops; the form asks for "*".
    if (fresh && control.passwordChar) edit->setStyleSheet("lineedit-password-character: 42");
    // A maxLength of 0 or less leaves the widget's own limit in place.
    if (control.maxLength > 0) edit->setMaxLength(control.maxLength);
    return false;
  }

 private:
  std::string text_;
};

class ButtonBinding : public Binding {
 public:
  ButtonBinding(Control& c, QWidget* parent, FormWindow& window)
      : Binding(c, new QPushButton(parent)) {
    auto* button = static_cast<QPushButton*>(widget);
    // Which button a key presses is the form's to say.
    button->setAutoDefault(false);
    button->setDefault(false);
    // onClick goes to Fire unwrapped; Fire skips an empty one.
    QObject::connect(button, &QPushButton::clicked, &window,
                     [&window, &c] { window.Fire(c.onClick); });
  }

 protected:
  bool SyncKind(bool fresh) override {
    auto* button = static_cast<QPushButton*>(widget);
    if (fresh || caption_ != control.caption) {
      caption_ = control.caption;
      button->setText(QString::fromStdString(caption_));
    }
    // The icon is set on the first sync only, and glyph 0 means none.
    if (fresh && control.glyph != 0) button->setIcon(GlyphIcon(control.glyph));
    return false;
  }

 private:
  std::string caption_;
};

class ProgressBarBinding : public Binding {
 public:
  ProgressBarBinding(Control& c, QWidget* parent, FormWindow&)
      : Binding(c, new QProgressBar(parent)) {
    static_cast<QProgressBar*>(widget)->setTextVisible(false);
  }

 protected:
  bool SyncKind(bool) override {
    auto* bar = static_cast<QProgressBar*>(widget);
    bar->setOrientation(control.vertical ? Qt::Vertical : Qt::Horizontal);
    // The range is rewritten only when it changed.
    if (bar->minimum() != control.minimum || bar->maximum() != control.maximum)
      bar->setRange(control.minimum, control.maximum);
    // The value is clamped into the range. The max() keeps clamp's lower bound at or below its
    // upper one when maximum < minimum: with minimum 10, maximum 5 and position 3, clamp(3, 10,
    // 10) gives 10.
    if (bar->value() != control.position)
      bar->setValue(std::clamp(control.position, control.minimum,
                               std::max(control.minimum, control.maximum)));
    return false;
  }
};

class DriveListBinding : public Binding {
 public:
  DriveListBinding(Control& c, QWidget* parent, FormWindow& window)
      : Binding(c, new QComboBox(parent)) {
    auto* combo = static_cast<QComboBox*>(widget);
    combo->setIconSize(QSize(16, 16));
    // activated fires only for the user's choice, not for setCurrentIndex, and passes the row
    // index to ChooseEntry.
    QObject::connect(combo, &QComboBox::activated, &window, [&window, &c](int index) {
      window.Fire([&c, index] { ChooseEntry(c, index); });
    });
  }

 protected:
  bool SyncKind(bool fresh) override {
    auto* combo = static_cast<QComboBox*>(widget);
    // The combo is refilled only when the rows differ from those last written. Clearing and
    // refilling move the current index, which the next line puts back; itemIndex -1 leaves nothing
    // selected.
    if (fresh || rows_ != control.rows) {
      rows_ = control.rows;
      combo->clear();
      for (const ListRow& r : rows_)
        combo->addItem(DriveIcon(r.icon), QString::fromStdString(r.text));
    }
    if (combo->currentIndex() != control.itemIndex) combo->setCurrentIndex(control.itemIndex);
    return false;
  }

 private:
  std::vector<ListRow> rows_;
};

class FolderListBinding : public Binding {
 public:
  FolderListBinding(Control& c, QWidget* parent, FormWindow& window)
      : Binding(c, new QListWidget(parent)) {
    auto* list = static_cast<QListWidget*>(widget);
    // The list becomes the delegate's parent and deletes it.
    list->setItemDelegate(new IndentDelegate(list));
    list->setIconSize(QSize(16, 16));
    list->setUniformItemSizes(true);
    // currentRowChanged also fires for clear and setCurrentRow inside SyncKind; Fire drops those
    // because FormWindow::Sync has syncing_ set. A double click opens the clicked row by its
    // index.
    QObject::connect(list, &QListWidget::currentRowChanged, &window,
                     [&window, &c](int row) { window.Fire([&c, row] { HighlightRow(c, row); }); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &window,
                     [&window, &c, list](QListWidgetItem* item) {
                       const int row = list->row(item);
                       window.Fire([&c, row] { OpenRow(c, row); });
                     });
  }

 protected:
  bool SyncKind(bool fresh) override {
    auto* list = static_cast<QListWidget*>(widget);
    if (fresh || rows_ != control.rows) {
      rows_ = control.rows;
      list->clear();
      for (const ListRow& r : rows_) {
        auto* item = new QListWidgetItem(FolderIcon(r.icon), QString::fromStdString(r.text));
        item->setData(kRowIndent, r.indent);
        // A positive itemHeight fixes each row's height; width 0 leaves the width to the view.
        // Since uniform item sizes are on, the view takes its row size from the first item.
        if (control.itemHeight > 0) item->setSizeHint(QSize(0, control.itemHeight));
        list->addItem(item);
      }
    }
    if (list->currentRow() != control.itemIndex) list->setCurrentRow(control.itemIndex);
    return false;
  }

 private:
  std::vector<ListRow> rows_;
};

}  // namespace

// Font and accessible name are set on the first sync only. Place, enabled state and the kind's own
// content come next, and visibility last, so a widget that is shown already holds its new content.
// The result is SyncKind's.
bool Binding::Sync(bool fresh, const QRect& client) {
  if (fresh) {
    widget->setFont(FontOf(control.font));
    if (!control.accessibleName.empty())
      widget->setAccessibleName(QString::fromStdString(control.accessibleName));
  }
  // A control that fills the client area takes the client rect; any other takes its own left, top,
  // width and height within its parent widget.
  const QRect place = FillsClientArea(control)
                          ? client
                          : QRect(control.left, control.top, control.width, control.height);
  if (widget->geometry() != place) widget->setGeometry(place);
  if (widget->isEnabled() != control.enabled) widget->setEnabled(control.enabled);
  const bool remade = SyncKind(fresh);
  // isHidden equal to visible means the two disagree.
  if (widget->isHidden() == control.visible) widget->setVisible(control.visible);
  return remade;
}

std::unique_ptr<Binding> MakeBinding(Control& c, QWidget* parent, FormWindow& window) {
  std::unique_ptr<Binding> b;
  switch (c.kind) {
    case ControlKind::Panel:
      b = std::make_unique<PanelBinding>(c, parent, window);
      break;
    case ControlKind::Image:
      b = std::make_unique<ImageBinding>(c, parent, window);
      break;
    case ControlKind::Label:
      b = std::make_unique<LabelBinding>(c, parent, window);
      break;
    case ControlKind::CheckBox:
      b = std::make_unique<CheckBoxBinding>(c, parent, window);
      break;
    case ControlKind::RadioGroup:
      b = std::make_unique<RadioGroupBinding>(c, parent, window);
      break;
    case ControlKind::Memo:
      b = std::make_unique<MemoBinding>(c, parent, window);
      break;
    case ControlKind::Edit:
      b = std::make_unique<EditBinding>(c, parent, window);
      break;
    case ControlKind::Button:
      b = std::make_unique<ButtonBinding>(c, parent, window);
      break;
    case ControlKind::ProgressBar:
      b = std::make_unique<ProgressBarBinding>(c, parent, window);
      break;
    case ControlKind::Bevel:
      b = std::make_unique<BevelBinding>(c, parent, window);
      break;
    case ControlKind::DriveList:
      b = std::make_unique<DriveListBinding>(c, parent, window);
      break;
    case ControlKind::FolderList:
      b = std::make_unique<FolderListBinding>(c, parent, window);
      break;
  }
  // The object name is the control's name. The event filter lets the window see key presses on
  // every widget for HandleKey.
  b->widget->setObjectName(QString::fromStdString(c.name));
  // Drawn only: a click goes to what lies beneath, as on Windows.
  if (DrawnOnly(c.kind)) b->widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  b->widget->installEventFilter(&window);
  return b;
}

}  // namespace morv
