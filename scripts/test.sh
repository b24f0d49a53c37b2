#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and layer tests (on one shared Xvfb) and the
# program tests (each on a private X server of its own) side by side, a short run of every fuzz
# target, then the unit and layer tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/later_builds.sh builds both while CTest runs).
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
# The builds the later stages need start meanwhile at the lowest priority: the games under test
# wait on their own clock and leave cores idle, most of all while the last long test runs alone.
# Once CTest has ended they are stopped and finished at the normal priority (make goes on where
# it was stopped): beside other work at the normal priority, the lowest would hardly move.
setsid nice -n 19 scripts/later_builds.sh > build/later_builds.log 2>&1 &
later=$!
trap 'kill -- -"$later" 2>/dev/null || true' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$jobs" --resource-spec-file "$top/build/resources.json"
kill -- -"$later" 2>/dev/null || true
wait "$later" 2>/dev/null || true
trap - EXIT
scripts/later_builds.sh > build/later_builds.log 2>&1 || { tail -80 build/later_builds.log; exit 1; }
# Every fuzz target for 15 seconds, one per core at a time; each prints its last coverage line.
if [ "${QM_SKIP_FUZZ:-0}" != "1" ]; then
  scripts/fuzz.sh 15 build > build/fuzz.log 2>&1 || { tail -80 build/fuzz.log; exit 1; }
  grep -A1 '^== ' build/fuzz.log
fi
if [ "${QM_SKIP_SANITIZERS:-0}" != "1" ]; then
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  # One shard of the unit and layer tests per core, on one display.
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    scripts/shards.sh "$cores" build-sanitize/qm_tests.log ./build-sanitize/tests/qm_tests
  python3 tests/own_display.py ./build-sanitize/tests/qm_window_tests
  python3 tests/own_display.py ./build-sanitize/tests/startup/qm_startup_tests
fi
