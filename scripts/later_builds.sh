#!/usr/bin/env bash
# Builds what the test command runs after CTest, over the main build's content: the fuzz
# targets (unless QM_SKIP_FUZZ=1) and the test programs under AddressSanitizer and
# UndefinedBehaviorSanitizer (unless QM_SKIP_SANITIZERS=1).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ "${QM_SKIP_FUZZ:-0}" != "1" ]; then
  QM_FUZZ_BUILD_ONLY=1 scripts/fuzz.sh 0 build
fi
if [ "${QM_SKIP_SANITIZERS:-0}" != "1" ]; then
  # Line tables only: a report still names file and line, and the build is quicker; so is a
  # unity build of the game and its layers. The test programs are run by the test command, not
  # through CTest: their cases are not listed at build time (an instrumented program on its own
  # display could take longer than the listing's limit on a loaded machine).
  cmake -S . -B build-sanitize -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQM_TEST_GAME_DIR="$top/build/game" \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST > /dev/null
  cmake --build build-sanitize -j"$(nproc)" --target qm_tests qm_window_tests qm_startup_tests
fi
