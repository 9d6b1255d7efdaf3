/*
 * Checks modules registered as built in: one loads by its bare name in any case, resolves its
 * exports until it is unloaded, and reports a path in the program folder, while unknown names and
 * plain files in the current folder give kErrorModNotFound.
 */
#include <gtest/gtest.h>

#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

void Exported() {}

TEST(Modules, BuiltinByBareName) {
  TempDrives t;
  Platform& p = t.platform();
  RegisterBuiltinModule({"TESTMOD.DLL", {{"Exported", &Exported}}});
  ModuleHandle m = nullptr;
  ASSERT_TRUE(p.LoadModule("testmod.dll", &m).ok());
  EXPECT_EQ(p.FindEntryPoint(m, "Exported"), &Exported);
  EXPECT_EQ(p.FindEntryPoint(m, "Absent"), nullptr);
  EXPECT_EQ(p.ModulePath(m), p.ProgramFolder() + "\\TESTMOD.DLL");
  ModuleHandle m2 = nullptr;
  ASSERT_TRUE(p.LoadModule("TestMod", &m2).ok());
  p.UnloadModule(m);
  // Unloading m leaves m2, from the second load, still resolving.
  EXPECT_EQ(p.FindEntryPoint(m, "Exported"), nullptr);
  EXPECT_EQ(p.FindEntryPoint(m2, "Exported"), &Exported);
  p.UnloadModule(m2);
  p.UnloadModule(nullptr);
  EXPECT_EQ(p.ModulePath(&m), "");

  EXPECT_EQ(p.LoadModule("absent.dll", &m).code(), kErrorModNotFound);
  // A file in the current folder is not a module.
  t.WriteFile("C:\\other.dll", "MZ");
  EXPECT_EQ(p.LoadModule("other.dll", &m).code(), kErrorModNotFound);
}

}  // namespace
}  // namespace morv
