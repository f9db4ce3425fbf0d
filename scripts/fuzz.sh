#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (build-fuzz/) and runs each of them.
#   scripts/fuzz.sh [SECONDS [TARGET...]]   SECONDS per target (default 30), every target by default
# FUZZ_PARALLEL=N runs N targets at once (one core each). Each target starts from its seeds in
# tests/fuzz/corpus/<target> plus what earlier runs found (build-fuzz/corpus/<target>); a
# crashing input is kept as build-fuzz/crashes/<target>-crash-<sha1>, the log as build-fuzz/logs/<target>.log.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/deps.sh"

TIME="${1:-30}"
shift || true
DIR="$ROOT/build-fuzz"
CXX=clang++ cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTILE_FUZZ=ON -DQUINTILE_WERROR=ON >/dev/null
cmake --build "$DIR" -j "${JOBS:-$(nproc)}"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$ROOT"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
mkdir -p "$DIR/crashes" "$DIR/logs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

run_one() {
  local t="$1"
  mkdir -p "$DIR/corpus/$t"
  if "$DIR/$t" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$DIR/crashes/$t-" "$DIR/corpus/$t" "$ROOT/tests/fuzz/corpus/$t" >"$DIR/logs/$t.log" 2>&1; then
    local runs cov
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$DIR/logs/$t.log" | grep -o '[0-9]*$' || echo "?")
    cov=$(grep -o 'cov: [0-9]*' "$DIR/logs/$t.log" | tail -1 | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $t: ok, $runs runs in ${TIME} s, coverage $cov"
  else
    echo "fuzz $t: FAILED (see $DIR/logs/$t.log)"
    tail -40 "$DIR/logs/$t.log" >&2
    return 1
  fi
}

passed=0 failed=0
results="$DIR/logs/results.$$"
: >"$results"
running=0
for t in "${targets[@]}"; do
  (run_one "$t" && echo pass >>"$results" || echo fail >>"$results") &
  running=$((running + 1))
  if ((running >= ${FUZZ_PARALLEL:-1})); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true
passed=$(grep -c pass "$results" || true)
failed=$(grep -c fail "$results" || true)
rm -f "$results"
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
