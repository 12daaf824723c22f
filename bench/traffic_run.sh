#!/usr/bin/env bash
# A bounded deathmatch on loopback for the downstream traffic figure: arena-server with BOTS bots,
# FIGHTERS headless fighters, and one more headless fighter that counts what the server sends it
# for SECONDS (from 3 s after joining) and prints it by kind. Everything stops by itself.
#
#   source ../shared/dev-env.sh && bench/traffic_run.sh build/release [BOTS] [FIGHTERS] [SECONDS]
set -euo pipefail
build=${1:?build folder}
bots=${2:-29}
fighters=${3:-2}
seconds=${4:-30}
[[ "${ARENA_BIND_ADDRESS:-}" == 127.0.0.1 ]] || { echo "source ../shared/dev-env.sh first" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
limit=$((seconds + 30))

"$build/apps/arena-server/arena-server" -gameServerPort 0 -gameRule Deathmatch -gameBotCount "$bots" \
    --rule-config MatchTime=600 --duration "$limit" --assets "$root/assets" --data-dir "$work/server" \
    >"$work/server.out" 2>"$work/server.err" &
for _ in $(seq 100); do
    grep -q '^event=server_started' "$work/server.out" 2>/dev/null && break
    sleep 0.1
done
port=$(sed -n 's/^event=server_started port=\([0-9]*\).*/\1/p' "$work/server.out")
[[ -n "$port" ]] || { echo "the server did not start" >&2; cat "$work/server.err" >&2; exit 1; }

headless="$build/apps/arena-headless/arena-headless"
for i in $(seq "$fighters"); do
    "$headless" --connect "127.0.0.1:$port" --name "fighter$i" --behaviour fight --duration "$limit" \
        --assets "$root/assets" >"$work/fighter$i.out" 2>/dev/null &
done
"$headless" --connect "127.0.0.1:$port" --name counter --behaviour fight --traffic "$seconds" \
    --duration "$((seconds + 8))" --assets "$root/assets" 2>/dev/null | grep '^event=traffic'
