#!/usr/bin/env python3
"""No heap allocation per statement: a workload run 100 times longer allocates no more.

Each workload runs headless with a counting allocator preloaded, once with a short and
once with a long loop. The long run makes some 300,000 more statements; one allocation
per statement, or per jump or per line printed, would add that many. A handful more is
start-up work that depends on timing (threads that get to run), not on the loop.
Usage: alloc_test.py RGS ALLOC_COUNTER_LIBRARY
"""
import os
import subprocess
import sys
import tempfile

WORKLOADS = {
    "count": ["SET 1 0", "LBLtop", "INC 1 1", "IF 1 @N@ done", "GOTO top", "LBLdone",
              "DISPNUM 1", "STOP"],
    "forloop": ["SET 2 0", "SET 3 1", "FORa 1 1 @N@", "ADDREG 2 1", "MUL 3 1.5",
                "DIV 3 1.5", "NEXT a 1", "DISPNUM 1", "STOP"],
    "strings": ["SET 1 0", "LBLtop", "SETSTR a hello", "APPEND a world", "APPEND a again",
                "SETSTR b hello world", "IFSTR a no hello world", "IFSTR b no hello there",
                "INC 1 1", "IF 1 @N@ done", "IFSTR a top hello world again", "LBLno",
                "DISPLAY mismatch", "STOP", "LBLdone", "DISPNUM 1", "DISPSTR a", "STOP"],
    "output": ["FORa 1 1 @N@", "DISPLAY The quick brown fox jumps over the lazy dog",
               "DISPNUM 1", "NEXT a 1", "STOP"],
    "while": ["SET 1 0", "LBLw", "WHILE 2 0 out", "INC 1 1", "IF 1 @N@ stop", "GOTO w",
              "DOout", "LBLstop", "SNSSET a 1 b", "STOP"],
}


def allocations(rgs, lib, folder, name, n):
    script = os.path.join(folder, f"{name}{n}.rgs")
    with open(script, "wb") as f:
        f.write("\r\n".join(WORKLOADS[name]).replace("@N@", str(n)).encode() + b"\r\n")
    count_file = os.path.join(folder, "count")
    env = dict(os.environ, LD_PRELOAD=lib, ALLOC_COUNT_FILE=count_file)
    p = subprocess.run([rgs, script], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       env=env, timeout=60)
    if p.returncode != 0:
        raise SystemExit(f"{name}: rgs exited with {p.returncode}")
    with open(count_file) as f:
        return int(f.read())


def main():
    rgs, lib = sys.argv[1], sys.argv[2]
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for name in WORKLOADS:
            short = allocations(rgs, lib, folder, name, 1000)
            long = allocations(rgs, lib, folder, name, 100000)
            ok = long - short <= 16
            failed += not ok
            print(f"{name}: {short} allocations at n=1000, {long} at n=100000"
                  + ("" if ok else "  <- grows with the loop"))
    print(f"{len(WORKLOADS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
