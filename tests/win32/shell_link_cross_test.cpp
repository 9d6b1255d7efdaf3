// Links written through the system's shell link object read back in our own
// reader, and links of our own writer load through the system's object.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shlobj.h>

#include <gtest/gtest.h>

#include "installer/shell_link.h"
#include "installer/shortcuts.h"
#include "platform/testing/temp_drives.h"
#include "platform/win32/utf16.h"

namespace morv {
namespace {

struct ShellView {
  std::string target, workingDir;
  int showCommand = 0;
};

// The link file as the system's shell link object loads it.
ShellView LoadThroughShell(const std::string& path) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ShellView view;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  EXPECT_EQ(hr, S_OK);
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Load(win32::Widen(path).c_str(), STGM_READ);
  EXPECT_EQ(hr, S_OK) << path;
  wchar_t text[MAX_PATH] = {};
  if (SUCCEEDED(hr) && SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH)))
    view.target = win32::Narrow(text);
  text[0] = 0;
  if (SUCCEEDED(hr) && SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH)))
    view.workingDir = win32::Narrow(text);
  if (SUCCEEDED(hr)) link->GetShowCmd(&view.showCommand);
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return view;
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class ShellLinkCrossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sys().MakeFolder(folder_).ok());
    drives_.WriteFile(target_, "MZ");
  }
  Platform& sys() { return drives_.platform(); }

  TempDrives drives_;
  const std::string folder_ = drives_.root() + "\\T_VOLARE Démo";
  const std::string target_ = folder_ + "\\T_VOLARE.exe";
};

TEST_F(ShellLinkCrossTest, SystemLinkReadsInOurReader) {
  ASSERT_TRUE(CreateDesktopShortcut(sys(), target_, "T_VOLARE Demo").ok());
  std::string desktop;
  ASSERT_TRUE(sys().DesktopFolder(&desktop).ok());
  const std::string bytes = drives_.ReadFile(desktop + "\\T_VOLARE Demo.LNK");
  // Written by the shell, not by our writer, which gives no target item list.
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes[20] & 0x01, 0x01);
  ShellLink link;
  ASSERT_TRUE(ReadShellLink(bytes, &link));
  EXPECT_EQ(link.target, target_);
  EXPECT_EQ(link.workingDir, folder_);
  EXPECT_EQ(link.showCommand, 5u);
  EXPECT_EQ(link.description, "");

  // Written again over the first, as a second run does.
  ASSERT_TRUE(CreateDesktopShortcut(sys(), target_, "T_VOLARE Demo").ok());
  ASSERT_TRUE(ReadShellLink(drives_.ReadFile(desktop + "\\T_VOLARE Demo.LNK"), &link));
  EXPECT_EQ(link.target, target_);
}

TEST_F(ShellLinkCrossTest, OurLinkLoadsThroughTheSystem) {
  ShellLink link;
  link.target = target_;
  link.workingDir = folder_;
  const std::string path = drives_.root() + "\\ours.lnk";
  drives_.WriteFile(path, BuildShellLink(link));
  const ShellView view = LoadThroughShell(path);
  EXPECT_EQ(view.target, target_);
  EXPECT_EQ(view.workingDir, folder_);
  // Wine 8 does not restore a stored show command (it gives 1 for a link it
  // wrote itself with 5): ours must fare as the system's own does.
  ASSERT_TRUE(CreateDesktopShortcut(sys(), target_, "T_VOLARE Demo").ok());
  std::string desktop;
  ASSERT_TRUE(sys().DesktopFolder(&desktop).ok());
  const ShellView own = LoadThroughShell(desktop + "\\T_VOLARE Demo.LNK");
  EXPECT_EQ(view.showCommand, own.showCommand);
  if (!UnderWine()) {
    EXPECT_EQ(view.showCommand, 5);
  }

  // And our reader agrees with itself on what the system read.
  ShellLink back;
  ASSERT_TRUE(ReadShellLink(drives_.ReadFile(path), &back));
  EXPECT_EQ(back.target, target_);
  EXPECT_FALSE(ReadShellLink(drives_.ReadFile(path).substr(0, 100), &back));
}

}  // namespace
}  // namespace morv
