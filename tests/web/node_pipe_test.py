#!/usr/bin/env python3
"""rgs-node.js while no key is asked for: the transcript comes as the run goes.

Each script writes 30 lines, so lines 1 to 7 scroll out of the window. WAIT then waits
for a key from a pipe that stays open and empty: the scrolled rows must come before the
key is sent, and the key then ends the run as usual. SPIN then runs on without ever
waiting, its keys from a pipe or from a file: the scrolled rows must come while it runs,
and SIGTERM then ends it.
Usage: node_pipe_test.py RGS-NODE.JS
"""
import os
import select
import signal
import subprocess
import sys
import tempfile

LINES = "".join(f"DISPLAY line {i}\n" for i in range(1, 31))
WAIT = LINES + "GETKEY 1 Key\nDISPNUM 1\nSTOP\n"
SPIN = LINES + "LBLspin\nGOTO spin\n"
LEFT = b"".join(b"line %d\n" % i for i in range(1, 8))


def early_rows(p):
    """What standard output gives until the scrolled rows are all there (60 s at most)."""
    seen = b""
    while len(seen) < len(LEFT):
        ready, _, _ = select.select([p.stdout], [], [], 60)
        chunk = os.read(p.stdout.fileno(), 4096) if ready else b""
        if not chunk:
            break
        seen += chunk
    return seen


def main():
    problems = []
    with tempfile.TemporaryDirectory() as d:
        for name, text in (("wait.rgs", WAIT), ("spin.rgs", SPIN)):
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        node = ["node", os.path.abspath(sys.argv[1])]
        p = subprocess.Popen(node + ["wait.rgs"], cwd=d,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = early_rows(p)
        out, err = p.communicate(b"A", timeout=60)
        lines = (seen + out).decode().split("\n")[:-1]
        want = [f"line {i}" for i in range(1, 31)] + ["Key", " 65"]
        if not seen.startswith(LEFT) or p.returncode != 0 or err or lines[:len(want)] != want:
            problems.append(f"waiting for a key: early {seen!r}, status {p.returncode}, stderr {err!r}, {lines}")
        for keys in ("pipe", "file"):
            with open(os.path.join(d, "spin.rgs"), "rb") as keys_file:
                p = subprocess.Popen(node + ["spin.rgs"], cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.PIPE if keys == "pipe" else keys_file)
                seen = early_rows(p)
                running = p.poll() is None
                p.send_signal(signal.SIGTERM)
                out, err = p.communicate(timeout=60)
            if not running or not seen.startswith(LEFT):
                problems.append(f"running, keys from a {keys}: written while it ran: {seen!r}")
            elif p.returncode != -signal.SIGTERM or err:
                problems.append(f"running, keys from a {keys}: status {p.returncode}, stderr {err!r}")
    print("\n".join(problems) if problems else "passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
