#include "ui/qt/message_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "forms/input.h"

namespace morv {

namespace {

QStyle::StandardPixmap PixmapOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information:
      return QStyle::SP_MessageBoxInformation;
    case BoxIcon::Question:
      return QStyle::SP_MessageBoxQuestion;
    case BoxIcon::Warning:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxCritical;
  }
}

}  // namespace

MessageDialog::MessageDialog(const BoxRequest& request, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      escapeResult_(EscapeButton(request.buttons)),
      closeResult_(CloseBoxResult(request.buttons)) {
  setWindowTitle(QString::fromStdString(request.caption));
  setModal(true);
  auto* body = new QHBoxLayout;
  if (request.icon != BoxIcon::None) {
    auto* icon = new QLabel;
    icon->setObjectName("icon");
    icon->setPixmap(style()->standardIcon(PixmapOf(request.icon)).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);
  }
  // Windows boxes break lines at \r\n; Qt wants \n alone.
  QString text = QString::fromStdString(request.text);
  text.replace("\r\n", "\n");
  auto* label = new QLabel(text);
  label->setObjectName("text");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(text.size() > 80);
  body->addWidget(label, 1);

  auto* row = new QHBoxLayout;
  row->addStretch();
  const int defaultResult = DefaultButton(request);
  for (const BoxButton& spec : ButtonsOf(request.buttons)) {
    auto* button = new QPushButton(QString::fromUtf8(spec.caption));
    button->setObjectName(QString::number(spec.result));
    const int result = spec.result;
    connect(button, &QPushButton::clicked, this, [this, result] { Answer(result); });
    // The focused button takes Enter, as on Windows.
    button->setAutoDefault(true);
    if (result == defaultResult) {
      button->setDefault(true);
      defaultButton_ = button;
    }
    row->addWidget(button);
  }
  row->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int MessageDialog::Run() {
  answer_ = closeResult_;
  // Each time it opens, the box has the focus on its default button.
  if (defaultButton_ != nullptr) defaultButton_->setFocus();
  exec();
  return answer_;
}

void MessageDialog::Answer(int result) {
  answer_ = result;
  done(result);
}

void MessageDialog::closeEvent(QCloseEvent* event) {
  // The title bar's close button (or Alt+F4): Windows answers 2, or Abort.
  answer_ = closeResult_;
  event->accept();
  done(closeResult_);
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (escapeResult_ != 0) Answer(escapeResult_);
    return;
  }
  // A button's letter answers with Alt, and alone while a button has the
  // focus, as in Windows' boxes. (Alt is the buttons' own shortcut too,
  // which takes the key first where the window is active.)
  const QString text = event->text();
  const bool alt = event->modifiers() == Qt::AltModifier;
  if (text.size() == 1 && (alt || (event->modifiers() == Qt::NoModifier &&
                                   qobject_cast<QPushButton*>(focusWidget()) != nullptr))) {
    for (QPushButton* button : findChildren<QPushButton*>())
      if (MnemonicOf(button->text().toStdString()) == text[0].toLower().unicode()) {
        button->click();
        return;
      }
  }
  QDialog::keyPressEvent(event);
}

}  // namespace morv
