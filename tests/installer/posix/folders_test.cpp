// Names a Linux file system holds that no Windows one can.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "forms/testing/scripted_port.h"
#include "installer/folders.h"
#include "platform/testing/temp_drives.h"

namespace morv {
namespace {

// Names a Windows medium could not hold still get listed, walked and found.
TEST(FoldersPosixTest, NamesFromOtherSystemsAreListedAndWalked) {
  TempDrives drives;
  Platform& sys = drives.platform();
  ScriptedPort port;
  Services s{sys, port};
  ASSERT_TRUE(CreateFolderPath(sys, "C:\\N"));
  const std::string host = drives.Host("C:\\N");
  std::ofstream(host + "/caf\xE9.txt") << "x";  // Windows-1252, not UTF-8
  EXPECT_EQ(ListFolder(s, "C:\\N", "*.*", ListKinds::Files), StringList{"café.txt"});
  // A backslash or a colon inside a name must not split the walked paths.
  std::filesystem::create_directories(host + "/q:r\\s");
  std::ofstream(host + "/q:r\\s/t?.txt") << "x";
  StringList files, dirs;
  ListTree(s, "C:\\N", files, dirs);
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(files[0], "C:\\N\\café.txt");
  for (const std::string& file : files) {
    uint32_t attributes = 0;
    EXPECT_TRUE(sys.GetAttributes(file, &attributes).ok()) << file;
    EXPECT_EQ(FolderOfPath(file), dirs[&file - &files[0]]);
  }
}

}  // namespace
}  // namespace morv
