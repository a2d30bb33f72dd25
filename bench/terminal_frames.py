#!/usr/bin/env python3
"""Frame cost: 100,000 lines of output in an 80 x 25 tmux pane, against cat of the same text.

The goal is at most twice cat's time. Usage: bench/terminal_frames.py [RGS] [ROUNDS]
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "terminal"))
from termlib import Pane  # noqa: E402


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    rgs = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build", "rgs"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "many.rgs"), "wb") as f:
            f.write(b"FORa 1 1 100000\r\nDISPNUM 1\r\nNEXT a 1\r\nSTOP\r\n")
        # The same text as the transcript of a headless run.
        with open(os.path.join(cwd, "many.txt"), "wb") as f:
            subprocess.run([rgs, "many.rgs"], cwd=cwd, stdin=subprocess.DEVNULL, stdout=f, check=True)
        pane = Pane(shutil.which("tmux"), cwd, 80, 25, env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
        try:
            times = {"rgs": [], "cat": []}
            for i in range(rounds):
                for name, cmd in (("rgs", "%s many.rgs" % rgs), ("cat", "cat many.txt")):
                    pane.type("clear; TIMEFORMAT=%%R; time %s 2> /dev/null; echo done%d%s" % (cmd, i, name))
                    mark = "done%d%s" % (i, name)
                    assert pane.wait_for(lambda p: any(mark in l for l in p.lines()), timeout=120), pane.text()
                    text = "\n".join(pane.history()[-40:])
                    secs = re.findall(r"^(\d+\.\d+)$", text, re.M)
                    times[name].append(float(secs[-1]))
        finally:
            pane.close()
    r, c = statistics.median(times["rgs"]), statistics.median(times["cat"])
    print("100000 lines in an 80x25 tmux pane, median of %d: rgs %.3f s, cat %.3f s, ratio %.2f (goal <= 2)"
          % (rounds, r, c, r / c))
    print("rgs:", " ".join("%.3f" % t for t in times["rgs"]), " cat:", " ".join("%.3f" % t for t in times["cat"]))


if __name__ == "__main__":
    main()
