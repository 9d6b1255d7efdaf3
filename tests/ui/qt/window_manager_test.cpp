// The windows under a real window manager (openbox, on an X server of its
// own that run-under-openbox.sh starts): the destination dialog stays above
// the main window, which takes no input while it is open, and every box and
// dialog is transient for the window that opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "archive/password_dialog.h"
#include "forms/testing/scripted_port.h"
#include "installer/folders.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"
#include "ui/qt/form_window.h"
#include "ui/qt/qt_port.h"

namespace morv {
namespace {

// The window ids an X property holds, as xprop prints them.
std::vector<unsigned long> WindowIds(const std::string& where, const char* property) {
  std::string out;
  if (FILE* p = popen(("xprop " + where + " " + property + " 2>&1").c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  std::vector<unsigned long> ids;
  const size_t at = out.find('#');
  if (at == std::string::npos) return ids;
  std::istringstream in(out.substr(at + 1));
  for (std::string word; in >> word;) ids.push_back(std::stoul(word, nullptr, 16));
  return ids;
}

unsigned long TransientFor(QWidget* w) {
  const auto ids = WindowIds("-id " + std::to_string(w->winId()), "WM_TRANSIENT_FOR");
  return ids.empty() ? 0 : ids[0];
}

// Position of w in the window manager's stacking order (bottom first).
long StackPosition(QWidget* w) {
  const auto ids = WindowIds("-root", "_NET_CLIENT_LIST_STACKING");
  const auto it = std::find(ids.begin(), ids.end(), w->winId());
  return it == ids.end() ? -1 : long(it - ids.begin());
}

// A real click through the X server, which the window manager sees first.
void ClickAt(QWidget* w) {
  const QPoint p = w->mapToGlobal(w->rect().center());
  const std::string command = "xdotool mousemove --sync " + std::to_string(p.x()) + " " +
                              std::to_string(p.y()) + " click 1";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Runs action on the next turn of whatever modal loop is running.
void WhenModal(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// The modal box or form on top, once the window manager shows it.
QWidget* ModalShown() {
  QWidget* top = QApplication::activeModalWidget();
  return top != nullptr && QTest::qWaitForWindowExposed(top) ? top : nullptr;
}

TEST(WindowManagerTest, DialogsStayAboveTheirOwnersAndBelongToThem) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TempDrives drives;
  ASSERT_TRUE(CreateFolderPath(drives.platform(), "C:\\MORVANTEC\\X"));
  QtPort port(kApplicationTitle);
  TMF mf(drives.platform(), port);
  TFSave fsave(mf);
  FormWindow& main = port.Bind(mf);
  FormWindow& dialog = port.Bind(fsave);
  mf.k10.enabled = true;
  port.ShowForm(mf);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  EXPECT_EQ(TransientFor(&main), 0u);
  fsave.SetFolder("C:\\MORVANTEC\\X\\");
  fsave.caption = "SELECTION DU REPERTOIRE : X";

  unsigned long dialogId = 0, dialogOwner = 0, boxOwner = 0;
  long mainAt = -1, dialogAt = -1;
  // Whatever fails on the way, the dialog closes at the end.
  auto inDialog = [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialogId = dialog.winId();
    dialogOwner = TransientFor(&dialog);
    // Out of the way of the box about to be clicked in the main window.
    QWidget* k10 = main.WidgetOf("k10");
    const QRect target(k10->mapToGlobal(QPoint(0, 0)), k10->size());
    dialog.move(main.geometry().topLeft());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.frameGeometry().intersects(target); }));
    ClickAt(k10);
    // The window manager takes clicks in turn: once the dialog has had a
    // second one, it is done with the first.
    auto* edit = qobject_cast<QLineEdit*>(dialog.WidgetOf("edNF"));
    dialog.WidgetOf("btAN")->setFocus();
    ClickAt(edit);
    const bool reached = QTest::qWaitFor([&] { return edit->hasFocus(); });
    mainAt = StackPosition(&main);
    dialogAt = StackPosition(&dialog);
    ASSERT_TRUE(reached) << "the dialog did not get the click on it";

    // A box opened from the dialog belongs to the dialog.
    WhenModal([&] {
      QWidget* box = ModalShown();
      ASSERT_NE(box, nullptr);
      boxOwner = TransientFor(box);
      box->close();
    });
    fsave.edNF.text = "C:\\NOUVEAU";
    port.Call([&] { fsave.btVAClick(); });
  };
  WhenModal([&] {
    inDialog();
    port.Call([&] { fsave.btANClick(); });
  });
  port.ShowModal(fsave);
  EXPECT_EQ(dialogOwner, main.winId());
  EXPECT_GE(mainAt, 0);
  EXPECT_GT(dialogAt, mainAt);
  EXPECT_FALSE(mf.k10.checked);
  EXPECT_FALSE(qobject_cast<QCheckBox*>(main.WidgetOf("k10"))->isChecked());
  EXPECT_EQ(boxOwner, dialogId);

  // A box and a form opened from the main window belong to it.
  unsigned long mainBoxOwner = 0, formOwner = 0;
  WhenModal([&] {
    QWidget* box = ModalShown();
    ASSERT_NE(box, nullptr);
    mainBoxOwner = TransientFor(box);
    box->close();
  });
  port.Call([&] { ConfirmationBox(port, "Abandon de la procédure ?", BoxButtons::YesNo); });
  TPasswordDlg password("Mot de passe", "", 2);
  WhenModal([&] {
    QWidget* form = ModalShown();
    ASSERT_NE(form, nullptr);
    formOwner = TransientFor(form);
    form->close();
  });
  password.Run(port);
  EXPECT_EQ(mainBoxOwner, main.winId());
  EXPECT_EQ(formOwner, main.winId());
  port.Unbind(mf);
}

}  // namespace
}  // namespace morv
