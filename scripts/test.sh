#!/usr/bin/env bash
# Sets up, builds and runs every test (unit, layer and program tests under Xvfb), then the unit
# and layer tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, with a short
# run of every fuzz target in between.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build --output-on-failure -j2
# Every fuzz target for 15 seconds; each prints its last coverage line.
if [ "${QM_SKIP_FUZZ:-0}" != "1" ]; then
  scripts/fuzz.sh 15 build > build/fuzz.log 2>&1 || { tail -80 build/fuzz.log; exit 1; }
  grep -A1 '^== ' build/fuzz.log
fi
if [ "${QM_SKIP_SANITIZERS:-0}" != "1" ]; then
  cmake -S . -B build-sanitize -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-sanitize -j"$(nproc)"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ./build-sanitize/tests/qm_tests
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ./build-sanitize/tests/startup/qm_startup_tests
fi
