/*
 * Puts desktop shortcuts to installed programs. CreateProductShortcuts takes each catalogue
 * product that has a shortcut stem, a checked box, an entry in run.installed and an existing .exe.
 * For each, CreateDesktopShortcut builds the .LNK bytes with BuildShellLink, writes them through a
 * temporary file and registers a launcher. Failures are gathered into one message, then the
 * closing notice is shown and the window closes.
 */
#include "installer/shortcuts.h"

#include <memory>

#include "forms/ui_port.h"
#include "installer/catalogue.h"
#include "installer/folders.h"
#include "installer/mfp.h"
#include "installer/shell_link.h"

namespace morv {

const char* const kFinishedText =
    "Installation terminée.\r\n\r\nVous pouvez fermer cette fenêtre\r\n\r\npuis retirer le CD du "
    "lecteur.";

namespace {

// Writes bytes to path through a temporary name, so that a failed write
// never leaves half a file where a good one was.
Status WriteWhole(Platform& sys, const std::string& path, const std::string& bytes) {
  std::string temp;
  std::unique_ptr<WritableFile> file;
  // The temporary file is made in the link's own folder. On any later failure it is removed, the
  // removal's own result is ignored, and the first failure is returned.
  if (Status s = sys.CreateFreshFile(FolderOfPath(path), "lnk", &temp, &file); !s.ok()) return s;
  Status s = file->Append(bytes.data(), bytes.size());
  if (s.ok()) s = file->Close();
  if (s.ok()) s = sys.RenameFile(temp, path, true);
  if (!s.ok()) (void)sys.RemoveFile(temp);
  return s;
}

}  // namespace

Status CreateDesktopShortcut(Platform& sys, const std::string& target, const std::string& name) {
  std::string desktop;
  if (Status s = sys.DesktopFolder(&desktop); !s.ok()) return s;

  ShellLink link;
  link.target = target;
  link.workingDir = FolderOfPath(target);
  link.showCommand = kShowPlain;
  FileInfo info;
  // File details are best effort: when they cannot be read, attributes, size and time stay 0,
  // which the link records as unknown.
  if (sys.GetFileInfo(target, &info).ok()) {
    link.fileAttributes = info.attributes;
    link.fileSize = uint32_t(info.size);
    link.writeTime = info.modified;
  }
  // Volume details are read only for drive-letter paths such as "D:\...", whose root "D:\" is
  // queried.
  if (target.size() >= 3 && target[1] == ':') {
    const std::string root = target.substr(0, 2) + "\\";
    link.driveType = uint32_t(sys.DriveTypeOf(root));
    VolumeInfo volume;
    if (sys.GetVolumeInfo(root, &volume).ok()) {
      link.driveSerial = volume.serial;
      link.volumeLabel = volume.label;
    }
  }
  const std::string path = NormalizePath(desktop + "\\" + name + ".LNK");
  if (Status s = WriteWhole(sys, path, BuildShellLink(link)); !s.ok()) return s;
  return sys.AddDesktopLauncher(path, name, target, link.workingDir);
}

void CreateProductShortcuts(TMF& mf, const RunState& run) {
  Platform& sys = mf.services().sys;
  UiPort& ui = mf.services().ui;
  std::string failures;
  std::string desktop;
  // The desktop is looked up once; if it is missing, one line is added at the first program found
  // and the loop stops.
  const bool haveDesktop = sys.DesktopFolder(&desktop).ok();
  for (const Product& p : ProductCatalogue()) {
    if (p.shortcutStem == nullptr || !mf.Box(p.code).checked) continue;
    // Only a program that is really on the disk gets a shortcut: not one
    // whose dialog was cancelled, whose folder was empty, or whose box was
    // checked after the run.
    if (run.installed.count(p.code) == 0) continue;
    const std::string target = InstalledDir(p.code) + p.shortcutStem + ".exe";
    uint32_t attributes = 0;
    if (!sys.GetAttributes(target, &attributes).ok()) {
      failures += std::string("\r\n") + p.displayName + " : programme " + target + " introuvable";
      continue;
    }
    if (!haveDesktop) {
      failures += "\r\nLe bureau de l'utilisateur est introuvable.";
      break;
    }
    if (Status s = CreateDesktopShortcut(sys, target, p.displayName); !s.ok())
      failures += std::string("\r\n") + p.displayName + " : " + InOutProblemText(s.code());
  }
  if (!failures.empty())
    PlainBox(ui, "Les raccourcis suivants n'ont pas pu être créés sur le bureau :\r\n" + failures);
  InformationBox(ui, kFinishedText);
  ui.CloseForm(mf);
}

}  // namespace morv
