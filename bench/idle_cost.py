#!/usr/bin/env python3
"""What an empty arena-server costs: started on a free loopback port, left alone for --seconds
after --settle seconds (13: an empty server sleeps after 10 s), its CPU (every thread's time on a CPU, from /proc) as a share of one core and its resident
memory at the end. Then one arena-headless player joins and the time from its start to its
`joined` line is printed, to show the first player is served at once. Bounded: the server stops
(SIGTERM) at the end. Source ../shared/dev-env.sh first.

    bench/idle_cost.py build/release [--seconds 60] [--settle 3] [--runs 3] [-- server flags]
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import time


def cpu_seconds(pid):
    # The scheduler's nanoseconds on a CPU, summed over the threads: /proc/PID/stat counts in
    # 10 ms ticks, too coarse for a server that runs a few milliseconds a minute.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def wait_line(stream, prefix, timeout):
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        ready, _, _ = select.select([stream], [], [], max(0.0, deadline - time.perf_counter()))
        if not ready:
            return None
        line = stream.readline()
        if not line:
            return None
        if line.startswith(prefix):
            return line
    return None


def one_run(build, flags, seconds, settle):
    server = subprocess.Popen([f"{build}/apps/arena-server/arena-server", "-gameServerPort", "0", *flags],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    try:
        started = wait_line(server.stdout, "event=server_started ", 20)
        if started is None:
            sys.exit("the server did not start")
        port = started.split(" port=")[1].split()[0]
        time.sleep(settle)
        cpu0, t0 = cpu_seconds(server.pid), time.perf_counter()
        time.sleep(seconds)
        cpu1, t1 = cpu_seconds(server.pid), time.perf_counter()
        rss = rss_mb(server.pid)
        join_from = time.perf_counter()
        player = subprocess.Popen([f"{build}/apps/arena-headless/arena-headless", "--connect", f"127.0.0.1:{port}",
                                   "--name", "first", "--behaviour", "idle", "--duration", "3"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        joined = wait_line(player.stdout, "event=joined ", 10)
        join_ms = (time.perf_counter() - join_from) * 1000 if joined else float("nan")
        player.wait(timeout=10)
        return 100 * (cpu1 - cpu0) / (t1 - t0), rss, join_ms
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=13)
    parser.add_argument("--runs", type=int, default=3)
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    args = parser.parse_args(argv[:split])
    flags = argv[split + 1:]
    if os.environ.get("ARENA_BIND_ADDRESS") != "127.0.0.1":
        sys.exit("source ../shared/dev-env.sh first (ARENA_BIND_ADDRESS=127.0.0.1)")
    for run in range(args.runs):
        cpu, rss, join_ms = one_run(args.build, flags, args.seconds, args.settle)
        print(f"run {run + 1}: idle CPU {cpu:.3f} % of a core over {args.seconds:.0f} s, RSS {rss:.1f} MB, "
              f"first player joined in {join_ms:.0f} ms (headless start-up included)")


if __name__ == "__main__":
    main()
