/*
 * Lets non-input messages, and a repaint when a window was given, through during long
 * single-threaded work: Step does so at most once per 50 ms of TickCount, PaceNow at once, and
 * both restart the interval.
 */
#include "installer/pacer.h"

#include "forms/ui_port.h"

namespace morv {

namespace {

constexpr uint64_t kRepaintEveryMs = 50;

}  // namespace

Pacer::Pacer(const Services& s, Form* window)
    : sys_(s.sys), ui_(s.ui), window_(window), last_(s.sys.TickCount()) {}

void Pacer::Step() {
  const uint64_t now = sys_.TickCount();
  if (now - last_ < kRepaintEveryMs) return;
  LetThrough(now);
}

void Pacer::PaceNow() { LetThrough(sys_.TickCount()); }

void Pacer::LetThrough(uint64_t now) {
  last_ = now;
  ui_.ProcessNonInput();
  if (window_ != nullptr) ui_.RepaintNow(*window_);
}

}  // namespace morv
