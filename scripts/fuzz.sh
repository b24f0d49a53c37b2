#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time (seconds, default 60),
# seeded with the generated demo models when a build has made them.
#   scripts/fuzz.sh [seconds] [build folder holding content/, default build]
# The fuzz build goes to $QM_FUZZ_BUILD (default build-fuzz).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$top/build}
out=${QM_FUZZ_BUILD:-$top/build-fuzz}
CC=clang CXX=clang++ cmake -S "$top/tests/fuzz" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j2
corpus=$out/corpus/m3d
mkdir -p "$corpus"
if [ -d "$build/content/QM_Pack" ]; then
  find "$build/content/QM_Pack" -name '*.m3d' -size -100k -exec cp {} "$corpus/" \;
fi
ASAN_OPTIONS=detect_leaks=1 "$out/m3d_load_fuzz" "$corpus" -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=2048 -print_final_stats=1
