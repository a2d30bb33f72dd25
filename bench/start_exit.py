#!/usr/bin/env python3
"""Start and end of a run: a three-line script with one jump, timed against cat of the same file.

The two programs run in turn (interleaved, so both see the same load), each started with
posix_spawn, standard input and output on /dev/null, and waited for. The figure is rgs's
time over cat's 95th percentile: the floor of starting and ending any process here. The
aim: rgs's 95th percentile within 3 times cat's, and no rgs run over 8 ms.
A benchmark, not a test: it prints the figures and judges nothing.
Usage: start_exit.py [RGS_BIN] [--runs N]
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

SCRIPT = b"GOTO end\r\nLBLend\r\nSTOP\r\n"


def timed(argv, env):
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)]
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - t0
    if status != 0:
        raise SystemExit(f"{argv[0]} ended with status {status}")
    return elapsed * 1000


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(p / 100 * len(ordered)) - 1))]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("rgs", nargs="?", default=os.path.join(here, "..", "build", "rgs"))
    ap.add_argument("--runs", type=int, default=60)
    args = ap.parse_args()
    rgs = os.path.abspath(args.rgs)
    cat = "/bin/cat"
    env = dict(os.environ)
    env.pop("RGS_LITERAL_REOPEN", None)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "three.rgs")
        with open(path, "wb") as f:
            f.write(SCRIPT)
        timed([rgs, path], env)  # a first run of each, untimed, to have both in the page cache
        timed([cat, path], env)
        rgs_ms, cat_ms = [], []
        for _ in range(args.runs):
            cat_ms.append(timed([cat, path], env))
            rgs_ms.append(timed([rgs, path], env))
    floor = percentile(cat_ms, 95)
    load = os.getloadavg()[0]
    print(f"start/exit, {args.runs} interleaved runs (load {load:.1f}):")
    print(f"  cat   median {statistics.median(cat_ms):5.2f} ms  p95 {floor:5.2f} ms  max {max(cat_ms):5.2f} ms")
    print(f"  rgs   median {statistics.median(rgs_ms):5.2f} ms  p95 {percentile(rgs_ms, 95):5.2f} ms"
          f"  max {max(rgs_ms):5.2f} ms")
    print(f"  rgs / cat p95: median {statistics.median(rgs_ms) / floor:.2f}, "
          f"p95 {percentile(rgs_ms, 95) / floor:.2f}, max {max(rgs_ms) / floor:.2f}"
          f"   (aim: p95 within 3, no run over 8 ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
