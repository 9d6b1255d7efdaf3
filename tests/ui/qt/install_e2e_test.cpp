// The whole program on the offscreen platform: the sample medium as drive D:,
// the real windows clicked where a user would click, every dialog and box
// answered as it opens, then the installed files checked against the medium
// and its archive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "../scenario.h"
#include "archive/xtrdll/xtrdll.h"
#include "forms/ui_port.h"
#include "installer/globals.h"
#include "installer/mfp.h"
#include "installer/shortcuts.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/scoped.h"
#include "support/shell.h"
#include "ui/qt/form_window.h"
#include "ui/qt/message_dialog.h"
#include "ui/qt/qt_port.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
namespace sc = scenario;

// Windows boxes break lines with \r\n; the box shows \n.
QString Shown(const std::string& text) {
  return QString::fromStdString(text).replace("\r\n", "\n");
}

// Fails the process, from another thread, when the program has not ended by
// the deadline: a modal loop nobody answers must not hang the suite.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (cv_.wait_for(lock, limit, [this] { return done_; })) return;
          std::fprintf(stderr, "install_e2e: the program did not end (last step: %s)\n",
                       step.load());
          std::abort();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  std::atomic<const char*> step{"start"};

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// Clicks w where a user would: on the indicator of a check box or radio
// button, else in the middle; the widget found there in its window must be w
// itself (not hidden under another one).
void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
  ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  QPoint at = w->rect().center();
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(w);
    at = w->style()
             ->subElementRect(qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxIndicator
                                                          : QStyle::SE_RadioButtonIndicator,
                              &option, w)
             .center();
  }
  QWidget* top = w->window();
  QWidget* hit = top->childAt(w->mapTo(top, at));
  EXPECT_EQ(hit, w) << w->objectName().toStdString() << " lies under "
                    << (hit ? hit->objectName().toStdString() : "nothing");
  QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

struct BoxSeen {
  QString caption, text;
  bool icon = false;
};

// The application named as the program names itself, before any test.
class ProgramName : public ::testing::Environment {
  void SetUp() override { QApplication::setApplicationName(kApplicationTitle); }
};
[[maybe_unused]] ::testing::Environment* const kProgramName =
    ::testing::AddGlobalTestEnvironment(new ProgramName);

class InstallE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    medium_ = drives_.MapSampleMedium('D', &marksKept_);
    ASSERT_TRUE(drives_.platform().SetCurrentFolder("D:\\").ok());
    RegisterXtrDll();
    ResetGlobals();
  }

  // The modal window on top, answered on the next turn of its own loop if
  // it is still there (a loop ending may run the timer once more after the
  // window that held it closed).
  void AnswerModal() {
    QWidget* top = QApplication::activeModalWidget();
    if (answering_ || top == nullptr || !top->isVisible()) return;
    answering_ = true;
    QTimer::singleShot(0, [this, top = QPointer<QWidget>(top)] {
      answering_ = false;
      if (top && top->isVisible() && QApplication::activeModalWidget() == top) Answer(top);
    });
  }

  void Answer(QWidget* top) {
    if (auto* box = dynamic_cast<MessageDialog*>(top)) {
      auto* text = box->findChild<QLabel*>("text");
      boxes_.push_back({box->windowTitle(), text ? text->text() : QString(),
                        box->findChild<QLabel*>("icon") != nullptr});
      // The question about a missing folder is answered Oui, the rest OK.
      QPushButton* yes = box->findChild<QPushButton*>(QString::number(kResultYes));
      QPushButton* ok = box->findChild<QPushButton*>(QString::number(kResultOk));
      if (yes != nullptr) return Click(yes);
      if (ok != nullptr) return Click(ok);
      return (void)box->close();
    }
    auto* window = dynamic_cast<FormWindow*>(top);
    if (window == nullptr || &window->form() != fsave_.get()) {
      ADD_FAILURE() << "unexpected modal window " << top->windowTitle().toStdString();
      return (void)top->close();
    }
    auto* edit = qobject_cast<QLineEdit*>(window->WidgetOf("edNF"));
    dialogs_.push_back({window->windowTitle().toStdString(), edit->text().toStdString()});
    switch (sc::AnswerFor(dialogs_.back().caption)) {
      case sc::Answer::Cancel:
        return Click(window->WidgetOf("btAN"));
      case sc::Answer::TypeOtherFolder:
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, sc::kOtherFolder);
        EXPECT_EQ(fsave_->edNF.text, sc::kOtherFolder);
        break;
      case sc::Answer::Validate:
        break;
    }
    Click(window->WidgetOf("btVA"));
  }

  // What the user does in the main window, from the first click to the end.
  void Drive(FormWindow& main) {
    watchdog_.step = "selection";
    for (const std::string& box : sc::kBoxesClicked) {
      Click(main.WidgetOf(box));
      EXPECT_TRUE(mf_.Get(box).checked) << box;
    }
    Click(main.WidgetOf("btIns"));
    auto radios = main.WidgetOf("rgAR")->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    ASSERT_EQ(radios[1]->text(), "j'accepte");
    Click(radios[1]);
    ASSERT_EQ(mf_.State(), WizardState::Ready);

    watchdog_.step = "installation run";
    Click(main.WidgetOf("btCont"));
    watchdog_.step = "after the run";
    EXPECT_EQ(mf_.State(), WizardState::Done);
    lbRC1After_ = qobject_cast<QLabel*>(main.WidgetOf("lbRC1"))->text().toStdString();
    EXPECT_FALSE(main.WidgetOf("btCont")->isVisible());
    EXPECT_FALSE(main.WidgetOf("pgf")->isVisible());
    EXPECT_TRUE(qobject_cast<QLabel*>(main.WidgetOf("lb6"))->text().isEmpty());
    EXPECT_EQ(qobject_cast<QPushButton*>(main.WidgetOf("btann"))->text(), "FERMER");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    auto* btRac = qobject_cast<QPushButton*>(main.WidgetOf("btRac"));
    ASSERT_TRUE(btRac->isVisible());
    EXPECT_EQ(btRac->text(), "Créer raccourcis");
    boxesBeforeShortcuts_ = boxes_.size();

    watchdog_.step = "shortcuts";
    Click(btRac);
  }

  bool Hidden(const fs::path& path) const {
    static const std::set<std::string> kMarked = {"Thumbs.db", "desktop.ini", "_privé"};
    return marksKept_ && kMarked.count(path.filename()) != 0;
  }

  Watchdog watchdog_{std::chrono::seconds(300)};
  TempDrives drives_;
  ScopedSys library_{drives_.platform()};
  std::string medium_;
  bool marksKept_ = false;
  // Made before the port, which it is handed and which goes first, taking
  // the windows with it.
  TMF mf_{drives_.platform(), port_};
  std::unique_ptr<TFSave> fsave_;
  QtPort port_{kApplicationTitle};
  bool answering_ = false;
  std::vector<BoxSeen> boxes_;
  std::vector<sc::Dialog> dialogs_;
  size_t boxesBeforeShortcuts_ = 0;
  std::string lbRC1After_;
};

TEST_F(InstallE2eTest, WholeInstallationThroughTheRealWindows) {
  // As the program starts: the port, the main window created and shown,
  // the dialog created hidden, then the event loop until the window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  QtPort& port = port_;
  FormWindow& main = port.Bind(mf_);
  RunGuarded(port, [&] { mf_.FormCreate(); });
  ASSERT_FALSE(port.terminated());
  RunGuarded(port, [&] { fsave_ = std::make_unique<TFSave>(mf_); });
  ASSERT_NE(fsave_, nullptr);
  port.Bind(*fsave_);
  port.ShowForm(mf_);

  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [this] { AnswerModal(); });
  watcher.start(10);
  QTimer::singleShot(0, [&] {
    Drive(main);
    // A step that failed leaves the window open: end the loop all the same.
    if (!mf_.closeRequested) QCoreApplication::exit(2);
  });
  const int code = QApplication::exec();
  watcher.stop();
  watchdog_.step = "checks";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(mf_.closeRequested);
  EXPECT_FALSE(main.isVisible());

  // One dialog per edition in catalogue order, each proposing its default folder.
  const std::vector<sc::Dialog> expectedDialogs = sc::ExpectedDialogs();
  ASSERT_EQ(dialogs_.size(), expectedDialogs.size());
  for (size_t i = 0; i < dialogs_.size(); ++i) {
    EXPECT_EQ(dialogs_[i].caption, expectedDialogs[i].caption);
    EXPECT_EQ(dialogs_[i].proposed, expectedDialogs[i].proposed);
  }

  // Boxes: the question about the typed folder, then the closing one.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxesBeforeShortcuts_, 1u);
  EXPECT_EQ(boxes_[0].caption, "Confirmation");
  EXPECT_EQ(boxes_[0].text, Shown(std::string("Le dossier ") + sc::kOtherFolder +
                                  " n'existe pas.\r\n\r\nSouhaitez-vous le créer ?"));
  EXPECT_TRUE(boxes_[0].icon);
  EXPECT_EQ(boxes_[1].caption, "Information");
  EXPECT_EQ(boxes_[1].text, Shown(kFinishedText));
  EXPECT_TRUE(boxes_[1].icon);
  EXPECT_EQ(lbRC1After_, kCopyDoneText);

  // Installed files, byte for byte, and nothing else (no temporary file, no
  // hidden or system file of the medium, no archive left).
  const std::string unzipped = drives_.root() + "/unzipped";
  Sh("unzip -qq " + Quote(medium_ + "/MORVANTEC/MIRALD/data/ezx1.zip") + " -d " + Quote(unzipped));
  ASSERT_EQ(FilesBelow(unzipped).size(), 5u);
  std::set<std::string> winners;
  sc::Files expected = sc::ExpectedFiles(
      medium_, unzipped, [this](const fs::path& p) { return Hidden(p); }, &winners);
  EXPECT_EQ(winners, (std::set<std::string>{"MIRALD/b/sous/notes.txt",
                                            "ORNA Exercices/Exercice 2/énoncé.txt"}));
  ASSERT_TRUE(expected["C:\\MORVANTEC\\MIRALD"].count("aide/images/logo.dat"));
  if (marksKept_) {
    EXPECT_FALSE(expected["C:\\MORVANTEC\\T_VOLARE"].count("Thumbs.db"));
    EXPECT_FALSE(expected["C:\\MORVANTEC\\ORNA"].count("desktop.ini"));
    EXPECT_FALSE(expected["C:\\MORVANTEC\\MIRALD"].count("secret.txt"));
  }

  for (const auto& [folder, files] : expected) {
    const fs::path host = drives_.Host(folder);
    const auto installed = FilesBelow(host);
    std::set<std::string> want, got;
    for (const auto& f : files) want.insert(f.first);
    for (const auto& f : installed) got.insert(f.first);
    EXPECT_EQ(got, want) << folder;
    for (const auto& [name, bytes] : files) {
      auto it = installed.find(name);
      if (it == installed.end()) continue;
      EXPECT_TRUE(it->second == bytes) << folder << "\\" << name << " differs from the medium";
      std::string win = folder + "\\" + name;
      std::replace(win.begin(), win.end(), '/', '\\');
      uint32_t attributes = 0;
      ASSERT_TRUE(drives_.platform().GetAttributes(win, &attributes).ok()) << win;
      EXPECT_EQ(attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem), 0u) << win;
      EXPECT_TRUE((fs::status(host / name).permissions() & fs::perms::owner_write) !=
                  fs::perms::none)
          << win;
    }
  }
  // The cancelled edition and the folder given up for another one: made
  // before their dialogs, left empty.
  for (const std::string& folder : sc::EmptyFolders()) {
    ASSERT_TRUE(fs::is_directory(drives_.Host(folder))) << folder;
    EXPECT_TRUE(fs::is_empty(drives_.Host(folder))) << folder;
  }

  // Shortcuts for every checked edition whose program is installed.
  std::string desktop;
  ASSERT_TRUE(drives_.platform().DesktopFolder(&desktop).ok());
  std::set<std::string> onDesktop, wanted;
  for (const auto& e : fs::directory_iterator(drives_.Host(desktop)))
    onDesktop.insert(e.path().filename());
  for (const auto& [name, target] : sc::ShortcutTargets()) {
    wanted.insert(name + ".LNK");
    wanted.insert(name + ".desktop");
    const std::string link = drives_.ReadFile(desktop + "\\" + name + ".LNK");
    EXPECT_EQ(link.substr(0, 4), std::string("L\0\0\0", 4)) << name;
    EXPECT_NE(link.find(target), std::string::npos) << name;
    const std::string entry = drives_.ReadFile(desktop + "\\" + name + ".desktop");
    EXPECT_NE(entry.find("\nName=" + name + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(" wine "), std::string::npos) << entry;
  }
  EXPECT_EQ(onDesktop, wanted);
}

}  // namespace
}  // namespace morv
