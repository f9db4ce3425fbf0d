#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...] [-- target...]
# With targets after "--" only those (and what they need) are built; otherwise everything.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$1"; shift
OPTS=()
TARGETS=()
while (($#)); do
  if [[ "$1" == "--" ]]; then shift; TARGETS=("$@"); break; fi
  OPTS+=("$1"); shift
done
JOBS="${JOBS:-$(nproc)}"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DQUINTILE_WERROR=ON "${OPTS[@]}" >/dev/null
if ((${#TARGETS[@]})); then
  cmake --build "$DIR" -j "$JOBS" --target "${TARGETS[@]}"
else
  cmake --build "$DIR" -j "$JOBS"
fi
