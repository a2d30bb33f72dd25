#!/usr/bin/env python3
"""Runs the numeric probe of the hardware and of the software extended format over the
same cases and compares every result; on a difference, shows the first differing cases.

  compare.py HARDWARE_PROBE SOFTWARE_PROBE COUNT

RGS_NUMERIC_CASES in the environment overrides COUNT (for a long run of millions)."""
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def run(probe, first, count, verbose=False):
    # A probe built for the web is a script for Node.js.
    args = (["node"] if probe.endswith(".js") else []) + [probe, str(first), str(count)]
    args += ["--verbose"] if verbose else []
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()


def main():
    hard, soft, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    count = int(os.environ.get("RGS_NUMERIC_CASES", count))
    parts = 4
    size = (count + parts - 1) // parts
    chunks = [(k * size, min(size, count - k * size)) for k in range(parts) if k * size < count]
    with ThreadPoolExecutor(max_workers=2 * len(chunks)) as pool:
        jobs = [(pool.submit(run, hard, f, n), pool.submit(run, soft, f, n), f) for f, n in chunks]
        for h, s, first in jobs:
            a, b = h.result(), s.result()
            if a == b:
                continue
            line = next(i for i, (x, y) in enumerate(zip(a, b)) if x != y) if len(a) == len(b) else 0
            block = first + line * 1000
            va, vb = run(hard, block, 1000, True), run(soft, block, 1000, True)
            shown = 0
            for x, y in zip(va, vb):
                if x != y and shown < 5:
                    print("hardware:", x)
                    print("software:", y)
                    shown += 1
            print(f"the software extended format differs from the hardware's (block from case {block})")
            return 1
    print(f"{count} cases: the same results from both formats")
    return 0


if __name__ == "__main__":
    sys.exit(main())
