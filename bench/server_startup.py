#!/usr/bin/env python3
"""Time from exec of arena-server to the line saying it serves (event=server_started), over several
runs, and the CPU time the server had used by then (every thread's time on a CPU, from /proc: steadier
than the wall clock on a loaded machine); each server is stopped with SIGTERM as soon as it has said so. Loopback only: the server
binds to ARENA_BIND_ADDRESS (source ../shared/dev-env.sh first) on a free port.

    bench/server_startup.py build/release/apps/arena-server/arena-server [--runs 20] [-- server flags]
"""
import argparse
import os
import select
import signal
import statistics
import subprocess
import sys
import time


def cpu_seconds(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def one_run(program, flags, timeout):
    start = time.perf_counter()
    proc = subprocess.Popen([program, "-gameServerPort", "0", *flags], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, bufsize=1)
    try:
        deadline = start + timeout
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([proc.stdout], [], [], max(0.0, deadline - time.perf_counter()))
            if not ready:
                break
            line = proc.stdout.readline()
            if not line:
                break
            if line.startswith("event=server_started "):
                return time.perf_counter() - start, cpu_seconds(proc.pid)
        return None, None
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--timeout", type=float, default=20)
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    args = parser.parse_args(argv[:split])
    args.flags = argv[split + 1:]
    if os.environ.get("ARENA_BIND_ADDRESS") != "127.0.0.1":
        sys.exit("source ../shared/dev-env.sh first (ARENA_BIND_ADDRESS=127.0.0.1)")
    times = []
    cpus = []
    for _ in range(args.runs):
        t, cpu = one_run(args.program, args.flags, args.timeout)
        if t is None:
            sys.exit("the server did not report server_started")
        times.append(t * 1000)
        cpus.append(cpu * 1000)
    times.sort()
    cpus.sort()
    print(f"runs={len(times)} median_ms={statistics.median(times):.1f} min_ms={times[0]:.1f} "
          f"max_ms={times[-1]:.1f} cpu_median_ms={statistics.median(cpus):.1f} cpu_min_ms={cpus[0]:.1f}")


if __name__ == "__main__":
    main()
