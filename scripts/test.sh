#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and layer tests (on one shared Xvfb) and the
# program tests (each on a private X server of its own) side by side, a short run of every fuzz
# target, then the unit and layer tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (a build of the test programs only, over the main build's content).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
cores=$(nproc)
# One test per core, but a program test's game at most on every second core (two at the least):
# the program tests wait on the game's own clock, and its pictures come from the software
# renderer on a core and a half or more, fewer of them on a crowded core. (Three games on two
# cores with a busy loop on each fell behind the game's clock: a fight ran past its deadline.)
games=$(( cores / 2 > 2 ? cores / 2 : 2 ))
jobs=$cores
printf '{"version": {"major": 1, "minor": 0}, "local": [{"games": [{"id": "0", "slots": %d}]}]}\n' \
  "$games" > "$top/build/resources.json"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$jobs" --resource-spec-file "$top/build/resources.json"
# Every fuzz target for 15 seconds, one per core at a time; each prints its last coverage line.
if [ "${QM_SKIP_FUZZ:-0}" != "1" ]; then
  scripts/fuzz.sh 15 build > build/fuzz.log 2>&1 || { tail -80 build/fuzz.log; exit 1; }
  grep -A1 '^== ' build/fuzz.log
fi
if [ "${QM_SKIP_SANITIZERS:-0}" != "1" ]; then
  # Line tables only: a report still names file and line, and the build is quicker; so is a
  # unity build of the game and its layers. The test programs are run here, not through CTest:
  # their cases are not listed at build time (an instrumented program on its own display could
  # take longer than the listing's limit on a loaded machine).
  cmake -S . -B build-sanitize -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQM_TEST_GAME_DIR="$top/build/game" \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST > /dev/null
  cmake --build build-sanitize -j"$cores" --target qm_tests qm_window_tests qm_startup_tests
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  # One shard of the unit and layer tests per core, on one display.
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    scripts/shards.sh "$cores" build-sanitize/qm_tests.log ./build-sanitize/tests/qm_tests
  python3 tests/own_display.py ./build-sanitize/tests/qm_window_tests
  python3 tests/own_display.py ./build-sanitize/tests/startup/qm_startup_tests
fi
