#!/usr/bin/env bash
# Runs a GoogleTest program as N shards side by side (each a process of its own, the cases
# split by GoogleTest's sharding); prints each shard's summary, and the whole output of a
# shard that failed. Exit status 0 only when every shard passed.
#   scripts/shards.sh <N> <log prefix> <program> [args...]
set -uo pipefail
n=$1 log=$2
shift 2
pids=()
for ((i = 0; i < n; i++)); do
  GTEST_TOTAL_SHARDS=$n GTEST_SHARD_INDEX=$i "$@" > "$log.$i" 2>&1 &
  pids+=($!)
done
rc=0
for ((i = 0; i < n; i++)); do
  if wait "${pids[$i]}"; then
    grep -E '^\[  (PASSED|FAILED) ' "$log.$i"
  else
    cat "$log.$i"
    rc=1
  fi
done
exit $rc
