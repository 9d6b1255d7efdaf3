// Scoped setters: a platform for the process (which only the extraction
// library's C entry points read), or in place of another for a while. The
// previous one comes back however the scope ends.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace morv {

class ScopedSys {
 public:
  explicit ScopedSys(Platform& platform) : previous_(SetSys(&platform)) {}
  // None at all.
  explicit ScopedSys(std::nullptr_t) : previous_(SetSys(nullptr)) {}
  ~ScopedSys() { SetSys(previous_); }
  ScopedSys(const ScopedSys&) = delete;
  ScopedSys& operator=(const ScopedSys&) = delete;

 private:
  Platform* previous_;
};

// A platform that forwards to another, which a test swaps for a while (for a
// faulty one, say): the objects given this one at their creation meet the
// swapped one too.
class SwitchablePlatform : public PlatformWrapper {
 public:
  explicit SwitchablePlatform(Platform& platform) : PlatformWrapper(&platform) {}

 private:
  friend class ScopedSwitch;
};

// Sends the calls to a SwitchablePlatform to replacement for a scope.
class ScopedSwitch {
 public:
  ScopedSwitch(SwitchablePlatform& platform, Platform& replacement)
      : platform_(platform), previous_(platform.target()) {
    platform_.Retarget(&replacement);
  }
  ~ScopedSwitch() { platform_.Retarget(previous_); }
  ScopedSwitch(const ScopedSwitch&) = delete;
  ScopedSwitch& operator=(const ScopedSwitch&) = delete;

 private:
  SwitchablePlatform& platform_;
  Platform* previous_;
};

}  // namespace morv
