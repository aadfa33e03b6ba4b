#!/usr/bin/env bash
# Set-up, then two builds and their tests: a normal build, and an
# AddressSanitizer + UndefinedBehaviorSanitizer build; both with the GUI and
# every test. The output ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Tests that mostly wait (end-to-end, GUI, the fault reads) take one job each,
# the others three (tests/CMakeLists.txt, MORVANE_IDLE_JOBS): three jobs a
# core keep the cores busy with the waiting tests beside the others.
jobs=$(($(nproc) * 3))
status=0

echo "== normal build"
scripts/build.sh build -DMORVANE_WERROR=ON -DMORVANE_TESTS=ON
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300) || status=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
scripts/build.sh build-asan -DMORVANE_SANITIZE=ON -DMORVANE_GUI=ON -DMORVANE_WERROR=ON -DMORVANE_TESTS=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 600) || status=1
exit $status
