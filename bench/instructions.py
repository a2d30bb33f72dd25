#!/usr/bin/env python3
"""Instructions per iteration of the side-by-side loop workloads, counted by callgrind.

Wall time on a shared machine moves with the load; an instruction count does not. Each
workload's rgs script runs at two iteration counts under valgrind --tool=callgrind, and
the difference over the difference in n is the cost of one iteration, with start-up and
exit taken out. Cache misses, branch mispredictions and stores that cannot be forwarded
do not show here: confirm a change in wall time as well.
A benchmark, not a test: it prints the figures and judges nothing.
Usage: instructions.py [RGS_BIN] [--only count,forloop] [--workloads DIR]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The iteration counts: large enough that the loop outweighs start-up, small enough for valgrind.
COUNTS = {"count": (100000, 200000), "forloop": (100000, 200000), "output": (20000, 40000),
          "strings": (50000, 100000)}


def instructions(rgs, script):
    with tempfile.NamedTemporaryFile(suffix=".out") as out:
        run = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out.name}", rgs, script],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            raise SystemExit(f"{script}: status {run.returncode}\n{run.stderr}")
        found = re.search(r"Collected : (\d+)", run.stderr)
        if not found:
            raise SystemExit(f"{script}: no instruction count in valgrind's report")
        return int(found.group(1))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("rgs", nargs="?", default=os.path.join(TOP, "build", "rgs"))
    p.add_argument("--only", default=",".join(COUNTS))
    p.add_argument("--workloads", default=os.path.join(TOP, "bench", "workloads"))
    a = p.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        for name in a.only.split(","):
            if name not in COUNTS:
                sys.exit(f"no workload {name}; there are {', '.join(COUNTS)}")
            with open(os.path.join(a.workloads, name, "rgs.rgs"), encoding="latin-1") as f:
                text = f.read()
            counts = []
            for n in COUNTS[name]:
                script = os.path.join(scratch, f"{name}{n}.rgs")
                with open(script, "w", encoding="latin-1") as f:
                    f.write(text.replace("@N@", str(n)))
                counts.append(instructions(a.rgs, script))
            lo, hi = COUNTS[name]
            print(f"  {name:10s} {(counts[1] - counts[0]) / (hi - lo):10.1f} instructions per iteration")


if __name__ == "__main__":
    main()
