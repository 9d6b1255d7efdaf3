// The archive's password prompt, a form built in code, shown by the real Qt
// port: typed, masked and answered through real widgets.
#include <gtest/gtest.h>

#include <QApplication>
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

  QtPort port_{kApplicationTitle};
};

// What the shared rendering tests cannot read through both renderings: the
// place on the screen, the font, the masking and the buttons' glyphs.
TEST_F(QtPasswordTest, CentredMaskedWithItsFontAndGlyphs) {
  TPasswordDlg dialog("Mot de passe", "Entrez le mot de passe", 3);
  WhenShown(dialog, [&](FormWindow& w) {
    EXPECT_LE(
        (w.frameGeometry().center() - w.screen()->availableGeometry().center()).manhattanLength(),
        2);
    const QFont font = w.WidgetOf("Prompt")->font();
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_TRUE(font.bold());
    auto* edit = qobject_cast<QLineEdit*>(w.WidgetOf("Edit"));
    QTest::keyClicks(edit, "secret");
    EXPECT_EQ(edit->displayText(), "******");
    const char* names[] = {"OkButton", "CancelButton", "NoToAllButton"};
    const QStyle::StandardPixmap glyphs[] = {
        QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton, QStyle::SP_DialogNoButton};
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(ShowsGlyph(Button(w, names[j]), glyphs[j])) << names[j];
    QTest::mouseClick(Button(w, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.Run(port_), kResultOk);
  EXPECT_EQ(dialog.Text(), "secret");
  // The window lived for the loop only, and never became the owner of boxes.
  EXPECT_EQ(port_.WindowOf(dialog), nullptr);
  EXPECT_EQ(port_.ApplicationWindow(), 0u);
}

}  // namespace
}  // namespace morv
