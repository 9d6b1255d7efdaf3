/*
 * Exercises FaultPlatform, a wrapper around the TempDrives platform that injects failures. The Nth
 * call of a kind can fail with a chosen code, a free-space budget is drawn down by copies and
 * writes, a drive can stop answering after a count of calls, and modules or entry points can be
 * hidden. Results are checked through the wrapper and also on the underlying platform, so a failed
 * copy is shown to leave no file behind.
 */
#include "platform/testing/fault_platform.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

TEST(Fault, CopiesWritesAndCountedCalls) {
  TempDrives t;
  FaultPlatform f(&t.platform());
  t.WriteFile("C:\\a.bin", std::string(1000, 'a'));
  // failCopyAt = 2 fails only the second copy. The count goes on, so the third copy succeeds, and
  // copies counts all three, the failed one included.
  f.failCopyAt = 2;
  EXPECT_TRUE(f.CopyFileTo("C:\\a.bin", "C:\\1.bin", false, nullptr, nullptr).ok());
  EXPECT_EQ(f.CopyFileTo("C:\\a.bin", "C:\\2.bin", false, nullptr, nullptr).code(), kErrorDiskFull);
  uint32_t attributes = 0;
  // Checked on the underlying platform, the failed copy left no partial target.
  EXPECT_EQ(t.platform().GetAttributes("C:\\2.bin", &attributes).code(), kErrorFileNotFound);
  EXPECT_TRUE(f.CopyFileTo("C:\\a.bin", "C:\\3.bin", false, nullptr, nullptr).ok());
  EXPECT_EQ(f.copies, 3);

  // diskSpace is what the wrapper reports as free, and copies are charged against it: 1500 minus
  // the 1000-byte copy leaves 500, too little for the next copy, which fails without leaving a
  // file.
  f.diskSpace = 1500;
  uint64_t freeBytes = 0, total = 0;
  ASSERT_TRUE(f.GetDiskSpace("C:\\", &freeBytes, &total).ok());
  EXPECT_EQ(freeBytes, 1500u);
  EXPECT_TRUE(f.CopyFileTo("C:\\a.bin", "C:\\4.bin", false, nullptr, nullptr).ok());
  EXPECT_EQ(f.CopyFileTo("C:\\a.bin", "C:\\5.bin", false, nullptr, nullptr).code(), kErrorDiskFull);
  EXPECT_EQ(t.platform().GetAttributes("C:\\5.bin", &attributes).code(), kErrorFileNotFound);
  ASSERT_TRUE(f.GetDiskSpace("C:\\", &freeBytes, &total).ok());
  EXPECT_EQ(freeBytes, 500u);
  // With 5 bytes left, "abc" fits and "defg" gets only two more bytes. The append reports disk
  // full, yet the file ends as "abcde", and Close still succeeds.
  f.diskSpace = 5;
  std::unique_ptr<WritableFile> w;
  ASSERT_TRUE(f.OpenForWrite("C:\\w.txt", &w).ok());
  EXPECT_TRUE(w->Append("abc", 3).ok());
  EXPECT_EQ(w->Append("defg", 4).code(), kErrorDiskFull);
  EXPECT_TRUE(w->Close().ok());
  EXPECT_EQ(t.ReadFile("C:\\w.txt"), "abcde");
  f.diskSpace = -1;

  // Each failXAt counts its own kind of call and fails the numbered one with failCode. The failed
  // rename leaves C:\1.bin in place, so renaming the same file a second time succeeds.
  f.failRenameAt = 1;
  f.failMakeFolderAt = 2;
  f.failOpenForReadAt = 1;
  f.failCode = kErrorSharingViolation;
  EXPECT_EQ(f.RenameFile("C:\\1.bin", "C:\\x.bin", false).code(), kErrorSharingViolation);
  EXPECT_TRUE(f.RenameFile("C:\\1.bin", "C:\\x.bin", false).ok());
  // The MakeFolder counter is at 2, so the first call passes and the second fails.
  EXPECT_TRUE(f.MakeFolder("C:\\d1").ok());
  EXPECT_EQ(f.MakeFolder("C:\\d2").code(), kErrorSharingViolation);
  std::unique_ptr<ReadableFile> r;
  EXPECT_EQ(f.OpenForRead("C:\\x.bin", &r).code(), kErrorSharingViolation);
  EXPECT_TRUE(f.OpenForRead("C:\\x.bin", &r).ok());
}

TEST(Fault, VanishingMediumAndModules) {
  TempDrives t;
  FaultPlatform f(&t.platform());
  t.MapDrive('D');
  t.WriteFile("D:\\a.txt", "abc");
  // The drive letter is matched without regard to case. vanishAfter = 2 lets two calls on D:
  // through; the third fails with kErrorNotReady and marks the drive vanished.
  f.vanishDrive = 'd';
  f.vanishAfter = 2;
  uint32_t a = 0;
  EXPECT_TRUE(f.GetAttributes("D:\\a.txt", &a).ok());
  std::unique_ptr<ReadableFile> r;
  ASSERT_TRUE(f.OpenForRead("d:\\A.TXT", &r).ok());
  // Only two calls have been made, so the drive is still there.
  EXPECT_FALSE(f.vanished());
  EXPECT_EQ(f.GetAttributes("D:\\a.txt", &a).code(), kErrorNotReady);
  EXPECT_TRUE(f.vanished());
  char buf[4];
  size_t got = 9;
  // A read through a file opened before the drive went also fails, and it sets got to 0,
  // overwriting the 9 it held.
  EXPECT_EQ(r->Read(buf, sizeof buf, &got).code(), kErrorNotReady);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(f.CopyFileTo("D:\\a.txt", "C:\\a.txt", false, nullptr, nullptr).code(), kErrorNotReady);
  std::vector<DirEntry> list;
  EXPECT_EQ(f.ListDirectory("D:\\", "*", &list).code(), kErrorNotReady);
  // Only D: is gone; calls on C: still pass.
  EXPECT_TRUE(f.GetAttributes("C:\\", &a).ok());
  ASSERT_TRUE(f.SetCurrentFolder("C:\\").ok());
  // A drive-relative path, resolved while C: is current, still counts as a call on D:.
  EXPECT_EQ(f.GetAttributes("D:a.txt", &a).code(), kErrorNotReady);

  // calls is static so the lambdas can reach it without a capture.
  static int calls = 0;
  RegisterBuiltinModule({"FAULTY.DLL", {{"Run", [] { ++calls; }}, {"Version", [] {}}}});
  ModuleHandle m = nullptr;
  f.failModule = "faulty.dll";
  // failModule is matched without regard to case and with or without the .dll extension, so both
  // loads fail with kErrorModNotFound.
  EXPECT_EQ(f.LoadModule("FAULTY.DLL", &m).code(), kErrorModNotFound);
  EXPECT_EQ(f.LoadModule("faulty", &m).code(), kErrorModNotFound);
  f.failModule.clear();
  ASSERT_TRUE(f.LoadModule("faulty.dll", &m).ok());
  // missingEntryPoint hides just that name. Run is still found, and calling it runs the registered
  // lambda once.
  f.missingEntryPoint = "Version";
  EXPECT_EQ(f.FindEntryPoint(m, "Version"), nullptr);
  ASSERT_NE(f.FindEntryPoint(m, "Run"), nullptr);
  const int before = calls;
  f.FindEntryPoint(m, "Run")();
  EXPECT_EQ(calls, before + 1);
  f.UnloadModule(m);
}

// Calls through a file open on the drive count as calls on it.
TEST(Fault, CallsThroughOpenFilesCount) {
  TempDrives t;
  FaultPlatform f(&t.platform());
  t.MapDrive('D');
  t.WriteFile("D:\\a.txt", "abc");
  f.vanishDrive = 'D';
  // vanishAfter = 3 is used up by OpenForRead, OpenForWrite and the Stamp through the open reader,
  // as driveCalls shows, so the fourth call, made through the writer, is the one that fails.
  f.vanishAfter = 3;
  std::unique_ptr<ReadableFile> r;
  std::unique_ptr<WritableFile> w;
  ASSERT_TRUE(f.OpenForRead("D:\\a.txt", &r).ok());
  ASSERT_TRUE(f.OpenForWrite("D:\\b.txt", &w).ok());
  uint64_t size = 0;
  int64_t modified = 0;
  ASSERT_TRUE(r->Stamp(&size, &modified).ok());
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(f.driveCalls, 3);
  EXPECT_EQ(w->SetModifiedTime(1000000000).code(), kErrorNotReady);
  EXPECT_TRUE(f.vanished());
  // Once the drive has vanished, the reader's Stamp that worked a moment before fails as well.
  EXPECT_EQ(r->Stamp(&size, &modified).code(), kErrorNotReady);
}

}  // namespace
}  // namespace morv
