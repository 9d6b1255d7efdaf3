// The program's life over a UI port, the same on both systems: the main
// window (whose creation discovers the editions on the medium), the
// destination dialog made hidden, then loop() until the main window
// closes. After a start-up failure the window is shown once, then the
// program ends.
#pragma once

#include <concepts>
#include <memory>

#include "forms/ui_port.h"
#include "installer/mfp.h"
#include "installer/usave.h"

namespace morv {

// What the program's life asks of a rendering's port: a forms' port that
// gives forms windows of their own and tells when the program was ended.
template <typename Port>
concept InstallerPort = std::derived_from<Port, UiPort> && requires(Port& port, Form& form) {
  port.Bind(form);
  port.Unbind(form);
  { port.terminated() } -> std::convertible_to<bool>;
  port.ShowForm(form);
  port.ProcessMessages();
};

// The event loop, run until the main window closes; its exit code.
template <typename Loop>
concept EventLoop = requires(Loop& loop) {
  { loop() } -> std::convertible_to<int>;
};

template <InstallerPort Port, EventLoop Loop>
int RunInstaller(Platform& sys, Port& port, Loop loop) {
  TMF mf(sys, port);
  port.Bind(mf);
  RunGuarded(port, [&] { mf.FormCreate(); });
  std::unique_ptr<TFSave> fsave;
  if (!port.terminated()) {
    RunGuarded(port, [&] { fsave = std::make_unique<TFSave>(mf); });
    if (fsave) port.Bind(*fsave);
  }
  port.ShowForm(mf);
  int code = 0;
  if (port.terminated())
    port.ProcessMessages();
  else
    code = loop();
  if (fsave) port.Unbind(*fsave);
  port.Unbind(mf);
  return code;
}

}  // namespace morv
