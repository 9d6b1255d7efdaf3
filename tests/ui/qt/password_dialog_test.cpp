// The archive's password prompt, a form built in code, shown by the real Qt
// port: typed, masked and answered through real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "archive/password_dialog.h"
#include "ui/qt/form_window.h"
#include "ui/qt/qt_port.h"

namespace morv {
namespace {

class QtPasswordTest : public ::testing::Test {
 protected:
  // Runs check on the dialog's window once its modal loop runs.
  void WhenShown(Form& form, std::function<void(FormWindow&)> check) {
    QTimer::singleShot(0, qApp, [this, &form, check] {
      FormWindow* w = port_.WindowOf(form);
      ASSERT_NE(w, nullptr);
      check(*w);
    });
  }
  QPushButton* Button(FormWindow& w, const char* name) {
    return qobject_cast<QPushButton*>(w.WidgetOf(name));
  }
  static bool ShowsGlyph(QPushButton* b, QStyle::StandardPixmap glyph) {
    const QImage want = QApplication::style()->standardIcon(glyph).pixmap(16).toImage();
    return !b->icon().isNull() && b->icon().pixmap(16).toImage() == want;
  }

  QtPort port_{"INSTALLATION LOGICIELS MORVANTEC"};
};

TEST_F(QtPasswordTest, TypedPasswordComesBackOnOk) {
  TPasswordDlg dialog("Mot de passe", "Entrez le mot de passe", 3);
  WhenShown(dialog, [&](FormWindow& w) {
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(124 * 3 + 35, 137));
    EXPECT_LE(
        (w.frameGeometry().center() - w.screen()->availableGeometry().center()).manhattanLength(),
        2);
    EXPECT_EQ(w.windowTitle(), "Mot de passe");
    auto* label = qobject_cast<QLabel*>(w.WidgetOf("Prompt"));
    EXPECT_EQ(label->text(), "Entrez le mot de passe");
    EXPECT_EQ(label->geometry(), QRect(20, 8, 297, 18));
    EXPECT_EQ(label->font().family(), "Arial");
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_TRUE(label->font().bold());

    auto* edit = qobject_cast<QLineEdit*>(w.WidgetOf("Edit"));
    EXPECT_EQ(edit->width(), 124 * 3 - 10);
    QTest::keyClicks(edit, QString(90, 'a'));
    EXPECT_EQ(dialog.Text().size(), 80u);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "secret");
    EXPECT_EQ(edit->displayText(), "******");

    const char* names[] = {"OkButton", "CancelButton", "NoToAllButton"};
    const QStyle::StandardPixmap glyphs[] = {
        QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton, QStyle::SP_DialogNoButton};
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(Button(w, names[j])->geometry(), QRect(20 + 124 * j, 72, 114, 28));
      EXPECT_TRUE(ShowsGlyph(Button(w, names[j]), glyphs[j])) << names[j];
    }
    QTest::mouseClick(Button(w, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.Run(port_), kResultOk);
  EXPECT_EQ(dialog.Text(), "secret");
  // The window lived for the loop only, and never became the owner of boxes.
  EXPECT_EQ(port_.WindowOf(dialog), nullptr);
  EXPECT_EQ(port_.ApplicationWindow(), 0u);
}

TEST_F(QtPasswordTest, EnterAnswersOkAndEscapeCancel) {
  TPasswordDlg dialog("Mot de passe", "", 3);
  // A key in a widget; should it do nothing, another button ends the dialog.
  auto press = [&](const char* widget, Qt::Key key, const char* otherwise) {
    WhenShown(dialog, [=, this](FormWindow& w) {
      w.WidgetOf(widget)->setFocus();
      QTest::keyClick(w.WidgetOf(widget), key);
      if (w.isVisible()) QTest::mouseClick(Button(w, otherwise), Qt::LeftButton);
    });
    return dialog.Run(port_);
  };
  WhenShown(dialog, [](FormWindow& w) { QTest::keyClicks(w.WidgetOf("Edit"), "secret"); });
  EXPECT_EQ(press("Edit", Qt::Key_Return, "CancelButton"), kResultOk);
  EXPECT_EQ(dialog.Text(), "secret");
  EXPECT_EQ(press("Edit", Qt::Key_Escape, "OkButton"), kResultCancel);
  // A focused button takes Enter itself.
  EXPECT_EQ(press("NoToAllButton", Qt::Key_Return, "CancelButton"), kResultNoToAll);
}

TEST_F(QtPasswordTest, NoToAllAndTheCloseBox) {
  TPasswordDlg dialog("Mot de passe", "", 3);
  WhenShown(dialog, [&](FormWindow& w) {
    QTest::keyClicks(w.WidgetOf("Edit"), "abc");
    QTest::mouseClick(Button(w, "NoToAllButton"), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.Run(port_), kResultNoToAll);

  TPasswordDlg confirm("Mot de passe", "", 2);
  WhenShown(confirm, [&](FormWindow& w) {
    EXPECT_EQ(Button(w, "NoToAllButton"), nullptr);
    EXPECT_EQ(w.width(), 124 * 2 + 35);
    w.close();
  });
  EXPECT_EQ(confirm.Run(port_), kResultCancel);
}

}  // namespace
}  // namespace morv
