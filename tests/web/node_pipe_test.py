#!/usr/bin/env python3
"""rgs-node.js while no key is asked for: the transcript comes as the run goes.

Each script writes 30 lines, so lines 1 to 7 scroll out of the window. WAIT then waits
for a key from a pipe that stays open and empty: the scrolled rows must come before the
key is sent, and the key then ends the run as usual. SPIN then runs on without ever
waiting, its keys from a pipe or from a file: the scrolled rows must come while it runs.
SIGINT, SIGTERM and SIGHUP then end a run, while it runs on and while it waits (DELAY, a
key from a pipe): by that signal, with the final screen written and nothing on stderr.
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
DELAY = LINES + "DELAY 100\nSTOP\n"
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
        for name, text in (("wait.rgs", WAIT), ("spin.rgs", SPIN), ("delay.rgs", DELAY)):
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
        # The final screen after the scrolled rows: lines 8 to 30, then the cursor row.
        final = [f"line {i}" for i in range(1, 31)]
        cases = [("spin.rgs", "file", ""), ("spin.rgs", "pipe", ""), ("delay.rgs", "pipe", ""),
                 ("wait.rgs", "pipe", "Key")]
        for (name, keys, row24) in cases:
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                what = f"{name}, keys from a {keys}, {sig.name}"
                with open(os.path.join(d, name), "rb") as keys_file:
                    p = subprocess.Popen(node + [name], cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         stdin=subprocess.PIPE if keys == "pipe" else keys_file)
                    seen = early_rows(p)
                    running = p.poll() is None
                    p.send_signal(sig)
                    # A pipe stays open until the end, so no end of input competes with the signal.
                    out, err = p.stdout.read(), p.stderr.read()
                    p.wait(timeout=60)
                    for f in (p.stdin, p.stdout, p.stderr):
                        if f:
                            f.close()
                lines = (seen + out).decode().split("\n")
                if not running or not seen.startswith(LEFT):
                    problems.append(f"{what}: written while it ran: {seen!r}")
                elif p.returncode != -sig or err:
                    problems.append(f"{what}: status {p.returncode}, stderr {err!r}")
                elif lines != final + [row24, "", ""]:
                    problems.append(f"{what}: not the final screen at the end: {lines[-27:]}")
    print("\n".join(problems) if problems else "passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
