#!/usr/bin/env python3
"""Hostile scripts and keys: what rgs is fed and what it must answer, where timing, memory or
the file system matter (the cases a plain transcript can show are in golden/).

Each case builds its input in a temporary folder, runs rgs headless (or with keys from a
pseudo-terminal) and checks the transcript, the exit status, the peak resident size and the
run time. See README.md for the table of cases.
Usage: hostile.py --rgs BIN [CASE...]
"""
import argparse
import os
import pty
import resource
import select
import subprocess
import sys
import tempfile
import termios
import threading
import time

CRLF = b"\r\n"
# Under valgrind (make memcheck) the resident size and the time are valgrind's: not judged.
RESOURCES = not os.environ.get("RGS_UNDER_VALGRIND")


def script(*lines):
    return CRLF.join(lines) + CRLF


class Run:
    """One finished run: transcript, standard error, status, peak resident size, time."""

    def __init__(self, out, err, status, maxrss_kb, seconds):
        self.out, self.err, self.status = out.decode("utf-8", "replace"), err.decode(), status
        self.maxrss_kb, self.seconds = maxrss_kb, seconds

    def rows(self):
        return self.out.split("\n")


def start(rgs, args, cwd, env=None, stdin=subprocess.PIPE):
    e = dict(os.environ)
    e.pop("SHELL", None)
    e.update(env or {})
    return subprocess.Popen([rgs] + args, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=e)


def finish(p, t0, keys=b"", timeout=60):
    """Writes the keys, closes standard input and collects the run with its resource use."""
    out, err = [], []
    readers = [threading.Thread(target=lambda: out.append(p.stdout.read())),
               threading.Thread(target=lambda: err.append(p.stderr.read()))]
    for r in readers:
        r.start()
    if p.stdin:
        try:
            p.stdin.write(keys)
            p.stdin.close()
        except BrokenPipeError:
            pass
    deadline = t0 + timeout
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            p.kill()
            pid, status, usage = os.wait4(p.pid, 0)
            break
        time.sleep(0.005)
    p.returncode = os.waitstatus_to_exitcode(status)
    for r in readers:
        r.join()
    return Run(out[0], err[0], p.returncode, usage.ru_maxrss, time.monotonic() - t0)


def run(rgs, args, cwd, keys=b"", env=None, timeout=60):
    t0 = time.monotonic()
    return finish(start(rgs, args, cwd, env), t0, keys, timeout)


def wait_for_key_read(p):
    """Gives the interpreter time to reach its first key wait (a few statements at start-up;
    valgrind takes a few seconds to start)."""
    time.sleep(0.4 if RESOURCES else 5)


# ---------------------------------------------------------------- the cases

def report(code):
    """The values line of an error report: the code and two zeros in 14-column zones."""
    return "%-14s%-14s%s" % (" %d" % code, " 0", " 0")


def case_line_10mb(rgs, tmp):
    """A 10 MB line: error 15, bounded memory, and the run goes on with the next line."""
    path = os.path.join(tmp, "long.rgs")
    with open(path, "wb") as f:
        f.write(script(b"DISPLAY start", b"x" * 10_000_000, b"DISPLAY after", b"STOP"))
    problems = []
    for env in ({}, {"RGS_LITERAL_REOPEN": "1"}):
        r = run(rgs, ["long.rgs"], tmp, b"g\r", env)
        rows = [x for x in r.rows() if x]
        want = ["start", "Error!", report(15), "FILE:long.rgs!DEBUG!MODE:>? g", "after"]
        if rows != want or r.status != 0:
            problems.append("%s: status %d, rows %r" % (env, r.status, rows[:8]))
        if RESOURCES and r.maxrss_kb > 64 * 1024:
            problems.append("%s: peak resident size %d kB" % (env, r.maxrss_kb))
    return problems


def case_directory(rgs, tmp):
    """A script that is a directory: error 75 at start-up, status 1."""
    os.mkdir(os.path.join(tmp, "dir.rgs"))
    r = run(rgs, ["dir.rgs"], tmp)
    rows = [x for x in r.rows() if x]
    if rows != ["Path/File access error", "Error!", report(75)] or r.status != 1:
        return ["status %d, rows %r" % (r.status, rows)]
    return []


def case_fifo(rgs, tmp):
    """A script that is a FIFO: read as a stream, lines as from a file."""
    path = os.path.join(tmp, "pipe.rgs")
    os.mkfifo(path)

    def writer():
        with open(path, "wb") as f:
            f.write(script(b"DISPLAY from the pipe", b"SET 1 7", b"DISPNUM 1", b"STOP"))

    w = threading.Thread(target=writer)
    w.start()
    r = run(rgs, ["pipe.rgs"], tmp, timeout=20)
    w.join(5)
    rows = [x for x in r.rows() if x]
    if rows != ["from the pipe", " 7"] or r.status != 0:
        return ["status %d, rows %r" % (r.status, rows)]
    return []


def case_dev_zero(rgs, tmp):
    """/dev/./zero, an endless line: error 15 at every read, memory bounded, never a hang."""
    r = run(rgs, ["/dev/./zero"], tmp, b"g\rg\r", timeout=30)
    rows = [x for x in r.rows() if x]
    prompt = "FILE:/dev/./zero!DEBUG!MODE:>?"
    want = ["Error!", report(15), prompt + " g"] * 2 + ["Error!", report(15), prompt]
    # The rest of the same endless line, read again at each g: line 1 every time.
    want_err = "rgs: /dev/./zero:1: error 15\n" * 3 + "rgs: input ended at the debugger prompt\n"
    problems = []
    if rows != want or r.status != 4 or r.err != want_err:
        problems.append("status %d, stderr %r, rows %r" % (r.status, r.err, rows))
    if RESOURCES and r.maxrss_kb > 64 * 1024:
        problems.append("peak resident size %d kB" % r.maxrss_kb)
    if RESOURCES and r.seconds > 15:
        problems.append("took %.1f s" % r.seconds)
    return problems


# A script that waits for a key, so the file can be changed under it, and then jumps.
WAITER = script(b"DISPLAY one", b"GETKEY 1", b"DISPLAY two", b"GOTO x", b"DISPLAY skipped",
                b"LBLx", b"DISPLAY found", b"STOP")


def changed_while_running(rgs, tmp, change, keys, env):
    path = os.path.join(tmp, "w.rgs")
    with open(path, "wb") as f:
        f.write(WAITER)
    t0 = time.monotonic()
    p = start(rgs, ["w.rgs"], tmp, env)
    wait_for_key_read(p)
    change(path)
    r = finish(p, t0, keys, timeout=20)
    return [x for x in r.rows() if x], r


def case_changed_while_running(rgs, tmp):
    """The script deleted, truncated or made unreadable while rgs waits for a key, then a jump."""
    def truncate_to(n):
        return lambda path: os.truncate(path, n)

    def unreadable(path):
        os.chmod(path, 0)

    # Lines up to and including the GOTO stay when the file is cut after them.
    head = len(script(b"DISPLAY one", b"GETKEY 1", b"DISPLAY two", b"GOTO x"))
    cases = [
        # name, change, keys, rows wanted, status wanted
        ("deleted", os.unlink, b"k" + b"g\r",
         ["one", "two", "File not found", "Error!", report(53), "FILE:w.rgs!DEBUG!MODE:>? g",
          "Bad file name or number", "Error!", report(52), "FILE:w.rgs!DEBUG!MODE:>?"], 4),
        ("truncated to nothing", truncate_to(0), b"k" + b"g\r",
         ["one", "two", "Input past end of file", "Error!", report(62), "FILE:w.rgs!DEBUG!MODE:>? g",
          "Input past end of file", "Error!", report(62), "FILE:w.rgs!DEBUG!MODE:>?"], 4),
        ("truncated before the label", truncate_to(head), b"k",
         ["one", "two", "Label not found:x; restarting program.", "one"], 3),
        ("made unreadable", unreadable, b"k" + b"g\r",
         ["one", "two", "Path/File access error", "Error!", report(75), "FILE:w.rgs!DEBUG!MODE:>? g",
          "Bad file name or number", "Error!", report(52), "FILE:w.rgs!DEBUG!MODE:>?"], 4),
    ]
    problems = []
    for name, change, keys, want, status in cases:
        for env in ({}, {"RGS_LITERAL_REOPEN": "1"}):
            sub = tempfile.mkdtemp(dir=tmp)
            if name == "made unreadable":
                probe = os.path.join(sub, "probe")
                open(probe, "w").close()
                os.chmod(probe, 0)
                try:
                    open(probe).close()
                    continue  # the superuser reads it anyway: nothing to test here
                except PermissionError:
                    pass
            rows, r = changed_while_running(rgs, sub, change, keys, env)
            if rows != want or r.status != status:
                problems.append("%s %s: status %d, rows %r" % (name, env, r.status, rows))
    return problems


def case_label_search_100mb(rgs, tmp):
    """Label searches over a 100 MB script: found past the end of it, and not found twice."""
    path = os.path.join(tmp, "big.rgs")
    filler = (b"REM " + b"f" * 95 + CRLF) * 10_000
    with open(path, "wb") as f:
        f.write(script(b"INC 1 1", b"IF 1 3 done", b"GOTO nowhere", b"LBLdone", b"GOTO end"))
        for _ in range(100):
            f.write(filler)
        f.write(script(b"LBLend", b"DISPNUM 1", b"STOP"))
    r = run(rgs, ["big.rgs"], tmp, timeout=60)
    rows = [x for x in r.rows() if x]
    want = ["Label not found:nowhere; restarting program."] * 2 + [" 3"]
    problems = []
    if rows != want or r.status != 0:
        problems.append("status %d, rows %r" % (r.status, rows))
    if RESOURCES and r.maxrss_kb > 32 * 1024:
        problems.append("peak resident size %d kB for a script read as a stream" % r.maxrss_kb)
    if RESOURCES and r.seconds > 20:
        problems.append("took %.1f s" % r.seconds)
    return problems


def case_keys_typed_ahead(rgs, tmp):
    """10,000 keys typed ahead into GETSTR (255 kept) and 10,000 more counted by GETKEY."""
    with open(os.path.join(tmp, "k.rgs"), "wb") as f:
        f.write(script(b"GETSTR a", b"SET 2 0", b"LBLk", b"GETKEY 1", b"INC 2 1", b"IF 1 13 done",
                       b"GOTO k", b"LBLdone", b"DISPNUM 2", b"DISPSTR a", b"STOP"))
    keys = b"x" * 10_000 + b"\r" + b"y" * 9_999 + b"\r"
    r = run(rgs, ["k.rgs"], tmp, keys)
    rows = [x for x in r.rows() if x]
    want_tail = [" 10000"] + ["x" * 80] * 3 + ["x" * 15]
    problems = []
    if rows[-5:] != want_tail or r.status != 0:
        problems.append("status %d, last rows %r" % (r.status, rows[-6:]))
    if not rows or rows[0] != "? " + "x" * 78:
        problems.append("echo of the typed line: %r" % rows[:1])
    return problems


def case_invalid_utf8_in_terminal(rgs, tmp):
    """Keys from a terminal: invalid and unmappable UTF-8 is dropped, valid characters map."""
    with open(os.path.join(tmp, "u.rgs"), "wb") as f:
        f.write(script(*([b"GETKEY 1", b"DISPNUM 1"] * 4), b"STOP"))
    master, slave = pty.openpty()
    t0 = time.monotonic()
    e = dict(os.environ, LANG="C.UTF-8")  # a terminal's bytes are read in the locale's set
    e.pop("SHELL", None)
    e.pop("LC_ALL", None)
    e.pop("LC_CTYPE", None)
    p = subprocess.Popen([rgs, "u.rgs"], cwd=tmp, stdin=slave, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=e)
    os.close(slave)
    # Wait until the interpreter has put the terminal in raw mode, so no byte is flushed.
    for _ in range(400):
        if not termios.tcgetattr(master)[3] & termios.ICANON:
            break
        time.sleep(0.005)
    keys = (b"\xff\xfe"          # bytes that begin no UTF-8 character
            b"\xc3x"             # a lead byte cut short by an ASCII letter: the x counts
            b"\xe2\x94\x80"      # U+2500, code page 437 code 196
            b"\xc3\xa9"          # U+00E9, code 130
            b"\xed\xa0\x80"      # an encoded surrogate: no character
            b"\xe4\xb8\xad"      # U+4E2D, not in code page 437
            b"q")
    os.write(master, keys)
    r = finish(p, t0, timeout=20)
    # Drain and close the terminal side.
    while select.select([master], [], [], 0)[0]:
        try:
            if not os.read(master, 4096):
                break
        except OSError:
            break
    os.close(master)
    rows = [x for x in r.rows() if x]
    if rows != [" 120", " 196", " 130", " 113"] or r.status != 0:
        return ["status %d, rows %r, stderr %r" % (r.status, rows, r.err)]
    return []


CASES = {name[5:]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rgs", required=True)
    ap.add_argument("cases", nargs="*")
    args = ap.parse_args()
    rgs = os.path.abspath(args.rgs)
    failed = 0
    for name in args.cases or CASES:
        with tempfile.TemporaryDirectory() as tmp:
            t0 = time.monotonic()
            problems = CASES[name](rgs, tmp)
            print("%s %s (%.1f s)" % ("FAIL" if problems else "ok  ", name, time.monotonic() - t0))
            for p in problems:
                print("    " + p)
            failed += bool(problems)
    print("hostile: %d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
