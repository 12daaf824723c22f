#!/usr/bin/env bash
# A bounded load run on loopback: arena-server (deathmatch without a kill limit, BOTS bots, room for CONNECTIONS) with
# `--stats`, and one arena-swarm of CLIENTS players for SECONDS. Prints the server's frame work
# time over the run (mean of the seconds' means; the share of frames over 16 ms, so a frame p99
# <= 16 ms is a share <= 1 %; p50, p99 and worst of the seconds' worst frames), its resident memory at the end, the swarm's summary and the server's busy lines.
# Everything stops by itself. SERVER_ARGS are added to the server's flags.
#
#   source ../shared/dev-env.sh && bench/load_run.sh build/release CLIENTS [SECONDS] [CONNECTIONS] [BOTS] [CPUS]
#
# LOAD_KEEP=PREFIX keeps the logs as PREFIX.server, .swarm and .err.
# CPUS pins the server to those cores with taskset (the swarm runs on the others), e.g. 4 or 4-5.
set -euo pipefail
build=${1:?build folder}
clients=${2:?clients}
seconds=${3:-60}
connections=${4:-$clients}
bots=${5:-0}
cpus=${6:-}
[[ "${ARENA_BIND_ADDRESS:-}" == 127.0.0.1 ]] || { echo "source ../shared/dev-env.sh first" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
pin=()
[[ -n "$cpus" ]] && pin=(taskset -c "$cpus")

"${pin[@]}" "$build/apps/arena-server/arena-server" -gameServerPort 0 -gameRule Deathmatch \
    -gameBotCount "$bots" -gameMaxConnections "$connections" --rule-config MatchTime=900 --rule-config MatchKill=0 --stats ${SERVER_ARGS:-} \
    --duration "$((seconds + 30))" --assets "$root/assets" --data-dir "$work/server" \
    >"$work/server.out" 2>"$work/server.err" &
server=$!
for _ in $(seq 100); do
    grep -q '^event=server_started' "$work/server.out" 2>/dev/null && break
    sleep 0.1
done
port=$(sed -n 's/^event=server_started port=\([0-9]*\).*/\1/p' "$work/server.out")
[[ -n "$port" ]] || { echo "the server did not start" >&2; cat "$work/server.err" >&2; exit 1; }

"$build/apps/arena-swarm/arena-swarm" --clients "$clients" --server "127.0.0.1:$port" \
    --duration "$seconds" --seed 1 --assets "$root/assets" >"$work/swarm.out" 2>"$work/swarm.err" || true
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$server/status" 2>/dev/null || echo 0)
kill -TERM "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true

# The first 10 s are the joins; the figures are of the seconds after them.
python3 - "$work/server.out" "$rss" <<'PY'
import re, sys
rows = [dict(re.findall(r"(\w+)=(\S+)", l)) for l in open(sys.argv[1]) if l.startswith("event=stats ")][10:]
if not rows:
    sys.exit("no stats after the joins")
worst = sorted(float(r["frame_ms_max"]) for r in rows)
at = lambda q: worst[min(len(worst) - 1, int(len(worst) * q))]
frames = sum(int(r["frames"]) for r in rows)
over = sum(int(r.get("frames_over_16ms", r.get("frames_over_budget", 0))) for r in rows)
if not any("frames_over_16ms" in r or "frames_over_budget" in r for r in rows):
    over = float("nan")  # a server from before the count
print(f"seconds={len(rows)} frame_ms_mean={sum(float(r['frame_ms_avg']) for r in rows) / len(rows):.2f} "
      f"frames_over_16ms={100 * over / max(frames, 1):.2f}% worst_p50={at(0.5):.2f} worst_p99={at(0.99):.2f} "
      f"worst_max={worst[-1]:.2f} players_end={rows[-1]['players']} rss_mib={int(sys.argv[2]) / 1024:.1f}")
PY
[[ -n "${LOAD_KEEP:-}" ]] && cp "$work/server.out" "$LOAD_KEEP.server" && cp "$work/swarm.out" "$LOAD_KEEP.swarm" && cp "$work/server.err" "$LOAD_KEEP.err"
grep '^event=summary' "$work/swarm.out" || tail -3 "$work/swarm.out"
echo "swarm errors by reason: $(sed -n 's/^event=error .*reason=\([a-z_]*\).*/\1/p' "$work/swarm.out" | sort | uniq -c | tr '\n' ' ')"
echo "server refusals (busy): $(grep -c 'refused .*server busy' "$work/server.err" || true), overload lines: $(grep '^event=overload' "$work/server.out" | cut -d' ' -f2,3 | tr '\n' ' ')"
