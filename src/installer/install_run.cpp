#include "installer/install_run.h"

#include <cctype>
#include <exception>

#include "archive/archive.h"
#include "archive/archive_messages.h"
#include "forms/ui_port.h"
#include "installer/catalogue.h"
#include "installer/file_copy.h"
#include "installer/folders.h"
#include "installer/mfp.h"
#include "installer/pacer.h"
#include "installer/usave.h"

namespace morv {

const char* const kInterruptedText = "Installation interrompue. ";
const char* const kRunFailureText = "Problème d'installation.";
const char* const kPartialCopyText =
    "La copie des fichiers est terminée, mais certains fichiers n'ont pas pu être installés. "
    "Vous pouvez créer les raccourcis sur le bureau pour les logiciels installés.";
const char* const kNothingCopiedText = "Aucun fichier n'a pu être copié.";
const char* const kNoDialogText =
    "La fenêtre de choix du dossier de destination n'a pas pu être créée : l'installation est "
    "impossible.";
const char* const kStoppedText = "L'installation a été arrêtée.";

namespace {

// Problems are listed at the end of the run; past this many lines the box
// says how many more there are.
constexpr size_t kProblemsShown = 15;

// Thrown at a safe point of the run once the user asked it to stop. Not a
// std::exception, so that no edition's guard takes it for a failure.
struct RunStopped {};

// A safe point of the run, between two files: pending input runs, so that
// "Annuler" is seen, and the run stops here when it was pressed.
void SafePoint(UiPort& ui, const RunState& run) {
  ui.ProcessMessages();
  if (run.stopRequested) throw RunStopped{};
}

// Creates folder and its parents. False also when it is not there
// afterwards: CreateFolderPath says true for a root of a missing drive or a
// short relative name without making anything.
bool MakeDestination(Platform& sys, const std::string& folder) {
  return CreateFolderPath(sys, folder) && FolderExists(sys, folder);
}

// Appends folder's files (listed, so hidden and system ones stay out), and
// their sizes to sizes when given.
size_t AppendFiles(const Services& s, const std::string& folder, StringList& list,
                   std::vector<uint64_t>* sizes) {
  std::string listed;
  const StringList items =
      ListFolder(s, NormalizePath(folder), "*.*", ListKinds::Files, &listed, sizes);
  for (const std::string& item : items) list.push_back(listed + "\\" + item);
  return items.size();
}

// Appends the files a flat edition installs: its own folder's, then its
// shared folder's; *own counts the first. A folder that cannot be listed
// ends it, keeping what was appended.
void AppendEditionFiles(const Services& s, const Product& p, StringList& list, size_t* own,
                        std::vector<uint64_t>* sizes = nullptr) {
  *own = AppendFiles(s, SourceRoot + "\\" + p.displayName, list, sizes);
  if (p.sharedFolder != nullptr) AppendFiles(s, SourceRoot + "\\" + p.sharedFolder, list, sizes);
}

// Why a source folder that is there cannot be read (the medium taken out
// after counting); 0 when it can, or is absent: no edition here.
uint32_t ReadFailure(Platform& sys, const std::string& folder) {
  uint32_t attributes = 0;
  const Status s = sys.GetAttributes(NormalizePath(folder), &attributes);
  if (s.ok() || s.code() == kErrorFileNotFound || s.code() == kErrorPathNotFound) return 0;
  return s.code();
}

// Such a folder is told at the end.
void NoteUnreadable(RunState& run, const std::string& folder, uint32_t code) {
  run.problems.push_back(NormalizePath(folder) + " : " + InOutProblemText(code));
}

// The drive of a full path as the user names it: "D:", or a share's
// \\serveur\cd, which stands for one.
std::string DriveOf(const std::string& full) {
  if (full.size() >= 2 && full[1] == ':') return full.substr(0, 2);
  return full.substr(0, full.find('\\', full.find('\\', 2) + 1));
}

// What the user can mend at the drive: no disc, a dirty or scratched one,
// a drive that went away.
bool MediumFailure(uint32_t code) {
  return code == kErrorNotReady || code == kErrorCrc || code == kErrorIoDevice ||
         code == kErrorDeviceNotConnected;
}

// After such a failure on path, whether to read it again: the user says
// Réessayer; Ignorer goes on without it; Abandonner stops the run as
// "Annuler" does. Other failures are only listed.
bool ReadAgain(UiPort& ui, RunState& run, const std::string& path, uint32_t code) {
  if (!MediumFailure(code)) return false;
  const std::string full = NormalizePath(path);
  const std::string drive = DriveOf(full);
  const std::string inside = drive.size() < full.size() ? full.substr(drive.size() + 1) : "";
  BoxRequest box{"Impossible de lire « " + inside + " » sur le disque du lecteur " + drive + " (" +
                     ErrorReason(code) +
                     "). Vérifiez que le disque est dans le lecteur et qu'il est propre, puis "
                     "cliquez sur Réessayer.",
                 ui.ApplicationTitle(), BoxIcon::Warning, BoxButtons::AbortRetryIgnore,
                 kResultRetry};
  switch (ui.ShowBox(box)) {
    case kResultRetry:
      return true;
    case kResultAbort:
      run.stopRequested = true;
      throw RunStopped{};
    default:
      return false;
  }
}

void NoteFolderNotCreated(RunState& run, const std::string& productName, const TMF& mf) {
  run.problems.push_back(productName + " : le dossier " + mf.DestDir + " n'a pas pu être créé");
}

// Copies one gathered file into DestDir; the window shows it and stays
// painted. False when the copy failed (the file is listed as a problem).
bool CopyListedFile(TMF& mf, RunState& run, const std::string& path) {
  if (!CreateFolderPath(mf.services().sys, NormalizePath(mf.DestDir))) {
    run.problems.push_back(path + " : dossier de destination " + mf.DestDir + " introuvable");
    return false;
  }
  mf.lb6.caption = path;
  Status s;
  do {
    s = CopyOneFile(mf.services(), FileNameOfPath(path), NormalizePath(FolderOfPath(path)),
                    NormalizePath(mf.DestDir + "\\"), &mf);
  } while (!s.ok() && ReadAgain(mf.services().ui, run, path, s.code()));
  if (!s.ok()) {
    run.problems.push_back(path + " : " + InOutProblemText(s.code()));
    return false;
  }
  AnyFileCopied = true;
  return true;
}

// The bytes an edition takes on the drive of folder: each file rounded up to
// whole clusters, less what the files it replaces there take, and what its
// archives expand to, which lie beside them until each is deleted.
uint64_t SpaceNeeded(const Services& s, const StringList& files, const std::vector<uint64_t>& sizes,
                     const std::string& folder, uint64_t cluster, bool archives) {
  auto rounded = [cluster](uint64_t n) { return (n + cluster - 1) / cluster * cluster; };
  uint64_t needed = 0, freed = 0;
  for (size_t i = 0; i < files.size() && i < sizes.size(); ++i) {
    const std::string name = FileNameOfPath(files[i]);
    needed += rounded(sizes[i]);
    FileInfo there;
    if (s.sys.GetFileInfo(NormalizePath(folder + "\\" + name), &there).ok())
      freed += rounded(there.size);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!archives || !lower.starts_with("ezx") || !lower.ends_with(".zip")) continue;
    TArchive archive(s.sys, s.ui);
    archive.Unattended = true;  // its faults are told when it is expanded
    archive.SetZipFileName(files[i]);
    for (const ArchiveEntry& entry : archive.Entries()) needed += rounded(entry.UnpackedSize);
  }
  return needed > freed ? needed - freed : 0;
}

std::string Megabytes(uint64_t bytes, bool up) {
  constexpr uint64_t kMb = 1 << 20;
  return std::to_string(up ? (bytes + kMb - 1) / kMb : bytes / kMb) + " Mo";
}

// Whether the edition fits on the drive of DestDir, asking while it does
// not: Réessayer measures again, Annuler (false) chooses another folder.
// Where the free space cannot be read (some shares), it is not checked.
bool RoomFor(TMF& mf, const RunState& run, const std::string& productName, const StringList& files,
             bool archives) {
  const Services& s = mf.services();
  std::string full;
  if (!s.sys.FullPath(NormalizePath(mf.DestDir), &full).ok()) return true;
  const std::string drive = DriveOf(full);
  uint64_t cluster = 0, available = 0, total = 0;
  if (!s.sys.GetClusterSize(drive + "\\", &cluster).ok() || cluster == 0) cluster = 4096;
  while (s.sys.GetDiskSpace(drive + "\\", &available, &total).ok()) {
    const uint64_t needed = SpaceNeeded(s, files, run.sizes, mf.DestDir, cluster, archives);
    if (needed <= available) return true;
    const std::string text = "Espace insuffisant sur le lecteur " + drive + " : « " + productName +
                             " » demande " + Megabytes(needed, true) + ", il reste " +
                             Megabytes(available, false) +
                             ". Libérez de la place puis cliquez sur Réessayer, ou cliquez sur "
                             "Annuler pour choisir un autre dossier.";
    if (s.ui.ShowBox({text, s.ui.ApplicationTitle(), BoxIcon::Warning, BoxButtons::RetryCancel}) !=
        kResultRetry)
      return false;
  }
  return true;
}

// The dialog for one edition; DestDir holds the result (empty: cancelled).
void AskDestination(TMF& mf, const std::string& productName) {
  mf.FSave->SetFolder(mf.DestDir);
  mf.FSave->caption = "SELECTION DU REPERTOIRE : " + productName;
  mf.services().ui.ShowModal(*mf.FSave);
}

// The dialog until the folder chosen has room for files (or it is
// cancelled, DestDir empty).
void AskDestinationWithRoom(TMF& mf, const RunState& run, const std::string& productName,
                            const StringList& files, bool archives) {
  do {
    AskDestination(mf, productName);
  } while (!mf.DestDir.empty() && !RoomFor(mf, run, productName, files, archives));
}

// The installed folder as an absolute path, so that a relative name typed
// in the dialog still locates the program from the desktop.
std::string AbsoluteFolder(Platform& sys, const std::string& folder) {
  std::string full;
  if (!sys.FullPath(folder, &full).ok()) full = folder;
  return NormalizePath(full + "\\");
}

void ShowInterrupted(UiPort& ui) {
  // The cursor would otherwise stay busy over a window that waits for input.
  ui.SetCursor(Cursor::Default);
  PlainBox(ui, kInterruptedText);
}

// Expands one archive of the current folder entry by entry. It is deleted
// only when every entry came out, since its content would be lost. A stop
// asked for meanwhile ends the entry under way (the library leaves nothing
// of it) and the run.
void ExpandArchive(const Services& s, RunState& run, const std::string& archiveName,
                   const std::string& folder) {
  std::string reason;
  {
    TArchive archive(s.sys, s.ui);
    archive.OnProgress = [&run](TArchive& sender, int, const std::string&, int64_t) {
      if (run.stopRequested) sender.CancelRequested = true;
    };
    archive.SetZipFileName(archiveName);
    const size_t n = archive.Entries().size();
    if (archive.ZipFileName().empty()) {
      reason = "son contenu n'a pas pu être lu";
    } else {
      size_t failed = 0;
      for (size_t i = 0; i < n; ++i) {
        archive.FileSpecs.clear();
        archive.FileSpecs.push_back(archive.EntryAt(i).EntryName);
        archive.ExtractOptions = ExtractDirNames | ExtractOverwrite;
        archive.ExtractSelected();
        if (run.stopRequested) throw RunStopped{};
        if (archive.ExtractedCount() > 0) continue;
        if (IsLibraryLoadMessage(archive.LastErrorCode())) {
          reason = "la bibliothèque d'extraction XTRDLL.DLL n'a pas pu être chargée";
          break;
        }
        ++failed;
      }
      if (reason.empty() && failed > 0)
        reason = std::to_string(failed) + " fichier(s) sur " + std::to_string(n) +
                 " n'ont pas pu être extraits (" + archive.LastMessage() + ")";
    }
  }
  if (reason.empty()) {
    if (Status removed = s.sys.RemoveFile(archiveName); !removed.ok())
      run.problems.push_back(folder + "\\" + archiveName + " : " +
                             InOutProblemText(removed.code()));
    return;
  }
  const std::string text = "L'archive " + folder + "\\" + archiveName +
                           " n'a pas été entièrement décompressée : " + reason +
                           ".\r\n\r\nElle a été laissée dans le dossier d'installation.";
  ++run.archiveProblems;
  PlainBox(s.ui, text);
}

std::string ProblemsText(const StringList& problems) {
  std::string text = "Certains éléments n'ont pas pu être installés :\r\n";
  for (size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) text += "\r\n" + problems[i];
  if (problems.size() > kProblemsShown)
    text += "\r\n… et " + std::to_string(problems.size() - kProblemsShown) + " autre(s).";
  return text;
}

// What the user is told when the run stopped at their request: the editions
// installed, the one cut short, those not installed.
std::string StoppedText(const StringList& installed, const std::string& partial,
                        const StringList& notInstalled, const StringList& problems) {
  auto names = [](const StringList& list) {
    if (list.empty()) return std::string("aucun");
    std::string text = list[0];
    for (size_t i = 1; i < list.size(); ++i) text += ", " + list[i];
    return text;
  };
  std::string text =
      std::string(kStoppedText) + "\r\n\r\nLogiciels installés : " + names(installed) + ".";
  if (!partial.empty()) text += "\r\nInstallé en partie : " + partial + ".";
  text += "\r\nLogiciels non installés : " + names(notInstalled) + ".";
  if (!problems.empty()) text += "\r\n\r\n" + ProblemsText(problems);
  return text;
}

}  // namespace

void CountProductFiles(TMF& mf, int code) {
  const Services& s = mf.services();
  try {
    const Product* p = FindProduct(code);
    CurrentProductName = p->displayName;
    // A tree edition copies its whole tree, so that is what it counts.
    if (p->mode == CopyMode::Tree) {
      StringList dirList;
      ListTree(s, NormalizePath(SourceRoot + "\\" + CurrentProductName), mf.CountList, dirList);
      return;
    }
    size_t own = 0;
    AppendEditionFiles(s, *p, mf.CountList, &own);
  } catch (const std::exception&) {
    // A missing folder contributes nothing.
  }
}

void GatherProductFiles(TMF& mf, RunState& run, int code) {
  const Services& s = mf.services();
  const Product& p = *FindProduct(code);
  CurrentProductName = p.displayName;
  DestFolderName = DefaultDestFolderName(code, SuiteMarker);
  while (true) {
    mf.CopyList.clear();
    run.sizes.clear();
    run.ownFileCount = 0;
    try {
      AppendEditionFiles(s, p, mf.CopyList, &run.ownFileCount, &run.sizes);
      return;
    } catch (const std::exception&) {
    }
    // A missing shared folder keeps the edition's own files.
    std::string folder = SourceRoot + "\\" + p.displayName;
    uint32_t code = ReadFailure(s.sys, folder);
    if (code == 0 && p.sharedFolder != nullptr) {
      folder = SourceRoot + "\\" + p.sharedFolder;
      code = ReadFailure(s.sys, folder);
    }
    if (code == 0) return;
    if (ReadAgain(s.ui, run, folder, code)) continue;
    NoteUnreadable(run, folder, code);
    return;
  }
}

void CopyGatheredFiles(TMF& mf, RunState& run) {
  const Services& s = mf.services();
  if (mf.CopyList.empty()) return;
  try {
    mf.DestDir = NormalizePath(DefaultFolderFor(DestFolderName));
    if (!MakeDestination(s.sys, mf.DestDir)) {
      NoteFolderNotCreated(run, CurrentProductName, mf);
      return;
    }
    AskDestinationWithRoom(mf, run, CurrentProductName, mf.CopyList, false);
    if (mf.DestDir.empty()) return;
    if (!MakeDestination(s.sys, mf.DestDir)) {
      NoteFolderNotCreated(run, CurrentProductName, mf);
      ShortcutsOffered = true;
      return;
    }
    s.ui.SetCursor(Cursor::HourGlass);
    s.ui.RepaintNow(mf);
    for (size_t i = 0; i < mf.CopyList.size(); ++i) {
      SafePoint(s.ui, run);
      if (CopyListedFile(mf, run, mf.CopyList[i]) && i < run.ownFileCount &&
          run.installedFolder.empty())
        run.installedFolder = AbsoluteFolder(s.sys, mf.DestDir);
      s.ui.RepaintNow(mf);
      mf.AdvanceProgress();
      s.ui.RepaintNow(mf);
    }
    mf.lb6.caption.clear();
    s.ui.SetCursor(Cursor::Default);
    ShortcutsOffered = true;
  } catch (const std::exception&) {
    ShowInterrupted(s.ui);
  }
}

void InstallTreeProduct(TMF& mf, RunState& run, const std::string& name) {
  const Services& s = mf.services();
  run.installedFolder.clear();
  run.brought.clear();
  try {
    mf.DestDir = NormalizePath(DefaultFolderFor(name));
    const std::string root = SourceRoot + "\\" + name;
    while (true) {
      TreeFileList.clear();
      run.sizes.clear();
      ListTree(s, NormalizePath(root), TreeFileList, mf.DirList, &run.sizes);
      const uint32_t code = TreeFileList.empty() ? ReadFailure(s.sys, root) : 0;
      if (code == 0) break;
      if (ReadAgain(s.ui, run, root, code)) continue;
      // Ignored: the edition is left out, and told at the end.
      NoteUnreadable(run, root, code);
      return;
    }
    if (!MakeDestination(s.sys, NormalizePath(mf.DestDir))) {
      NoteFolderNotCreated(run, name, mf);
      return;
    }
    AskDestinationWithRoom(mf, run, name, TreeFileList, true);
    // A cancelled dialog leaves DestDir empty, and creating it fails.
    if (!MakeDestination(s.sys, NormalizePath(mf.DestDir))) {
      NoteFolderNotCreated(run, name, mf);
      return;
    }
    s.ui.SetCursor(Cursor::HourGlass);
    s.ui.RepaintNow(mf);
    for (const std::string& path : TreeFileList) {
      SafePoint(s.ui, run);
      if (CopyListedFile(mf, run, path)) {
        if (run.installedFolder.empty()) run.installedFolder = AbsoluteFolder(s.sys, mf.DestDir);
        run.brought.insert(s.sys.FoldCase(FileNameOfPath(path)));
      }
      mf.AdvanceProgress();
      s.ui.RepaintNow(mf);
    }
    std::string folder;
    StringList archives = ListFolder(s, mf.DestDir, "ezx*.zip", ListKinds::Files, &folder);
    std::erase_if(archives, [&](const std::string& name) {
      return run.brought.count(s.sys.FoldCase(name)) == 0;
    });
    if (!archives.empty()) {
      s.ui.SetCursor(Cursor::HourGlass);
      for (const std::string& archive : archives) ExpandArchive(s, run, archive, folder);
      s.ui.SetCursor(Cursor::Default);
    }
    mf.lb6.caption.clear();
    s.ui.SetCursor(Cursor::Default);
  } catch (const std::exception&) {
    ShowInterrupted(s.ui);
  }
}

void InstallRun(TMF& mf, RunState& run) {
  const Services& s = mf.services();
  try {
    if (mf.FSave == nullptr) {
      PlainBox(s.ui, kNoDialogText);
      return;
    }
    ShortcutsOffered = false;
    run = RunState();
    // The selection is taken once: boxes clicked while archives expand do
    // not change the run under way.
    std::vector<const Product*> selected;
    for (const Product& p : ProductCatalogue())
      if (mf.Box(p.code).checked) selected.push_back(&p);

    mf.CountList.clear();
    // Flat editions are counted folder by folder: the window paints between.
    Pacer pacer(s);
    for (const Product* p : selected) {
      CountProductFiles(mf, p->code);
      pacer.Step();
    }
    if (mf.CountList.empty()) {
      mf.ShowEmptySource();
      return;
    }
    mf.ShowRunning(int(mf.CountList.size()));
    StringList installed, notInstalled;
    std::string partial;
    size_t next = 0;
    try {
      for (; next < selected.size(); ++next) {
        const Product* p = selected[next];
        run.installedFolder.clear();
        // Input that waited during the last copies, before another dialog opens.
        SafePoint(s.ui, run);
        if (p->mode == CopyMode::Flat) {
          GatherProductFiles(mf, run, p->code);
          CopyGatheredFiles(mf, run);
        } else {
          InstallTreeProduct(mf, run, p->displayName);
          if (p->code == 20 || p->code == 21) ShortcutsOffered = true;
        }
        (run.installedFolder.empty() ? notInstalled : installed).push_back(p->displayName);
        if (p->shortcutStem == nullptr) continue;
        InstalledDir(p->code) = mf.DestDir + "\\";
        if (!run.installedFolder.empty()) {
          InstalledDir(p->code) = run.installedFolder;
          run.installed.insert(p->code);
        }
      }
    } catch (const RunStopped&) {
      // Whatever the edition cut short copied stays where it went.
      const std::string& name = selected[next++]->displayName;
      if (run.installedFolder.empty())
        notInstalled.push_back(name);
      else
        partial = name + " (dans " + run.installedFolder + ")";
    }
    if (run.stopRequested) {
      for (; next < selected.size(); ++next) notInstalled.push_back(selected[next]->displayName);
      mf.lb6.caption.clear();
      s.ui.SetCursor(Cursor::Default);
      InformationBox(s.ui, StoppedText(installed, partial, notInstalled, run.problems));
      return;
    }
    mf.ShowDone(AnyFileCopied, ShortcutsOffered);
    if (!run.problems.empty() || run.archiveProblems > 0) {
      mf.lbRC1.caption = AnyFileCopied ? kPartialCopyText : kNothingCopiedText;
    }
    if (!run.problems.empty()) PlainBox(s.ui, ProblemsText(run.problems));
  } catch (const std::exception&) {
    ConfirmationBox(s.ui, kRunFailureText, BoxButtons::Ok);
    s.ui.Terminate();
  }
}

}  // namespace morv
