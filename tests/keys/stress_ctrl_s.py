#!/usr/bin/env python3
"""Golden Ctrl+S cases run many times side by side, with busy processes competing for the CPUs.

A Ctrl+S in a key file must be seen at the same statement in every run, however the
runs are scheduled; one differing transcript fails the whole stress run.
Usage: stress_ctrl_s.py --rgs BIN [--runs N] [--load N] CASE.rgs...
"""
import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import run_golden  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rgs", required=True)
    ap.add_argument("--runs", type=int, default=200, help="runs of each case, all at once")
    ap.add_argument("--load", type=int, default=0, help="busy processes started beside them")
    ap.add_argument("cases", nargs="+")
    a = ap.parse_args()
    rgs = os.path.abspath(a.rgs)
    burners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(a.load)]
    try:
        # Half the runs reopen the script for real at every jump, as the second golden pass does.
        def one(job):
            case, i = job
            env = {"RGS_LITERAL_REOPEN": "1"} if i % 2 else {}
            return run_golden.run_case(rgs, case, False, extra_env=env)

        jobs = [(c, i) for c in a.cases for i in range(a.runs)]
        with ThreadPoolExecutor(max_workers=a.runs) as pool:
            results = list(pool.map(one, jobs))
    finally:
        for b in burners:
            b.kill()
            b.wait()
    failed = [p for p in results if p]
    for problems in failed[:5]:
        print("\n".join(problems))
    print(f"{len(results) - len(failed)} of {len(results)} runs passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
