// Saves pictures of the real windows for the documentation: the main window,
// its licence page and the destination dialog. Run it from the root of a
// medium, under a display (scripts/screenshots.sh uses Xvfb).
//   morvantec-screenshots <output folder>
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <memory>

#include "installer/catalogue.h"
#include "installer/folders.h"
#include "installer/globals.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "ui/qt/form_window.h"
#include "ui/qt/qt_port.h"

namespace {

// Pumps the event queue five times before grabbing, so that pending layout and paint reach the
// picture. Prints the outcome and returns whether the file was written.
bool Save(QWidget* window, const QString& path) {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const bool ok = window->grab().save(path);
  std::printf("%s %s\n", ok ? "saved" : "FAILED", path.toLocal8Bit().constData());
  return ok;
}

}  // namespace

// Exits with 2 on wrong usage, and with 1 when start-up ends the program or any picture fails to
// save.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // The trailing "/" lets each picture's name be appended directly.
  const QString out = QString::fromLocal8Bit(argv[1]) + "/";
  std::unique_ptr<morv::Platform> platform = morv::NewPosixPlatform(morv::PosixOptions{});
  QApplication app(argc, argv);
  morv::InstallFrenchTranslations();
  morv::QtPort port(morv::kApplicationTitle);

  bool ok = true;
  {
    morv::TMF mf(*platform, port);
    morv::FormWindow& main = port.Bind(mf);
    mf.FormCreate();
    // FormCreate ends the program on a start-up failure; no dialog is made and no picture is
    // taken.
    if (port.terminated()) return 1;
    morv::TFSave fsave(mf);
    morv::FormWindow& dialog = port.Bind(fsave);
    port.ShowForm(mf);
    // Ticks boxes 0, 20 and 32 only when they are enabled, then runs the check handler as a click
    // would.
    for (int code : {0, 20, 32})
      if (mf.Box(code).enabled) mf.Box(code).checked = true;
    port.Call([&] { mf.ckClick(); });
    ok &= Save(&main, out + "main-window.png");

    port.Call([&] { mf.btInsClick(); });
    ok &= Save(&main, out + "licence-page.png");

    // The selection is set before its click handler runs, as a user's choice would be.
    mf.rgAR.itemIndex = 1;
    port.Call([&] { mf.rgARClick(); });
    ok &= Save(&main, out + "ready.png");

    // The default folder is created before SetFolder, so the dialog is given a folder that exists.
    port.Call([&] {
      const std::string folder =
          morv::NormalizePath(morv::DefaultDestFolder(32, morv::SuiteMarker));
      morv::CreateFolderPath(*platform, folder);
      fsave.SetFolder(folder);
      fsave.caption = "SELECTION DU REPERTOIRE : ORNA";
    });
    // The dialog is shown by hand rather than through ShowForm: the form is marked visible and the
    // window synced before show, so the picture carries the folder and caption.
    fsave.visible = true;
    dialog.Sync();
    dialog.show();
    ok &= Save(&dialog, out + "destination-dialog.png");
    dialog.hide();
    // Both forms are unbound before they go out of scope at the end of the block, the dialog
    // first.
    port.Unbind(fsave);
    port.Unbind(mf);
  }
  return ok ? 0 : 1;
}
