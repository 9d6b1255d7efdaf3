// What the installer's forms and procedures ask of the system and of the
// screen. The program entry makes both and hands them down; tests hand their
// own, faulty or scripted.
#pragma once

#include "forms/ui_port.h"
#include "platform/platform.h"

namespace morv {

struct Services {
  Platform& sys;
  UiPort& ui;
};

}  // namespace morv
