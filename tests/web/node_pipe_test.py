#!/usr/bin/env python3
"""rgs-node.js with its keys from a pipe: the script runs before any byte has come.

The script writes 30 lines (5 scroll out of the window) and then waits for a key; the
scrolled rows must reach standard output while the pipe is still open and empty, and the
key sent afterwards must end the run as usual.
Usage: node_pipe_test.py RGS-NODE.JS
"""
import os
import select
import subprocess
import sys
import tempfile

SCRIPT = "".join(f"DISPLAY line {i}\n" for i in range(1, 31)) + "GETKEY 1 Key\nDISPNUM 1\nSTOP\n"


def main():
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "pipe.rgs"), "w") as f:
            f.write(SCRIPT)
        p = subprocess.Popen(["node", os.path.abspath(sys.argv[1]), "pipe.rgs"], cwd=d,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = b""
        while b"line 5\n" not in seen:
            ready, _, _ = select.select([p.stdout], [], [], 60)
            if not ready:
                p.kill()
                print("no output within 60 s while the pipe was empty: the run waited for keys")
                return 1
            chunk = os.read(p.stdout.fileno(), 4096)
            if not chunk:
                print("standard output ended early:", seen.decode(), p.stderr.read().decode())
                return 1
            seen += chunk
        out, err = p.communicate(b"A", timeout=60)
    lines = (seen + out).decode().split("\n")[:-1]
    want = [f"line {i}" for i in range(1, 31)] + ["Key", " 65"]
    if p.returncode != 0 or err or lines[:len(want)] != want:
        print("status", p.returncode, "stderr", err.decode(), "\n".join(lines))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
