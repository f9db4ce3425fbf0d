#!/usr/bin/env bash
# Resident memory of the desktop game over scripted play, beside a bare SDL program with the
# same window and fonts (BareSdlProgram): prints the game's RSS at 1, 5 and 10 minutes (and
# every minute) and the bare program's at its first frame and after a minute.
#   bench/desktop_rss.sh [BUILD_DIR] [MINUTES]     (defaults: build-rel, 10)
# Needs a display: run it under xvfb-run -a. Play: a board of 3-2-3 columns tapped again and
# again (chains, score count-ups, refills), popups closed with the back key.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-rel}"
MINUTES="${2:-10}"
GAME="$BUILD/quintile"
BARE="${BARE:-$BUILD/BareSdlProgram}"
[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run -a" >&2; exit 2; }
[ -x "$GAME" ] && [ -x "$BARE" ] || { echo "build $GAME and $BARE first" >&2; exit 2; }

DATA="$(mktemp -d /tmp/quintile-rss-XXXXXX)"
trap 'kill "${PID:-}" 2>/dev/null || true; rm -rf "$DATA"' EXIT

# A returning player: the first start only records that the tutorial was seen.
printf '%s\n' '{"cmd":"until","what":"scene:Game","timeout":60}' \
  '{"cmd":"set_pref","store":"plain","key":"tut_gameplay","type":"int","value":1}' '{"cmd":"quit"}' \
  | "$GAME" --no-reward-server --data-dir "$DATA" --script - >/dev/null 2>&1

SCRIPT="$DATA/play.jsonl"
{
  echo '{"cmd":"until","what":"scene:Game","timeout":60}'
  # Far more turns than the minutes need; the run is stopped when the last sample is taken.
  for _ in $(seq 1 $((MINUTES * 60))); do
    echo '{"cmd":"until","what":"idle","timeout":30}'
    echo '{"cmd":"set_board","numbers":[[1,2,1,2,1],[3,3,2,3,3],[1,2,1,2,1],[3,3,2,3,3],[1,2,1,2,1]]}'
    echo '{"cmd":"tap","row":1,"col":2}'
    echo '{"cmd":"until","what":"idle","timeout":30}'
    echo '{"cmd":"back"}'
    echo '{"cmd":"until","what":"no-popup","timeout":2}'
  done
  echo '{"cmd":"quit"}'
} > "$SCRIPT"

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo -1; }

"$GAME" --no-reward-server --data-dir "$DATA" --script "$SCRIPT" >"$DATA/answers.jsonl" 2>"$DATA/game.log" &
PID=$!
START=$(date +%s)
for m in $(seq 1 "$MINUTES"); do
  while [ $(( $(date +%s) - START )) -lt $((m * 60)) ]; do
    kill -0 "$PID" 2>/dev/null || { echo "the game ended early" >&2; tail -5 "$DATA/game.log" >&2; exit 1; }
    sleep 1
  done
  echo "game at $m min: rss $(rss "$PID") kB"
done
kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
PID=
echo "turns played: $(grep -c '"ok":true' "$DATA/answers.jsonl" | awk '{print int($1 / 6)}') (answers: $(wc -l < "$DATA/answers.jsonl"), failed: $(grep -vc '"ok":true' "$DATA/answers.jsonl" || true))"
"$BARE" 60
