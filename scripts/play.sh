#!/usr/bin/env bash
# Sets up, builds and starts the game on the demo content.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top/build/game"
exec ./QM
