#!/usr/bin/env python3
"""The language server's diagnostics for a 10,000-line script: the time from sending a
change (one word typed into one line, as an editor sends it, incremental) to the
publishDiagnostics that follows it, over many changes. The aim: within 50 ms every time.
A benchmark, not a test: it prints the figures and judges nothing.
Usage: lsp_diagnostics.py [RGS_BIN] [--lines N] [--changes N]
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
from lsp_client import Client  # noqa: E402


def script(lines):
    """Loops, jumps, marker lines and text of every kind, and a few findings, to the size."""
    block = ["LBLtop{n}", "SET 1 0", "FORa 2 1 3", "INC 1 1", "NEXT a 2", "IF 1 3 done{n}", "DISPLAY not yet",
             "GOTO top{n}", "LBLdone{n}", "SETSTR a \u2554\u2550\u2557 box", "IFSTR a skip{n} text", "DISPLY typo",
             "LBLskip{n}", "WHILE 4 0 w{n}", "INC 4 1", "GOTO top{n}", "DOw{n}", "DIV 2 0", "REM remark"]
    out = []
    n = 0
    while len(out) < lines - 1:
        out += [l.format(n=n) for l in block]
        n += 1
    return "\r\n".join(out[:lines - 1] + ["STOP"]) + "\r\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("rgs", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build", "rgs"))
    ap.add_argument("--lines", type=int, default=10000)
    ap.add_argument("--changes", type=int, default=200)
    args = ap.parse_args()
    c = Client(os.path.abspath(args.rgs))
    c.initialize()
    uri = "file:///bench/ten-thousand.rgs"
    text = script(args.lines)
    t0 = time.perf_counter()
    first = c.open(uri, text)
    opened = (time.perf_counter() - t0) * 1000
    times = []
    for k in range(args.changes):
        line = (k * 7919) % (args.lines - 1)
        version = k + 2
        change = {"range": {"start": {"line": line, "character": 0}, "end": {"line": line, "character": 0}},
                  "text": "X" if k % 2 == 0 else ""}
        if k % 2:  # take the X out again
            change["range"]["end"]["character"] = 1
            line = prev
        change["range"]["start"]["line"] = change["range"]["end"]["line"] = line
        prev = line
        t0 = time.perf_counter()
        c.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                            "contentChanges": [change]})
        c.diagnostics(uri, version)
        times.append((time.perf_counter() - t0) * 1000)
    c.close()
    times.sort()
    print(f"{args.lines} lines, {len(first)} diagnostics; open {opened:.1f} ms")
    print(f"change to diagnostics over {len(times)} changes: median {statistics.median(times):.1f} ms, "
          f"95th percentile {times[int(len(times) * 0.95) - 1]:.1f} ms, max {times[-1]:.1f} ms (aim: 50 ms)")


if __name__ == "__main__":
    main()
