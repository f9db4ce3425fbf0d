#!/usr/bin/env bash
# Starts a local reward server on 127.0.0.1 and puts it under load: 500 normal clients at once
# (40 requests each, /timestamp and the configuration in turn) and 50 slow ones (half silent,
# half trickling header lines), for at most 30 s. Prints what the normal clients measured.
#   scripts/loadtest.sh [REQUESTS_PER_CLIENT [SECONDS]]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
"$ROOT/scripts/build.sh" "$BUILD" >/dev/null
WORK="$(mktemp -d)"
trap 'kill "$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; rm -rf "$WORK"' EXIT
(umask 077; head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16 >"$WORK/reward.key")
while [[ $(wc -c <"$WORK/reward.key") -lt 16 ]]; do
  (umask 077; head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16 >"$WORK/reward.key")
done
coproc SRV { exec "$BUILD/tools/reward_server/quintile-reward-server" --port 0 --quiet --key-file "$WORK/reward.key" \
  --config "$ROOT/tools/reward_server/profiles/full.json" --db "$WORK/redeem.db" 2>"$WORK/server.log"; }
SERVER=$SRV_PID
read -r PORT <&"${SRV[0]}"
ulimit -n 8192 2>/dev/null || true
"$BUILD/tools/reward_server/quintile-reward-load" --port "$PORT" --key-file "$WORK/reward.key" \
  --clients 500 --slow 50 --requests "${1:-40}" --seconds "${2:-30}"
