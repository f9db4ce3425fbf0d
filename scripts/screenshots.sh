#!/usr/bin/env bash
# Takes the README's screenshots from a real window under a virtual display:
# the deal, a merge chain in flight, and game over; then, against the local reward server,
# the cash counters with cash tiles on the board, a card reward popup counting up, and the
# icons flying into the counter.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
BIN="${QUINTILE_BIN:-$ROOT/build/quintile}"
SERVER="${QUINTILE_SERVER_BIN:-$(dirname "$BIN")/tools/reward_server/quintile-reward-server}"
mkdir -p "$OUT"
DATA="$(mktemp -d)"
SERVER_PID=""
trap '[[ -n "$SERVER_PID" ]] && kill "$SERVER_PID" 2>/dev/null; rm -rf "$DATA"' EXIT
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
check() {
  if grep -q '"ok":false' "$DATA/$1"; then
    echo "a command failed; see above" >&2
    tail -20 "$DATA/err.txt" >&2
    exit 1
  fi
}
check answers.txt

# The cash features, on a fresh data folder against the local reward server (full profile).
CASH="$DATA/cash"
mkdir -p "$CASH"
chmod 700 "$CASH"
(umask 077; { LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 16 || true; } >"$CASH/reward.key")
"$SERVER" --port 0 --key-file "$CASH/reward.key" --config "$ROOT/tools/reward_server/profiles/full.json" \
  --db "$CASH/server.db" --quiet >"$CASH/port.txt" 2>"$CASH/server.err" &
SERVER_PID=$!
for _ in $(seq 50); do [[ -s "$CASH/port.txt" ]] && break; sleep 0.1; done
PORT="$(head -n1 "$CASH/port.txt" | tr -dc '0-9')"
cat >"$DATA/cash.jsonl" <<JSON
{"cmd":"set_pref","store":"plain","key":"tut_gameplay","type":"int","value":1}
{"cmd":"set_pref","store":"plain","key":"tut_free_pp","type":"int","value":1}
{"cmd":"advance","seconds":2.5}
{"cmd":"rdm","add_cash":{"currency":"PayPal","amount":3.5}}
{"cmd":"rdm","add_cash":{"currency":"Amazon","amount":1.25}}
{"cmd":"until","what":"scene:Game","timeout":6}
{"cmd":"until","what":"idle","timeout":6}
{"cmd":"advance","seconds":1}
{"cmd":"set_board","numbers":[[1,2,3,1,2],[2,-11,2,3,1],[3,3,1,2,3],[1,2,3,-12,2],[2,1,2,1,3]]}
{"cmd":"advance","seconds":1.5}
{"cmd":"screenshot","path":"$OUT/cash_counters.png"}
{"cmd":"tap","row":0,"col":0}
{"cmd":"until","what":"popup:PopupCardReward","timeout":5}
{"cmd":"advance","seconds":0.6}
{"cmd":"screenshot","path":"$OUT/card_reward.png"}
{"cmd":"advance","seconds":1.2}
{"cmd":"click","name":"PopupCardReward/ButtonCollect"}
{"cmd":"advance","seconds":0.45}
{"cmd":"screenshot","path":"$OUT/cash_fly_in.png"}
{"cmd":"quit"}
JSON
xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy \
  "$BIN" --virtual-time --seed 7 --data-dir "$CASH" --reward-server "http://127.0.0.1:$PORT" \
  --reward-key-file "$CASH/reward.key" --script "$DATA/cash.jsonl" 2>"$DATA/err.txt" | tee "$DATA/cash_answers.txt"
check cash_answers.txt
