// The program's life over a UI port, the same on both systems: the main
// window (whose creation discovers the editions on the medium), the
// destination dialog made hidden, then loop() until the main window
// closes. After a start-up failure the window is shown once, then the
// program ends.
#pragma once

#include <memory>

#include "installer/mfp.h"
#include "installer/usave.h"

namespace morv {

template <typename Port, typename Loop>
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
