// Real widgets on the offscreen platform: clicks reach the handlers, and the
// widgets show what the forms hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "forms/ui_port.h"
#include "installer/mfp.h"
#include "platform/testing/temp_drives.h"
#include "ui/qt/form_window.h"
#include "ui/qt/message_dialog.h"
#include "ui/qt/qt_port.h"

namespace morv {
namespace {

QApplication& App() { return *qApp; }

// Runs action on the next turn of whatever event loop is running (a modal
// box or dialog opened meanwhile).
void WhenModal(std::function<void()> action) {
  QTimer::singleShot(0, &App(), [action = std::move(action)] { action(); });
}

// True once w is the window that has the keyboard (a window transient for
// the active one counts as active before it is).
bool HasKeyboard(QWidget* w) {
  return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
}

// Presses keys, one after the other, in the modal box or dialog on top, once
// it has the keyboard.
void KeysInModal(std::initializer_list<Qt::Key> keys) {
  QWidget* top = QApplication::activeModalWidget();
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(HasKeyboard(top));
  for (Qt::Key key : keys) QTest::keyClick(QApplication::focusWidget(), key);
}

QPushButton* ButtonWithResult(QDialog& box, int result) {
  return box.findChild<QPushButton*>(QString::number(result));
}

TEST(MessageDialogTest, ButtonsResultsTitleBarAndEscape) {
  App();
  MessageDialog question(
      {"Abandon de la procédure ?", "Confirmation", BoxIcon::Question, BoxButtons::YesNo}, nullptr);
  EXPECT_EQ(question.windowTitle(), "Confirmation");
  ASSERT_NE(ButtonWithResult(question, kResultYes), nullptr);
  EXPECT_EQ(ButtonWithResult(question, kResultYes)->text(), "&Oui");
  EXPECT_EQ(ButtonWithResult(question, kResultNo)->text(), "&Non");
  EXPECT_TRUE(ButtonWithResult(question, kResultYes)->isDefault());
  EXPECT_NE(question.findChild<QLabel*>("icon"), nullptr);

  // Closed from the title bar: 2; Escape: Non; the default button: Oui.
  WhenModal([&] { question.close(); });
  EXPECT_EQ(question.Run(), kResultCancel);
  WhenModal([&] { QTest::keyClick(&question, Qt::Key_Escape); });
  EXPECT_EQ(question.Run(), kResultNo);
  WhenModal([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
  EXPECT_EQ(question.Run(), kResultYes);
  WhenModal([&] { QTest::mouseClick(ButtonWithResult(question, kResultNo), Qt::LeftButton); });
  EXPECT_EQ(question.Run(), kResultNo);
  // Enter presses the focused button, as on Windows: Tab to "&Non", then Enter.
  WhenModal([] { KeysInModal({Qt::Key_Tab, Qt::Key_Return}); });
  EXPECT_EQ(question.Run(), kResultNo);

  MessageDialog plain(
      {"Installation interrompue. ", kApplicationTitle, BoxIcon::None, BoxButtons::Ok}, nullptr);
  EXPECT_EQ(plain.findChild<QLabel*>("icon"), nullptr);
  EXPECT_EQ(plain.findChild<QLabel*>("text")->text(), "Installation interrompue. ");
  WhenModal([&] { QTest::keyClick(&plain, Qt::Key_Escape); });
  EXPECT_EQ(plain.Run(), kResultOk);
  WhenModal([&] { plain.close(); });
  EXPECT_EQ(plain.Run(), kResultCancel);

  // The archive component's volume prompt: OK and Annuler, the error icon.
  MessageDialog volume({"Insérez le disque 2", "Erreur", BoxIcon::Error, BoxButtons::OkCancel},
                       nullptr);
  EXPECT_NE(volume.findChild<QLabel*>("icon"), nullptr);
  EXPECT_EQ(ButtonWithResult(volume, kResultCancel)->text(), "Annuler");
  WhenModal([&] { QTest::keyClick(&volume, Qt::Key_Escape); });
  EXPECT_EQ(volume.Run(), kResultCancel);

  // Qt's own texts (edit field menus …) in French.
  InstallFrenchTranslations();
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), "&Annuler");
}

class QtMainWindowTest : public ::testing::Test {
 protected:
  QtMainWindowTest() { App(); }
  ~QtMainWindowTest() override { port.Unbind(mf); }

  TempDrives drives;
  QtPort port{kApplicationTitle};
  TMF mf{drives.platform(), port};
  FormWindow& window = port.Bind(mf);
};

// What the shared rendering tests cannot read through both renderings: the
// title bar's buttons and Qt's own focus chain.
TEST_F(QtMainWindowTest, TitleBarAndFocusChain) {
  port.ShowForm(mf);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  mf.k00.checked = true;
  mf.ckClick();
  mf.btInsClick();
  port.SyncAll();
  EXPECT_EQ(window.WidgetOf("btIns")->nextInFocusChain(), window.WidgetOf("btann"));
}

}  // namespace
}  // namespace morv
