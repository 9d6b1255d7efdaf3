#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/testing/temp_drives.h"
#include "platform/win32/volumes.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_platform_impl.h"

namespace morv {
namespace {

// Host paths are the paths themselves; the desktop is the user's own, and
// shell links need nothing beside them.
TEST(Win32, HostPathsDesktopAndLaunchers) {
  TempDrives t;
  Platform& p = t.platform();
  std::string host, win;
  ASSERT_TRUE(p.ToHostPath("C:\\Été\\a.txt", &host).ok());
  EXPECT_EQ(host, "C:\\Été\\a.txt");
  ASSERT_TRUE(p.FromHostPath("C:\\Été\\a.txt", &win).ok());
  EXPECT_EQ(win, "C:\\Été\\a.txt");
  std::string desktop;
  ASSERT_TRUE(p.DesktopFolder(&desktop).ok());
  EXPECT_TRUE(p.IsFolder(desktop)) << desktop;
  EXPECT_TRUE(p.AddDesktopLauncher(desktop + "\\ORNA.LNK", "ORNA", "C:\\ORNA.exe", "C:\\").ok());
  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory(desktop, "ORNA.*", &list).ok());
  EXPECT_TRUE(list.empty());
}

// A shell object failing without a Win32 error is worded as such in the
// problem list, not as a device that does not work (31).
TEST(Win32, ShellFailuresHaveTheirOwnCode) {
  EXPECT_EQ(win32::FromHresult(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)).code(), kErrorAccessDenied);
  EXPECT_EQ(win32::FromHresult(E_FAIL).code(), kErrorShellFailure);
  EXPECT_STRNE(ErrorReason(kErrorShellFailure), ErrorReason(0xFFFFFFFF));
}

// For the whole of the program's life, as it sets them at its start.
TEST(Win32, SystemErrorBoxesOffForTheProgram) {
  const UINT before = SetErrorMode(0);
  QuietSystemErrorBoxes();
  const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  EXPECT_EQ(GetErrorMode() & quiet, quiet);
  SetErrorMode(before);
}

BOOL WINAPI NoExtendedQuery(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
BOOL WINAPI Clusters(LPCWSTR, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD free,
                     LPDWORD total) {
  *sectorsPerCluster = 8;
  *bytesPerSector = 512;
  *free = 3000000;
  *total = 5000000;
  return TRUE;
}

BOOL WINAPI NoClusters(LPCWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD) { return FALSE; }

// Servers that answer only the older query, in clusters: sizes past 4 GB.
TEST(Win32, FreeSpaceFromClustersWhenTheExtendedQueryFails) {
  win32::SpaceQueries queries;
  queries.extended = NoExtendedQuery;
  queries.clusters = Clusters;
  uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_TRUE(win32::GetDiskSpace("C:\\", &freeBytes, &totalBytes, queries).ok());
  EXPECT_EQ(freeBytes, 4096ull * 3000000);
  EXPECT_EQ(totalBytes, 4096ull * 5000000);
  queries.clusters = NoClusters;
  EXPECT_EQ(win32::GetDiskSpace("C:\\", &freeBytes, &totalBytes, queries).code(),
            uint32_t(ERROR_NOT_SUPPORTED));
}

// Names of devices would swallow what is written to them.
TEST(Win32, DeviceNamesRefused) {
  TempDrives t;
  Platform& p = t.platform();
  std::unique_ptr<WritableFile> w;
  EXPECT_EQ(p.OpenForWrite("C:\\con.txt", &w).code(), kErrorInvalidName);
  EXPECT_EQ(p.MakeFolder("C:\\d\\NUL").code(), kErrorInvalidName);
  t.WriteFile("C:\\a.txt", "a");
  EXPECT_EQ(p.CopyFileTo("C:\\a.txt", "C:\\Com1 .zip", false, nullptr, nullptr).code(),
            kErrorInvalidName);
  EXPECT_EQ(p.RenameFile("C:\\a.txt", "C:\\lpt9", false).code(), kErrorInvalidName);
  ASSERT_TRUE(p.OpenForWrite("C:\\console.txt", &w).ok());
  ASSERT_TRUE(p.MakeFolder("C:\\COM10").ok());
  EXPECT_EQ(t.ReadFile("C:\\a.txt"), "a");
}

// Paths longer than MAX_PATH take the "\\?\" form inside the platform.
TEST(Win32, PathsBeyondMaxPath) {
  TempDrives t;
  Platform& p = t.platform();
  std::string folder = "C:\\long";
  ASSERT_TRUE(p.MakeFolder(folder).ok());
  while (folder.size() < 300) {
    folder += "\\dossier-" + std::to_string(folder.size());
    ASSERT_TRUE(p.MakeFolder(folder).ok()) << folder.size();
  }
  std::unique_ptr<WritableFile> w;
  ASSERT_TRUE(p.OpenForWrite(folder + "\\données.txt", &w).ok());
  ASSERT_TRUE(w->Append("loin", 4).ok());
  ASSERT_TRUE(w->Close().ok());
  ASSERT_TRUE(
      p.CopyFileTo(folder + "\\DONNÉES.TXT", folder + "\\copie.txt", true, nullptr, nullptr).ok());
  std::vector<DirEntry> list;
  ASSERT_TRUE(p.ListDirectory(folder, "*.txt", &list).ok());
  EXPECT_EQ(list.size(), 2u);
  FileInfo info;
  ASSERT_TRUE(p.GetFileInfo(folder + "\\copie.txt", &info).ok());
  EXPECT_EQ(info.size, 4u);
  // Current there, and read back plain by a platform made afresh (as the
  // extraction library makes one), even when the system kept the "\\?\" form.
  ASSERT_TRUE(p.SetCurrentFolder(folder).ok());
  EXPECT_EQ(NewWin32Platform()->CurrentFolder(), folder);
  ASSERT_TRUE(SetCurrentDirectoryW(win32::Widen("\\\\?\\" + folder).c_str()));
  EXPECT_EQ(NewWin32Platform()->CurrentFolder(), folder);
  ASSERT_TRUE(p.SetCurrentFolder("C:\\").ok());
  // Wine gives the plain form back whatever it was given; Windows may not.
  EXPECT_EQ(win32::PlainPath(L"\\\\?\\C:\\a\\b"), "C:\\a\\b");
  EXPECT_EQ(win32::PlainPath(L"\\\\?\\UNC\\s\\p"), "\\\\?\\UNC\\s\\p");
  ASSERT_TRUE(p.RenameFile(folder + "\\copie.txt", folder + "\\autre.txt", false).ok());
  EXPECT_TRUE(p.RemoveFile(folder + "\\autre.txt").ok());
  EXPECT_TRUE(p.RemoveFile(folder + "\\données.txt").ok());
  EXPECT_TRUE(p.RemoveFolder(folder).ok());
}

// A letter whose folder is gone is a drive with no medium: 21 from every
// call, never a box.
TEST(Win32, DriveWithoutMedium) {
  TempDrives t;
  Platform& p = t.platform();
  const std::string d = t.MapDrive('D');
  t.WriteFile("D:\\a.txt", "a");
  ASSERT_TRUE(p.RemoveFile("D:\\a.txt").ok());
  ASSERT_TRUE(p.RemoveFolder(d).ok());
  uint32_t a = 0;
  EXPECT_EQ(p.GetAttributes("D:\\a.txt", &a).code(), kErrorNotReady);
  std::vector<DirEntry> list;
  EXPECT_EQ(p.ListDirectory("D:\\", "*", &list).code(), kErrorNotReady);
  std::unique_ptr<ReadableFile> r;
  EXPECT_EQ(p.OpenForRead("D:\\a.txt", &r).code(), kErrorNotReady);
  EXPECT_EQ(p.SetCurrentFolder("D:\\").code(), kErrorNotReady);
  VolumeInfo info;
  EXPECT_FALSE(p.GetVolumeInfo("D:\\", &info).ok());
}

// A letter unmapped after the platform used it is refused as one never
// mapped, not taken for a drive without medium.
TEST(Win32, LetterUnmappedMeanwhile) {
  TempDrives t;
  Platform& p = t.platform();
  uint32_t a = 0;
  {
    TempDrives other;
    other.MapDrive('W');
    ASSERT_TRUE(p.MakeFolder("W:\\x").ok());
    ASSERT_TRUE(p.GetAttributes("W:\\x", &a).ok());
  }
  EXPECT_EQ(p.GetAttributes("W:\\x", &a).code(), kErrorInvalidDrive);
  std::unique_ptr<WritableFile> w;
  EXPECT_EQ(p.OpenForWrite("W:\\x\\a.txt", &w).code(), kErrorInvalidDrive);
  EXPECT_EQ(p.SetCurrentFolder("W:\\x").code(), kErrorInvalidDrive);
}

// The copy Windows makes itself: Wine's CopyFileExW never reports its
// progress, so under Wine the platform copies by slices of its own, and
// this is the one test of the other way.
TEST(Win32, SystemCopy) {
  TempDrives t;
  Platform& p = t.platform();
  win32::Win32Platform files(false);
  const std::string data(300000, 'x');
  t.WriteFile("C:\\src\\a.bin", data);
  ASSERT_TRUE(p.SetModifiedTime("C:\\src\\a.bin", 1000000000).ok());
  ASSERT_TRUE(p.SetAttributes("C:\\src\\a.bin", kAttrReadOnly).ok());
  t.WriteFile("C:\\src\\b.bin", "old");
  FileInfo info;
  ASSERT_TRUE(files.CopyFileTo("C:\\src\\a.bin", "C:\\src\\new.bin", true, nullptr, &info).ok());
  EXPECT_EQ(info.size, data.size());
  EXPECT_EQ(t.ReadFile("C:\\src\\new.bin"), data);
  const uint32_t sourceMarks = info.attributes;
  ASSERT_TRUE(p.GetFileInfo("C:\\src\\new.bin", &info).ok());
  EXPECT_EQ(info.modified, 1000000000);
  // The source's marks and no more: NTFS marks every copy for archiving.
  EXPECT_EQ(info.attributes, sourceMarks);
  EXPECT_EQ(info.attributes & kAttrReadOnly, kAttrReadOnly);
  EXPECT_EQ(files.CopyFileTo("C:\\src\\a.bin", "C:\\src\\b.bin", true, nullptr, nullptr).code(),
            kErrorFileExists);
  ASSERT_TRUE(files.CopyFileTo("C:\\src\\a.bin", "C:\\src\\b.bin", false, nullptr, nullptr).ok());
  EXPECT_EQ(t.ReadFile("C:\\src\\b.bin"), data);
}

// An exception from the slice callback comes out of the copy, which leaves
// nothing behind; a target held open elsewhere is left alone.
TEST(Win32, CopyStoppedOrRefused) {
  TempDrives t;
  Platform& p = t.platform();
  t.WriteFile("C:\\src.bin", std::string(5 << 20, 's'));
  const auto stop = [](uint64_t, uint64_t) { throw std::runtime_error("stop"); };
  EXPECT_THROW((void)p.CopyFileTo("C:\\src.bin", "C:\\dst.bin", false, stop, nullptr),
               std::runtime_error);
  uint32_t a = 0;
  EXPECT_EQ(p.GetAttributes("C:\\dst.bin", &a).code(), kErrorFileNotFound);

  t.WriteFile("C:\\held.bin", "gardé");
  std::unique_ptr<WritableFile> held;
  ASSERT_TRUE(p.OpenForWrite("C:\\held.bin", &held).ok());
  ASSERT_TRUE(held->Append("gardé", 6).ok());
  EXPECT_EQ(p.CopyFileTo("C:\\src.bin", "C:\\HELD.BIN", false, nullptr, nullptr).code(),
            kErrorSharingViolation);
  ASSERT_TRUE(held->Close().ok());
  EXPECT_EQ(t.ReadFile("C:\\held.bin"), "gardé");
}

// Modules by bare name come from the program's folder or System32, never
// from the current folder; a path loads the file it names.
TEST(Win32, RealModules) {
  TempDrives t;
  Platform& p = t.platform();
  using Answer = int (*)();
  ModuleHandle m = nullptr;
  ASSERT_TRUE(p.LoadModule("morvtestmod", &m).ok());
  ASSERT_NE(p.FindEntryPoint(m, "MorvTestAnswer"), nullptr);
  EXPECT_EQ(reinterpret_cast<Answer>(p.FindEntryPoint(m, "MorvTestAnswer"))(), 42);
  EXPECT_EQ(p.FindEntryPoint(m, "Absent"), nullptr);
  EXPECT_EQ(p.FoldCase(p.ModulePath(m)), p.FoldCase(p.ProgramFolder() + "\\morvtestmod.dll"));
  p.UnloadModule(m);

  ASSERT_TRUE(p.CopyFileTo(p.ProgramFolder() + "\\morvtestmod.dll", "C:\\morvcwd.dll", false,
                           nullptr, nullptr)
                  .ok());
  ASSERT_EQ(p.CurrentFolder(), "C:\\");
  EXPECT_EQ(p.LoadModule("morvcwd.dll", &m).code(), kErrorModNotFound);
  ASSERT_TRUE(p.LoadModule("C:\\morvcwd.dll", &m).ok());
  EXPECT_EQ(reinterpret_cast<Answer>(p.FindEntryPoint(m, "MorvTestAnswer"))(), 42);
  p.UnloadModule(m);

  ASSERT_TRUE(p.LoadModule("version.dll", &m).ok());
  EXPECT_NE(p.FindEntryPoint(m, "GetFileVersionInfoSizeW"), nullptr);
  p.UnloadModule(m);
}

}  // namespace
}  // namespace morv
