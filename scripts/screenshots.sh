#!/usr/bin/env bash
# Takes the README's screenshots from a real window under a virtual display:
# the deal, a merge chain in flight, and game over.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
BIN="${QUINTILE_BIN:-$ROOT/build/quintile}"
mkdir -p "$OUT"
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT
cat >"$DATA/script.jsonl" <<JSON
{"cmd":"set_pref","store":"plain","key":"tut_gameplay","type":"int","value":1}
{"cmd":"until","what":"scene:Game","timeout":6}
{"cmd":"until","what":"idle","timeout":6}
{"cmd":"advance","seconds":0.5}
{"cmd":"screenshot","path":"$OUT/deal.png"}
{"cmd":"set_board","numbers":[[1,2,3,1,2],[2,3,2,3,1],[3,3,2,3,3],[1,2,3,1,2],[2,1,1,2,1]]}
{"cmd":"tap","row":2,"col":2}
{"cmd":"advance","seconds":1.6}
{"cmd":"screenshot","path":"$OUT/chain.png"}
{"cmd":"until","what":"idle","timeout":120}
{"cmd":"set_board","numbers":[[1,5,1,5,1],[5,1,5,1,5],[1,5,1,5,1],[5,1,5,1,5],[1,5,1,5,1]]}
{"cmd":"tap","row":0,"col":0}
{"cmd":"until","what":"idle","timeout":5}
{"cmd":"tap","row":0,"col":2}
{"cmd":"until","what":"idle","timeout":5}
{"cmd":"tap","row":0,"col":4}
{"cmd":"until","what":"idle","timeout":5}
{"cmd":"tap","row":2,"col":0}
{"cmd":"until","what":"idle","timeout":5}
{"cmd":"tap","row":2,"col":2}
{"cmd":"until","what":"popup:PopupGameOver","timeout":10}
{"cmd":"advance","seconds":1.5}
{"cmd":"screenshot","path":"$OUT/gameover.png"}
{"cmd":"quit"}
JSON
xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy \
  "$BIN" --virtual-time --no-reward-server --seed 7 --data-dir "$DATA" --script "$DATA/script.jsonl" 2>"$DATA/err.txt" \
  | tee "$DATA/answers.txt"
if grep -q '"ok":false' "$DATA/answers.txt"; then
  echo "a command failed; see above" >&2
  tail -20 "$DATA/err.txt" >&2
  exit 1
fi
