#!/usr/bin/env bash
# Builds the project and runs every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
# MORV_WERROR=ON makes warnings errors (CI sets it); MORV_SKIP_DEPS=1 skips
# the package check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/lib/install-deps.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DMORV_SANITIZE=ON)
  # GCC 12's leak checker crashes ("Tracer caught signal 11") reading the
  # thread-local blocks it recorded for a library Qt loads at run time; not
  # recording them cannot hide a leak, only report one those blocks held.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$build" -G Ninja "${flags[@]}" -DMORV_WERROR="${MORV_WERROR:-OFF}" >/dev/null
cmake --build "$build"
# The tests run in a home of their own: they must neither read nor write the
# user's (desktop, XDG user-dirs, Wine's default prefix).
source scripts/lib/empty-home.sh
with_empty_home env -u WINEPREFIX QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
