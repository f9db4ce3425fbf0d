#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$1"; shift
JOBS="${JOBS:-$(nproc)}"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DQUINTILE_WERROR=ON "$@" >/dev/null
cmake --build "$DIR" -j "$JOBS"
