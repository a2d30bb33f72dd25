#!/usr/bin/env python3
"""rgs started with a standard descriptor closed (`<&-`, `>&-`, `2>&-`): no file of the run
takes the closed number, so the keys end at once, the transcript's first write fails with
status 5, and the trace file holds the trace alone.

Usage: closed_fds_test.py RGS
"""
import os
import subprocess
import sys
import tempfile

SCRIPTS = {
    "key.rgs": b"DISPLAY before\r\nGETKEY a\r\nSTOP\r\n",
    "err.rgs": b"DISPLAY before\r\nDELAY\r\nSTOP\r\n",
}
TRACE_KEY = b"1: DISPLAY before\n2: GETKEY a\n"
TRACE_ERR = b"1: DISPLAY before\n2: DELAY\nerror 5\n"

# (name, redirection that closes, script, exit status, standard error, trace file)
CASES = [
    ("keys closed", "<&-", "key.rgs", 3, b"rgs: input ended\n", TRACE_KEY),
    ("transcript closed", ">&- </dev/null", "key.rgs", 5,
     b"rgs: cannot write standard output: Bad file descriptor\n", TRACE_KEY),
    ("standard error closed", "2>&- </dev/null", "err.rgs", 4, None, TRACE_ERR),
    ("all three closed", "<&- >&- 2>&-", "key.rgs", 5, None, TRACE_KEY),
]


def main():
    rgs = os.path.abspath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in SCRIPTS.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        for name, closing, script, status, err, trace in CASES:
            trace_path = os.path.join(tmp, "trace.txt")
            # The shell closes the descriptor; rgs then runs in its place.
            cmd = f'exec "$0" --trace trace.txt {script} {closing}'
            try:
                p = subprocess.run(["sh", "-c", cmd, rgs], cwd=tmp, capture_output=True, timeout=20)
            except subprocess.TimeoutExpired:
                problems.append(f"{name}: still running after 20 s")
                continue
            with open(trace_path, "rb") as f:
                got_trace = f.read()
            if p.returncode != status or (err is not None and p.stderr != err) or got_trace != trace:
                problems.append(f"{name}: status {p.returncode} (want {status}), stderr {p.stderr!r} "
                                f"(want {err!r}), trace {got_trace!r} (want {trace!r})")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
