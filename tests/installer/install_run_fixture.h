// What the run's tests share: the installer started from the sample medium.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/xtrdll/xtrdll.h"
#include "forms/testing/scripted_port.h"
#include "installer/globals.h"
#include "installer/mfp.h"
#include "installer/usave.h"
#include "platform/testing/temp_drives.h"
#include "support/files.h"
#include "support/scoped.h"

namespace morv {

// The sample medium as drive D:, prepared as a pressed CD, the program
// started from its root, the licence accepted.
class InstallRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterXtrDll();
    ResetGlobals();
    const std::string share = OnShare() ? drives_.MapShare("serveur", "cd") : std::string();
    medium_ = drives_.MapSampleMedium('D', &marksKept_, share);
    ASSERT_TRUE(sys_.SetCurrentFolder(OnShare() ? "\\\\serveur\\cd" : "D:\\").ok());
    mf_.FormCreate();
    fsave_ = std::make_unique<TFSave>(mf_);
    // Each dialog is confirmed with the folder it proposes.
    port_.onShowModal = [this](Form&) {
      captions_.push_back(fsave_->caption);
      fsave_->btVAClick();
    };
  }

  // Started from \\serveur\cd, a share holding the medium, instead of D:.
  virtual bool OnShare() const { return false; }

  void Select(std::initializer_list<int> codes) {
    for (int code : codes) {
      mf_.Box(code).checked = true;
      mf_.ckClick();
    }
    mf_.btInsClick();
    mf_.rgAR.itemIndex = 1;
    mf_.rgARClick();
  }
  void Run() { mf_.btContClick(); }
  // The first destination dialog takes folder (the one it proposes when
  // empty), the next is cancelled, and a Réessayer/Annuler box is answered
  // Annuler: an edition that does not fit is left out. dialogs_ counts the
  // dialogs opened.
  void TakeFolderThenCancel(const std::string& folder = "") {
    dialogs_ = 0;
    port_.onShowModal = [this, folder](Form&) {
      if (++dialogs_ == 1) {
        if (!folder.empty()) fsave_->edNF.text = folder;
        fsave_->btVAClick();
      } else {
        fsave_->btANClick();
      }
    };
    port_.onBox = [](const BoxRequest& r) {
      return r.buttons == BoxButtons::RetryCancel ? kResultCancel : DefaultButton(r);
    };
  }
  bool Exists(const std::string& path) {
    uint32_t attributes = 0;
    return sys_.GetAttributes(path, &attributes).ok();
  }
  uint32_t Attributes(const std::string& path) {
    uint32_t attributes = 0;
    EXPECT_TRUE(sys_.GetAttributes(path, &attributes).ok()) << path;
    return attributes;
  }
  std::string Medium(const std::string& relative) {
    return ReadHostFile(HostPath(medium_ + "/MORVANTEC/" + relative));
  }

  TempDrives drives_;
  // What the window is given; a test swaps a faulty platform in for a while,
  // and the extraction library meets it too.
  SwitchablePlatform sys_{drives_.platform()};
  ScopedSys library_{sys_};
  std::string medium_;
  bool marksKept_ = false;
  ScriptedPort port_;
  TMF mf_{sys_, port_};
  std::unique_ptr<TFSave> fsave_;
  std::vector<std::string> captions_;
  int dialogs_ = 0;
};

}  // namespace morv
