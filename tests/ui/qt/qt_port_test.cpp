// Real widgets on the offscreen platform: clicks reach the handlers, and the
// widgets show what the forms hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "forms/scripted_port.h"
#include "forms/ui_port.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"
#include "ui/qt/form_window.h"
#include "ui/qt/message_dialog.h"
#include "ui/qt/qt_port.h"

namespace morv {
namespace {

QApplication* g_app = nullptr;

QApplication& App() { return *g_app; }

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

  MessageDialog plain({"Installation interrompue. ", "INSTALLATION LOGICIELS MORVANTEC",
                       BoxIcon::None, BoxButtons::Ok},
                      nullptr);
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
  template <typename W>
  W* Widget(const char* name) {
    return qobject_cast<W*>(window.WidgetOf(name));
  }

  TempDrives drives;
  QtPort port{"INSTALLATION LOGICIELS MORVANTEC"};
  TMF mf{drives.platform(), port};
  FormWindow& window = port.Bind(mf);
};

TEST_F(QtMainWindowTest, ClicksRunTheWizardAndWidgetsFollow) {
  port.ShowForm(mf);
  EXPECT_EQ(window.size(), QSize(787, 378));
  EXPECT_EQ(window.windowTitle(), "INSTALLATION DES LOGICIELS ET MISES A JOUR - MORVANTEC");
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  auto* k00 = Widget<QCheckBox>("k00");
  auto* btIns = Widget<QPushButton>("btIns");
  ASSERT_NE(k00, nullptr);
  EXPECT_EQ(btIns->geometry(), QRect(492, 344, 130, 25));
  EXPECT_EQ(btIns->text(), "Installer");
  EXPECT_FALSE(k00->isEnabled());

  mf.k00.enabled = true;
  port.SyncAll();
  QTest::mouseClick(k00, Qt::LeftButton);
  EXPECT_TRUE(mf.k00.checked);
  EXPECT_TRUE(btIns->isEnabled());

  QWidget* pan1 = window.WidgetOf("Pan_1");
  QWidget* pan2 = window.WidgetOf("Pan_2");
  auto z = [&](QWidget* w) { return window.children().indexOf(w); };
  EXPECT_GT(z(pan1), z(pan2));
  QTest::mouseClick(btIns, Qt::LeftButton);
  EXPECT_GT(z(pan2), z(pan1));
  EXPECT_FALSE(btIns->isEnabled());
  EXPECT_GT(z(Widget<QPushButton>("btCont")), z(btIns));
  EXPECT_EQ(btIns->nextInFocusChain(), window.WidgetOf("btann"));

  // "je refuse", the box closed from its title bar: the choice stays.
  auto radios = window.WidgetOf("rgAR")->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  WhenModal([] { QApplication::activeModalWidget()->close(); });
  QTest::mouseClick(radios[0], Qt::LeftButton);
  EXPECT_EQ(mf.rgAR.itemIndex, 0);
  EXPECT_TRUE(radios[0]->isChecked());
  // Again, answered Non: nothing is selected.
  WhenModal([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
  mf.rgAR.itemIndex = -1;
  port.SyncAll();
  QTest::mouseClick(radios[0], Qt::LeftButton);
  EXPECT_EQ(mf.rgAR.itemIndex, -1);
  EXPECT_FALSE(radios[0]->isChecked() || radios[1]->isChecked());

  QTest::mouseClick(radios[1], Qt::LeftButton);
  EXPECT_EQ(mf.State(), WizardState::Ready);
  EXPECT_TRUE(Widget<QPushButton>("btCont")->isVisible());
  EXPECT_FALSE(pan1->isVisible());
  EXPECT_EQ(Widget<QLabel>("lbRC1")->text().toStdString(), kReadyText);

  int runs = 0;
  mf.onInstallRun = [&] {
    ++runs;
    mf.ShowDone(true, true);
  };
  QTest::mouseClick(Widget<QPushButton>("btCont"), Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Widget<QPushButton>("btann")->text(), "FERMER");
  EXPECT_TRUE(Widget<QPushButton>("btRac")->isVisible());
  EXPECT_FALSE(btIns->isVisible());

  // An error escaping a handler reaches the general error box; the program goes on.
  mf.onCreateShortcuts = [] { throw std::runtime_error("Raccourci impossible"); };
  QString shown;
  WhenModal([&] {
    QWidget* box = QApplication::activeModalWidget();
    shown = box->findChild<QLabel*>("text")->text() + "|" + box->windowTitle();
    box->close();
  });
  QTest::mouseClick(Widget<QPushButton>("btRac"), Qt::LeftButton);
  EXPECT_EQ(shown, "Raccourci impossible.|INSTALLATION LOGICIELS MORVANTEC");
}

// The focus chain as Tab walks it from w, named by control (radio buttons
// by their group and item).
std::vector<std::string> TabChain(QWidget* from, int steps) {
  std::vector<std::string> names;
  QWidget* w = from;
  for (int i = 0; i < steps; ++i) {
    const QWidget* group = w->parentWidget();
    names.push_back(qobject_cast<QRadioButton*>(w)
                        ? group->objectName().toStdString() + "[" +
                              std::to_string(group->children().indexOf(w) - 1) + "]"
                        : w->objectName().toStdString());
    QTest::keyClick(w, Qt::Key_Tab);
    w = QApplication::focusWidget();
  }
  return names;
}

TEST_F(QtMainWindowTest, TheKeyboardOnTheLicencePage) {
  for (int code : {0, 10, 20, 32}) mf.Box(code).enabled = true;
  mf.k00.checked = true;
  mf.ckClick();
  mf.licenc.text = "Licence";
  mf.btInsClick();
  port.ShowForm(mf);
  ASSERT_TRUE(HasKeyboard(&window));
  QWidget* licenc = window.WidgetOf("licenc");
  licenc->setFocus();
  // The memo leaves Tab to the window; the group is one stop; hidden and
  // disabled controls are passed over.
  EXPECT_EQ(TabChain(licenc, 8), (std::vector<std::string>{"licenc", "rgAR[0]", "btann", "k00",
                                                           "k32", "k10", "k20", "licenc"}));
  EXPECT_EQ(mf.licenc.text, "Licence");

  // Arrow keys move the choice and run the group's handler: "je refuse"
  // asks, Tab and Enter answer "&Non"; then "j'accepte".
  auto radios = window.WidgetOf("rgAR")->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  radios[1]->setFocus();
  QString asked;
  WhenModal([&] {
    asked = QApplication::activeModalWidget()->findChild<QLabel*>("text")->text();
    KeysInModal({Qt::Key_Tab, Qt::Key_Return});
  });
  QTest::keyClick(radios[1], Qt::Key_Right);  // wraps round to the first item
  EXPECT_EQ(asked, "Abandon de la procédure ?");
  EXPECT_EQ(mf.rgAR.itemIndex, -1);
  EXPECT_FALSE(mf.closeRequested);
  EXPECT_EQ(window.focusWidget(), radios[0]);
  QTest::keyClick(radios[0], Qt::Key_Down);
  EXPECT_EQ(mf.rgAR.itemIndex, 1);
  EXPECT_EQ(mf.State(), WizardState::Ready);
}

TEST(QtDialogTest, EnterPressesTheFocusedButton) {
  App();
  TempDrives drives;
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\X"));
  QtPort port("INSTALLATION LOGICIELS MORVANTEC");
  TMF mf(drives.platform(), port);
  TFSave fsave(mf);
  port.Bind(mf);
  FormWindow& window = port.Bind(fsave);
  fsave.SetFolder("C:\\MORVANTEC\\X\\");
  auto* edit = qobject_cast<QLineEdit*>(window.WidgetOf("edNF"));
  QWidget* btVA = window.WidgetOf("btVA");
  bool focused = false, openAfterNon = false, madeAfterNon = true;
  WhenModal([&] {
    ASSERT_TRUE(HasKeyboard(&window));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "C:\\NOUVEAU");
    QTest::keyClick(edit, Qt::Key_Tab);
    focused = QApplication::focusWidget() == btVA;
    // The question: Tab to "&Non" and Enter; the dialog stays.
    WhenModal([] { KeysInModal({Qt::Key_Tab, Qt::Key_Return}); });
    QTest::keyClick(btVA, Qt::Key_Return);
    openAfterNon = window.isVisible();
    madeAfterNon = FolderExists(drives.platform(), "C:\\NOUVEAU");
    // Again, Enter on the question's default "&Oui".
    WhenModal([] { KeysInModal({Qt::Key_Return}); });
    btVA->setFocus();
    QTest::keyClick(btVA, Qt::Key_Return);
    if (window.isVisible()) port.Call([&] { fsave.btANClick(); });  // not to hang on a fault
  });
  port.ShowModal(fsave);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(openAfterNon);
  EXPECT_FALSE(madeAfterNon);
  EXPECT_TRUE(FolderExists(drives.platform(), "C:\\NOUVEAU"));
  EXPECT_EQ(mf.DestDir, "C:\\NOUVEAU");
  EXPECT_FALSE(window.isVisible());
  port.Unbind(mf);
}

TEST(QtDialogTest, FolderListOpensOnEnterAndTheDialogIgnoresEscape) {
  App();
  TempDrives drives;
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\X\\Sous"));
  QtPort port("INSTALLATION LOGICIELS MORVANTEC");
  {
    TMF mf(drives.platform(), port);
    TFSave fsave(mf);
    port.Bind(mf);
    FormWindow& window = port.Bind(fsave);
    fsave.SetFolder("C:\\MORVANTEC\\X\\");
    auto* list = qobject_cast<QListWidget*>(window.WidgetOf("repe"));
    auto* edit = qobject_cast<QLineEdit*>(window.WidgetOf("edNF"));
    auto* drive = qobject_cast<QComboBox*>(window.WidgetOf("disq"));
    ASSERT_GE(drive->count(), 2);  // c: and the prefix's z:
    EXPECT_EQ(drive->currentText().left(4), "c: [");
    bool stillOpen = false;
    QString afterEnter;
    WhenModal([&] {
      QTest::keyClick(&window, Qt::Key_Escape);
      QTest::keyClick(edit, Qt::Key_Return);
      stillOpen = window.isVisible();
      // One click highlights; Enter opens.
      QRect row = list->visualItemRect(list->item(3));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
      EXPECT_EQ(fsave.repe.itemIndex, 3);
      EXPECT_EQ(mf.DestDir, "C:\\MORVANTEC\\X");
      QTest::keyClick(list, Qt::Key_Return);
      afterEnter = edit->text();
      QTest::keyClicks(edit, "Z");
      QTest::mouseClick(qobject_cast<QPushButton*>(window.WidgetOf("btAN")), Qt::LeftButton);
    });
    port.SyncAll();
    EXPECT_EQ(edit->text().toStdString(), "C:\\MORVANTEC\\X");
    port.ShowModal(fsave);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(afterEnter, "C:\\MORVANTEC\\X\\Sous");
    EXPECT_EQ(fsave.edNF.text, "C:\\MORVANTEC\\X\\SousZ");
    EXPECT_EQ(mf.DestDir, "");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(list->count(), 4);
    port.Unbind(fsave);
    port.Unbind(mf);
  }
}

}  // namespace
}  // namespace morv

// The application must outlive every widget and go before the process's
// static objects, so it lives on main's stack.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Also when the build lists the tests, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  morv::g_app = &app;
  return RUN_ALL_TESTS();
}
