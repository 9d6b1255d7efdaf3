// Keeping the window alive through long work done on the program's one thread.
#pragma once

#include <cstdint>

#include "installer/services.h"

namespace morv {

class Form;

// Lets paint and the desktop's pings through, input staying queued, so that
// the window is never greyed out as not responding. A task calls Step()
// between small pieces of its work.
class Pacer {
 public:
  // window, when given, is repainted at once each time too.
  explicit Pacer(const Services& s, Form* window = nullptr);
  // Lets them through once 50 ms of the platform's clock have passed since
  // the last time (or since the pacer was made).
  void Step();
  // Lets them through now.
  void PaceNow();

 private:
  void LetThrough(uint64_t now);

  Platform& sys_;
  UiPort& ui_;
  Form* window_;
  uint64_t last_;
};

}  // namespace morv
