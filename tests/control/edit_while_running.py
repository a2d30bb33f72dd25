#!/usr/bin/env python3
"""A script changed on disk while it runs: the next jump reads the file as it is then.

The script stops at the debugger prompt (a DISPNUM without its operand raises error 5), the
driver changes the file while the prompt waits, then answers g so that the next line, a GOTO,
reopens it. Each case runs with the file held in memory and with RGS_LITERAL_REOPEN=1.
The driver lets the change settle for a moment before it answers, as a person editing the
file would; --settle 0 answers at once.
Usage: edit_while_running.py --rgs BIN [--settle SECONDS]
"""
import argparse
import fcntl
import os
import subprocess
import sys
import tempfile
import termios
import time

NAME = "T.RGS"

OLD = ["SET 1 7", "DISPNUM", "GOTO here", "DISPLAY wrong: no jump", "LBLhere", "DISPLAY old text", "STOP"]
# The first three lines stay as they are, so the read position before the jump lands on the GOTO
# whether the open file still shows the old bytes or the new ones.
NEW = OLD[:3] + ["DISPLAY wrong: no jump", "LBLold", "DISPLAY wrong: old place", "LBLhere",
                 "DISPLAY new text", "STOP"]


def report(code, text):
    values = f"{' %d ' % code:<14}{' 0 ':<14} 0"
    return ([text] if text else []) + ["Error!", values]


def prompt(answer=None):
    return f"FILE:{NAME}!DEBUG!MODE:>?" + (f" {answer}" if answer else "")


PREFIX = report(5, "Illegal function call") + [prompt("c"), "Last Command: DISPNUM", prompt("g")]


def write(path, lines):
    with open(path, "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in lines))


def edit_in_place(path):
    write(path, NEW)


def replace(path):
    write(path + ".new", NEW)
    os.replace(path + ".new", path)


def delete(path):
    os.remove(path)


def empty(path):
    write(path, [])


def unreadable(path):
    os.chmod(path, 0)


# (name, change, expected transcript after the prefix, exit status); after an error the
# driver answers g once more, and the read after it fails again until the keys run out.
CASES = [
    ("edited in place", edit_in_place, ["new text"], 0),
    ("replaced by another file", replace, ["new text"], 0),
    ("deleted", delete, report(53, "File not found") + [prompt("g")] +
     report(52, "Bad file name or number") + [prompt()], 3),
    ("emptied", empty, report(62, "Input past end of file") + [prompt("g")] +
     report(62, "Input past end of file") + [prompt()], 3),
    ("made unreadable", unreadable, report(75, "Path/File access error") + [prompt("g")] +
     report(52, "Bad file name or number") + [prompt()], 3),
]


def wait_drained(pipe, proc):
    """Waits until the interpreter has taken every byte written to its input so far."""
    deadline = time.monotonic() + 10
    buf = bytearray(4)
    while time.monotonic() < deadline:
        fcntl.ioctl(pipe.fileno(), termios.FIONREAD, buf)
        if int.from_bytes(buf, sys.byteorder) == 0:
            return True
        if proc.poll() is not None:
            return False
        time.sleep(0.005)
    return False


def run_case(rgs, change, env, settle):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, NAME)
        write(path, OLD)
        proc = subprocess.Popen([rgs, NAME], cwd=folder, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The first answer does not continue, so the prompt still waits once it is taken.
            proc.stdin.write(b"c\r")
            proc.stdin.flush()
            if not wait_drained(proc.stdin, proc):
                proc.kill()
                return None, "the interpreter did not take its input", b""
            change(path)
            time.sleep(settle)
            out, err = proc.communicate(b"g\rg\r", timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            return None, "timed out", b""
        finally:
            if os.path.exists(path):
                os.chmod(path, 0o644)
        return proc.returncode, out.decode(), err


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rgs", required=True)
    ap.add_argument("--settle", type=float, default=0.05)
    args = ap.parse_args()
    rgs = os.path.abspath(args.rgs)
    failures = 0
    for literal in (False, True):
        env = dict(os.environ)
        env.pop("RGS_LITERAL_REOPEN", None)
        if literal:
            env["RGS_LITERAL_REOPEN"] = "1"
        mode = "real reopen" if literal else "held in memory"
        for name, change, tail, status in CASES:
            if change is unreadable and os.geteuid() == 0:
                continue  # the superuser reads every file
            got_status, out, err = run_case(rgs, change, env, args.settle)
            lines = out.split("\n") if got_status is not None else []
            while lines and lines[-1] == "":
                lines.pop()
            want = PREFIX + tail
            # The transcript keeps the empty rows of the screen; only the written ones count.
            got = [line for line in lines if line]
            want_err = b"rgs: input ended\n" if status == 3 else b""
            if got_status is None or got != want or got_status != status or err != want_err:
                failures += 1
                print(f"FAIL {name} ({mode}): status {got_status}, want {status}; stderr {err!r}")
                print("  got:  " + "\n        ".join(got if got_status is not None else [out]))
                print("  want: " + "\n        ".join(want))
    print("edit_while_running: " + ("all passed" if not failures else f"{failures} failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
