#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, seeded with the generated
# demo content (when a build has made it), the text sources in content/ and files made by the
# game's own writers. Corpora grow in the fuzz build and are kept between runs.
#   scripts/fuzz.sh [seconds per target, default 60] [build folder holding content/, default build] [target...]
# The fuzz build goes to $QM_FUZZ_BUILD (default build-fuzz); a finding is saved under
# <fuzz build>/artifacts/<target>/ and fails the run after every target has had its turn.
# QM_FUZZ_BUILD_ONLY=1 builds the targets and runs none.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$top/build}
shift $(( $# > 2 ? 2 : $# ))
out=${QM_FUZZ_BUILD:-$top/build-fuzz}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# A unity build: the game's sources in batches, each batch's headers parsed once.
CC=clang CXX=clang++ cmake -S "$top/tests/fuzz" -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$out" -j"${QM_FUZZ_JOBS:-$(nproc)}"
[ "${QM_FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0

# target:largest input:dictionary (empty: none)
all=(m3d_load_fuzz:65536: pack_fuzz:65536: dds_fuzz:65536:dds font_list_fuzz:16384:
  wave_fuzz:65536:wave loop_file_fuzz:1024:loop_file ogg_fuzz:65536:ogg effect_fuzz:16384:effect
  map_info_fuzz:16384:map_info status_tables_fuzz:16384:status_tables save_fuzz:8192:
  profile_fuzz:8192:profile version_text_fuzz:1024:release_files release_files_fuzz:16384:release_files
  debug_unlock_fuzz:1024:)
chosen=("$@")

content=$build/content/QM_Pack
# Copies files under a folder matching a name pattern into a corpus, with an optional prefix
# (the targets that take a leading selector byte or loop points before the file).
seed() {
  local corpus=$1 folder=$2 pattern=$3 prefix=${4:-}
  [ -d "$folder" ] || return 0
  find "$folder" -name "$pattern" -size -200k -print0 | while IFS= read -r -d '' f; do
    local name=${f#"$folder"/}
    { printf "$prefix"; cat "$f"; } > "$corpus/seed_${name//\//_}"
  done
}

mkdir -p "$out/corpus"
for entry in "${all[@]}"; do mkdir -p "$out/corpus/${entry%%:*}" "$out/artifacts/${entry%%:*}"; done
"$out/make_fuzz_seeds" "$out/corpus"
c=$out/corpus
seed "$c/m3d_load_fuzz" "$content" '*.m3d'
seed "$c/dds_fuzz" "$content" '*.dds'
seed "$c/font_list_fuzz" "$content" 'Fontlist.txt'
seed "$c/wave_fuzz" "$content" '*.wav'
seed "$c/loop_file_fuzz" "$content" '*.SLI'
seed "$c/ogg_fuzz" "$content" '*.ogg' '\0\0\0\0\0\0\0\0'
seed "$c/effect_fuzz" "$top/content/QM_Pack" '*.fx'
seed "$c/map_info_fuzz" "$top/content/QM_Pack" 'MapInfo.txt'
seed "$c/status_tables_fuzz" "$top/content/QM_Pack" 'Weapon.txt' '\1'
seed "$c/status_tables_fuzz" "$top/content/QM_Pack" 'Boots.txt' '\0'

# A file that makes a reader allocate far more than its size, or a reader that stops making
# progress, is a finding like a crash. The targets run side by side, one per core
# ($QM_FUZZ_PARALLEL), each for the given time; their summaries follow in the list's order.
parallel=${QM_FUZZ_PARALLEL:-$(nproc)}
run_target() {
  local target=$1 maxlen=$2 dict=$3
  local args=(-max_total_time="$seconds" -max_len="$maxlen" -rss_limit_mb=512 -malloc_limit_mb=128 -timeout=10
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$target/")
  [ -n "$dict" ] && args+=(-dict="$top/tests/fuzz/dict/$dict.dict")
  if ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$top/tests/fuzz/lsan.supp" "$out/$target" "$c/$target" "${args[@]}" > "$out/$target.log" 2>&1; then
    echo ok > "$out/$target.status"
  else
    echo failed > "$out/$target.status"
  fi
}
ran=()
for entry in "${all[@]}"; do
  IFS=: read -r target maxlen dict <<< "$entry"
  if [ ${#chosen[@]} -gt 0 ] && [[ " ${chosen[*]} " != *" $target "* ]]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  rm -f "$out/$target.status"
  run_target "$target" "$maxlen" "$dict" &
  ran+=("$target")
done
wait
failed=()
for target in "${ran[@]}"; do
  echo "== $target"
  if [ "$(cat "$out/$target.status" 2>/dev/null)" = ok ]; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$out/$target.log" | tail -1 || tail -1 "$out/$target.log"
  else
    tail -40 "$out/$target.log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs under $out/artifacts)"
  exit 1
fi
