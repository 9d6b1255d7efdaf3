#include "installer/install_run.h"

#include <exception>
#include <set>

#include "archive/archive.h"
#include "forms/ui_port.h"
#include "installer/catalogue.h"
#include "installer/file_copy.h"
#include "installer/folders.h"
#include "installer/mfp.h"
#include "installer/usave.h"

namespace morv {

const char* const kInterruptedText = "Installation interrompue. ";
const char* const kRunFailureText = "Problème d'installation.";
const char* const kPartialCopyText =
    "La copie des fichiers est terminée, mais certains fichiers n'ont pas pu être installés. "
    "Vous pouvez créer les raccourcis sur le bureau pour les logiciels installés.";
const char* const kNothingCopiedText = "Aucun fichier n'a pu être copié.";

namespace {

// Problems are listed at the end of the run; past this many lines the box
// says how many more there are.
constexpr size_t kProblemsShown = 15;

// Files and folders that failed, listed at the end of the run; archives that
// did not expand whole are told at once, one message each.
StringList g_problems;
int g_archiveProblems = 0;
std::set<int> g_installed;
// Of the gathered files, how many come from the edition's own folder.
size_t g_ownFileCount = 0;
// Where the edition being installed put its own files; empty when nowhere.
std::string g_installedFolder;

// Appends folder's files (listed, so hidden and system ones stay out).
size_t AppendFiles(const std::string& folder, StringList& list) {
  std::string listed;
  const StringList items = ListFolder(NormalizePath(folder), "*.*", ListKinds::Files, &listed);
  for (const std::string& item : items) list.push_back(listed + "\\" + item);
  return items.size();
}

// Appends the files a flat edition installs: its own folder's, then its
// shared folder's; *own counts the first. A folder that cannot be listed
// ends it, keeping what was appended.
void AppendEditionFiles(const Product& p, StringList& list, size_t* own) {
  *own = AppendFiles(SourceRoot + "\\" + p.displayName, list);
  if (p.sharedFolder != nullptr) AppendFiles(SourceRoot + "\\" + p.sharedFolder, list);
}

// A source folder that is there but cannot be read (the medium taken out
// after counting) is told at the end; an absent one is no edition here.
bool NoteUnreadable(const std::string& folder) {
  uint32_t attributes = 0;
  const Status s = Sys().GetAttributes(NormalizePath(folder), &attributes);
  if (s.ok() || s.code() == kErrorFileNotFound || s.code() == kErrorPathNotFound) return false;
  g_problems.push_back(NormalizePath(folder) + " : " + InOutErrorText(int(s.code())));
  return true;
}

void NoteFolderNotCreated(const TMF& mf) {
  g_problems.push_back(CurrentProductName + " : le dossier " + mf.DestDir +
                       " n'a pas pu être créé");
}

// Copies one gathered file into DestDir; the window shows it and stays
// painted. False when the copy failed (the file is listed as a problem).
bool CopyListedFile(TMF& mf, const std::string& path) {
  if (!CreateFolderPath(NormalizePath(mf.DestDir))) {
    g_problems.push_back(path + " : dossier de destination " + mf.DestDir + " introuvable");
    return false;
  }
  mf.lb6.caption = path;
  mf.Touch();
  const Status s = CopyOneFile(FileNameOfPath(path), NormalizePath(FolderOfPath(path)),
                               NormalizePath(mf.DestDir + "\\"), &mf);
  if (!s.ok()) {
    g_problems.push_back(path + " : " + InOutErrorText(int(s.code())));
    return false;
  }
  AnyFileCopied = true;
  return true;
}

// The dialog for one edition; DestDir holds the result (empty: cancelled).
void AskDestination(TMF& mf, const std::string& productName) {
  mf.FSave->SetFolder(mf.DestDir);
  mf.FSave->caption = "SELECTION DU REPERTOIRE : " + productName;
  Ui().ShowModal(*mf.FSave);
}

// The installed folder as an absolute path, so that a relative name typed
// in the dialog still locates the program from the desktop.
std::string AbsoluteFolder(const std::string& folder) {
  std::string full;
  if (!Sys().FullPath(folder, &full).ok()) full = folder;
  return NormalizePath(full + "\\");
}

void ShowInterrupted() {
  // The cursor would otherwise stay busy over a window that waits for input.
  Ui().SetCursor(Cursor::Default);
  PlainBox(kInterruptedText);
}

// Expands one archive of the current folder entry by entry. It is deleted
// only when every entry came out, since its content would be lost.
void ExpandArchive(const std::string& archiveName, const std::string& folder) {
  std::string reason;
  {
    TArchive archive;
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
        if (archive.ExtractedCount() > 0) continue;
        if (archive.LastErrorCode() >= 10701 && archive.LastErrorCode() <= 10705) {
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
    if (Status s = Sys().RemoveFile(archiveName); !s.ok())
      g_problems.push_back(folder + "\\" + archiveName + " : " + InOutErrorText(int(s.code())));
    return;
  }
  const std::string text = "L'archive " + folder + "\\" + archiveName +
                           " n'a pas été entièrement décompressée : " + reason +
                           ".\r\n\r\nElle a été laissée dans le dossier d'installation.";
  ++g_archiveProblems;
  PlainBox(text);
}

std::string ProblemsText() {
  std::string text = "Certains éléments n'ont pas pu être installés :\r\n";
  for (size_t i = 0; i < g_problems.size() && i < kProblemsShown; ++i)
    text += "\r\n" + g_problems[i];
  if (g_problems.size() > kProblemsShown)
    text += "\r\n… et " + std::to_string(g_problems.size() - kProblemsShown) + " autre(s).";
  return text;
}

}  // namespace

bool ProductInstalled(int code) { return g_installed.count(code) != 0; }
const StringList& RunProblems() { return g_problems; }

void CountProductFiles(TMF& mf, int code) {
  try {
    const Product* p = FindProduct(code);
    CurrentProductName = p->displayName;
    // A tree edition copies its whole tree, so that is what it counts.
    if (p->mode == CopyMode::Tree) {
      StringList dirList;
      ListTree(NormalizePath(SourceRoot + "\\" + CurrentProductName), mf.CountList, dirList);
      return;
    }
    size_t own = 0;
    AppendEditionFiles(*p, mf.CountList, &own);
  } catch (const std::exception&) {
    // A missing folder contributes nothing.
  }
}

void GatherProductFiles(TMF& mf, int code) {
  const Product& p = *FindProduct(code);
  CurrentProductName = p.displayName;
  DestFolderName = DefaultDestFolderName(code, SuiteMarker);
  mf.CopyList.clear();
  g_ownFileCount = 0;
  try {
    AppendEditionFiles(p, mf.CopyList, &g_ownFileCount);
  } catch (const std::exception&) {
    // A missing shared folder keeps the edition's own files.
    if (!NoteUnreadable(SourceRoot + "\\" + p.displayName) && p.sharedFolder != nullptr)
      NoteUnreadable(SourceRoot + "\\" + p.sharedFolder);
  }
}

void CopyGatheredFiles(TMF& mf) {
  if (mf.CopyList.empty()) return;
  try {
    mf.DestDir = NormalizePath("C:\\MORVANTEC\\" + DestFolderName + "\\");
    if (!CreateFolderPath(mf.DestDir)) {
      NoteFolderNotCreated(mf);
      return;
    }
    AskDestination(mf, CurrentProductName);
    if (mf.DestDir.empty()) return;
    if (!CreateFolderPath(mf.DestDir)) {
      NoteFolderNotCreated(mf);
      ShortcutsOffered = true;
      return;
    }
    Ui().SetCursor(Cursor::HourGlass);
    Ui().RepaintNow(mf);
    size_t ownCopied = 0;
    for (size_t i = 0; i < mf.CopyList.size(); ++i) {
      if (CopyListedFile(mf, mf.CopyList[i]) && i < g_ownFileCount) ++ownCopied;
      Ui().RepaintNow(mf);
      mf.AdvanceProgress();
      Ui().RepaintNow(mf);
    }
    mf.lb6.caption.clear();
    Ui().SetCursor(Cursor::Default);
    g_installedFolder = ownCopied > 0 ? AbsoluteFolder(mf.DestDir) : "";
    ShortcutsOffered = true;
  } catch (const std::exception&) {
    ShowInterrupted();
  }
}

void InstallTreeProduct(TMF& mf, const std::string& name) {
  g_installedFolder.clear();
  try {
    TreeFileList.clear();
    mf.DestDir = NormalizePath("C:\\MORVANTEC\\" + name + "\\");
    ListTree(NormalizePath(SourceRoot + "\\" + name), TreeFileList, mf.DirList);
    if (TreeFileList.empty()) NoteUnreadable(SourceRoot + "\\" + name);
    if (!CreateFolderPath(NormalizePath(mf.DestDir))) return;
    AskDestination(mf, name);
    // A cancelled dialog leaves DestDir empty, and creating it fails.
    if (!CreateFolderPath(NormalizePath(mf.DestDir))) return;
    Ui().SetCursor(Cursor::HourGlass);
    Ui().RepaintNow(mf);
    size_t copied = 0;
    // Only the archives this run brings are expanded and deleted: any other
    // in the folder is the user's own.
    std::set<std::string> brought;
    for (const std::string& path : TreeFileList) {
      if (CopyListedFile(mf, path)) {
        ++copied;
        brought.insert(Sys().FoldCase(FileNameOfPath(path)));
      }
      mf.AdvanceProgress();
      Ui().RepaintNow(mf);
    }
    std::string folder;
    StringList archives = ListFolder(mf.DestDir, "ezx*.zip", ListKinds::Files, &folder);
    std::erase_if(archives, [&](const std::string& name) {
      return brought.count(Sys().FoldCase(name)) == 0;
    });
    if (!archives.empty()) {
      Ui().SetCursor(Cursor::HourGlass);
      for (const std::string& archive : archives) ExpandArchive(archive, folder);
      Ui().SetCursor(Cursor::Default);
    }
    mf.lb6.caption.clear();
    Ui().SetCursor(Cursor::Default);
    if (copied > 0) g_installedFolder = AbsoluteFolder(folder);
  } catch (const std::exception&) {
    ShowInterrupted();
  }
}

void InstallRun(TMF& mf) {
  try {
    ShortcutsOffered = false;
    g_problems.clear();
    g_archiveProblems = 0;
    g_installed.clear();
    // The selection is taken once: boxes clicked while archives expand do
    // not change the run under way.
    std::vector<const Product*> selected;
    for (const Product& p : ProductCatalogue())
      if (mf.Box(p.code).checked) selected.push_back(&p);

    mf.CountList.clear();
    for (const Product* p : selected) CountProductFiles(mf, p->code);
    if (mf.CountList.empty()) {
      mf.ShowEmptySource();
      return;
    }
    mf.ShowRunning(int(mf.CountList.size()));
    for (const Product* p : selected) {
      g_installedFolder.clear();
      if (p->mode == CopyMode::Flat) {
        GatherProductFiles(mf, p->code);
        CopyGatheredFiles(mf);
      } else {
        InstallTreeProduct(mf, p->displayName);
        if (p->code == 20 || p->code == 21) ShortcutsOffered = true;
      }
      if (p->shortcutStem == nullptr) continue;
      InstalledDir(p->code) = mf.DestDir + "\\";
      if (!g_installedFolder.empty()) {
        InstalledDir(p->code) = g_installedFolder;
        g_installed.insert(p->code);
      }
    }
    mf.ShowDone(AnyFileCopied, ShortcutsOffered);
    if (!g_problems.empty() || g_archiveProblems > 0) {
      mf.lbRC1.caption = AnyFileCopied ? kPartialCopyText : kNothingCopiedText;
      mf.Touch();
    }
    if (!g_problems.empty()) PlainBox(ProblemsText());
  } catch (const std::exception&) {
    ConfirmationBox(kRunFailureText, BoxButtons::Ok);
    Ui().Terminate();
  }
}

}  // namespace morv
