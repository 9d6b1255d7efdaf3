// Scoped setters for the process-wide platform, which only the extraction
// library's C entry points read: a test that drives the library installs the
// platform it wants for a scope, and the previous one comes back however the
// scope ends.
#pragma once

#include "platform/platform.h"

namespace morv {

class ScopedSys {
 public:
  explicit ScopedSys(Platform& platform) : previous_(SetSys(&platform)) {}
  ~ScopedSys() { SetSys(previous_); }
  ScopedSys(const ScopedSys&) = delete;
  ScopedSys& operator=(const ScopedSys&) = delete;

 private:
  Platform* previous_;
};

}  // namespace morv
