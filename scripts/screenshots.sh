#!/usr/bin/env bash
# Takes the README's screenshots from a real window under a virtual display:
# the loading screen and the first game's tutorial on a fresh install; the deal, a merge chain
# in flight with its comment, the hearts right after a miss, and game over; then, against the
# local reward server, the cash counters with cash tiles on the board, a card reward popup
# counting up, the icons flying into the counter, the cash-out lists with a row in each stage
# and the 24-hour cash-out's row; then the meta rewards: the game screen with its gift box and
# icons, the daily reward, the three-day mission, the number strip and the lucky wheel.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
BIN="${QUINTILE_BIN:-$ROOT/build/quintile}"
SERVER="${QUINTILE_SERVER_BIN:-$(dirname "$BIN")/tools/reward_server/quintile-reward-server}"
mkdir -p "$OUT"
DATA="$(mktemp -d)"
SERVER_PID=""
trap '[[ -n "$SERVER_PID" ]] && kill "$SERVER_PID" 2>/dev/null; rm -rf "$DATA"' EXIT
# A first start: the loading screen, then the tutorial over the first deal.
cat >"$DATA/first.jsonl" <<JSON
{"cmd":"advance","seconds":1.2}
{"cmd":"screenshot","path":"$OUT/loading.png"}
{"cmd":"until","what":"scene:Game","timeout":6}
{"cmd":"until","what":"idle","timeout":6}
{"cmd":"advance","seconds":1.2}
{"cmd":"screenshot","path":"$OUT/tutorial.png"}
{"cmd":"quit"}
JSON
mkdir -p "$DATA/first"
xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy \
  "$BIN" --virtual-time --no-reward-server --seed 7 --data-dir "$DATA/first" --script "$DATA/first.jsonl" 2>"$DATA/err.txt" \
  | tee "$DATA/first-answers.txt"

cat >"$DATA/script.jsonl" <<JSON
{"cmd":"set_pref","store":"plain","key":"tut_gameplay","type":"int","value":1}
{"cmd":"until","what":"scene:Game","timeout":6}
{"cmd":"until","what":"idle","timeout":6}
{"cmd":"advance","seconds":0.5}
{"cmd":"screenshot","path":"$OUT/deal.png"}
{"cmd":"set_board","numbers":[[1,2,3,1,2],[2,3,2,3,1],[3,3,2,3,3],[1,2,3,1,2],[2,1,1,2,1]]}
{"cmd":"tap","row":2,"col":2}
{"cmd":"advance","seconds":0.55}
{"cmd":"screenshot","path":"$OUT/chain.png"}
{"cmd":"until","what":"idle","timeout":120}
{"cmd":"set_board","numbers":[[1,5,1,5,1],[5,1,5,1,5],[1,5,1,5,1],[5,1,5,1,5],[1,5,1,5,1]]}
{"cmd":"tap","row":0,"col":0}
{"cmd":"advance","seconds":0.2}
{"cmd":"screenshot","path":"$OUT/miss.png"}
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
check first-answers.txt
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

# The cash-out screens, on a data folder of their own against the same server: records put in
# place through the driver, then each list.
OUTS="$DATA/cashout"
mkdir -p "$OUTS"
chmod 700 "$OUTS"
# One record value of the encrypted store.
rec() { printf '{"cmd":"set_pref","store":"encrypted","key":"%s","type":"%s","value":%s}\n' "$1" "$2" "$3"; }
{
  echo '{"cmd":"set_pref","store":"plain","key":"tut_gameplay","type":"int","value":1}'
  echo '{"cmd":"set_pref","store":"plain","key":"tut_cashout_pp","type":"int","value":1}'
  echo '{"cmd":"until","what":"scene:Game","timeout":6}'
  echo '{"cmd":"clock","local":"2026-12-24T10:00:00"}'
  echo '{"cmd":"advance","seconds":3}'
  echo '{"cmd":"rdm","add_cash":{"currency":"PayPal","amount":32.5}}'
  echo '{"cmd":"rdm","add_cash":{"currency":"Amazon","amount":18.4}}'
  echo '{"cmd":"rdm","add_ads":120}'
  # PayPal, its 24-hour cash-out behind it (so its counter opens the list): $50 to redeem, $100
  # in delivery (120 of its 300 videos), $200 pre-ordered.
  rec rdm_24h_statusPayPal int 6
  rec rdm_item_statusPayPal2 int 1
  rec rdm_date_start_deliveryPayPal2 string '"2026-12-24 06:35:12"'
  rec rdm_num_ads_on_deliveryPayPal2 int 0
  rec rdm_item_statusPayPal3 int 2
  rec rdm_date_start_orderPayPal3 string '"2026-12-23 18:20:40"'
  rec rdm_num_ads_on_orderPayPal3 int 100
  echo '{"cmd":"click","name":"UIDirectorCashPP"}'
  echo '{"cmd":"until","what":"popup:PopupCashOut","timeout":5}'
  echo '{"cmd":"advance","seconds":0.5}'
  echo "{\"cmd\":\"screenshot\",\"path\":\"$OUT/cashout_list.png\"}"
  echo '{"cmd":"click","name":"PopupCashOut/ButtonClose"}'
  echo '{"cmd":"advance","seconds":1}'
  # Amazon: $25 in its login days (3 of 5, 6 videos today), $50 congratulated.
  rec rdm_item_statusAmazon1 int 3
  rec last_date_status_loginAmazon1 string '"2026-12-24 08:00:00"'
  rec day_loggedin_status_loginAmazon1 int 3
  rec rdm_num_ads_on_status_loginAmazon1 int 114
  rec rdm_item_statusAmazon2 int 4
  rec rdm_date_redeemedAmazon2 string '"2026-12-20 12:00:00"'
  echo '{"cmd":"click","name":"UIDirectorCashAM"}'
  echo '{"cmd":"until","what":"popup:PopupCashOut","timeout":5}'
  echo '{"cmd":"advance","seconds":0.5}'
  echo "{\"cmd\":\"screenshot\",\"path\":\"$OUT/cashout_stages.png\"}"
  echo '{"cmd":"click","name":"PopupCashOut/ButtonClose"}'
  echo '{"cmd":"advance","seconds":1}'
  # The PayPal 24-hour cash-out of $12.30 in processing, 34 of its 80 videos watched.
  rec rdm_24h_statusPayPal int 3
  rec amount_cashout_24hPayPal double 12.3
  rec date_start24h_processingPayPal string '"2026-12-24 07:12:30"'
  rec rdm_num_ads_on_24h_processingPayPal int 86
  echo '{"cmd":"click","name":"UIDirectorCashPP"}'
  echo '{"cmd":"until","what":"popup:PopupCashOut","timeout":5}'
  echo '{"cmd":"advance","seconds":0.5}'
  echo "{\"cmd\":\"screenshot\",\"path\":\"$OUT/cashout_24h.png\"}"
  echo '{"cmd":"quit"}'
} >"$DATA/cashout.jsonl"
xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy \
  "$BIN" --virtual-time --seed 7 --data-dir "$OUTS" --reward-server "http://127.0.0.1:$PORT" \
  --reward-key-file "$CASH/reward.key" --script "$DATA/cashout.jsonl" 2>"$DATA/err.txt" | tee "$DATA/cashout_answers.txt"
check cashout_answers.txt

# The meta rewards, on another fresh data folder against the same server.
META="$DATA/meta"
mkdir -p "$META"
chmod 700 "$META"
cat >"$DATA/meta.jsonl" <<JSON
{"cmd":"clock","local":"2026-12-26T21:30:00"}
{"cmd":"set_pref","store":"plain","key":"tut_gameplay","type":"int","value":1}
{"cmd":"set_pref","store":"plain","key":"free_card_pp","type":"int","value":1}
{"cmd":"set_pref","store":"plain","key":"free_card_am","type":"int","value":1}
{"cmd":"set_pref","store":"encrypted","key":"or_online_time","type":"int","value":380}
{"cmd":"set_pref","store":"encrypted","key":"or_last_online_date","type":"int","value":20261226}
{"cmd":"set_pref","store":"encrypted","key":"signed_day","type":"int","value":2}
{"cmd":"until","what":"scene:Game","timeout":6}
{"cmd":"until","what":"idle","timeout":6}
{"cmd":"advance","seconds":2}
{"cmd":"screenshot","path":"$OUT/meta_screen.png"}
{"cmd":"click","name":"ButtonDailyReward"}
{"cmd":"until","what":"popup:PopupDailyReward","timeout":5}
{"cmd":"advance","seconds":0.8}
{"cmd":"screenshot","path":"$OUT/daily_reward.png"}
{"cmd":"click","name":"ButtonSignDailyReward"}
{"cmd":"until","what":"popup:PopupCardReward","timeout":5}
{"cmd":"advance","seconds":0.8}
{"cmd":"click","name":"PopupCardReward/ButtonCollect"}
{"cmd":"advance","seconds":2.5}
{"cmd":"set_pref","store":"encrypted","key":"task_progressCombine100","type":"int","value":3}
{"cmd":"set_pref","store":"encrypted","key":"task_progressRainbowBlast0","type":"int","value":3}
{"cmd":"set_pref","store":"encrypted","key":"task_progressOpenChest0","type":"int","value":2}
{"cmd":"click","name":"ThreeDaysMissionMeta"}
{"cmd":"until","what":"popup:Popup3DayMission","timeout":5}
{"cmd":"advance","seconds":3.5}
{"cmd":"screenshot","path":"$OUT/mission.png"}
{"cmd":"click","name":"Popup3DayMission/ButtonClose"}
{"cmd":"advance","seconds":1}
{"cmd":"set_board","numbers":[[1,2,3,4,5],[6,7,1,2,3],[4,5,6,7,1],[2,3,4,5,6],[9,9,8,1,2]]}
{"cmd":"queue_drops","numbers":[11,13]}
{"cmd":"tap","row":4,"col":2}
{"cmd":"advance","seconds":1.8}
{"cmd":"screenshot","path":"$OUT/number_strip.png"}
{"cmd":"until","what":"idle","timeout":10}
{"cmd":"click","name":"DailyWheelMeta"}
{"cmd":"until","what":"popup:PopupWheelBonus","timeout":5}
{"cmd":"advance","seconds":1.8}
{"cmd":"click","name":"ButtonSpinFree"}
{"cmd":"advance","seconds":2.2}
{"cmd":"screenshot","path":"$OUT/wheel_spin.png"}
{"cmd":"quit"}
JSON
xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy \
  "$BIN" --virtual-time --seed 7 --data-dir "$META" --reward-server "http://127.0.0.1:$PORT" \
  --reward-key-file "$CASH/reward.key" --script "$DATA/meta.jsonl" 2>"$DATA/err.txt" | tee "$DATA/meta_answers.txt"
check meta_answers.txt
