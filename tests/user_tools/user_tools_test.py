#!/usr/bin/env python3
"""Checks of what a user meets around the interpreter: the trace, the install, the manual.

  user_tools_test.py trace RGS DIR      every DIR/NAME.rgs run with --trace; the trace file
                                       must equal DIR/NAME.trace (keys from NAME.keys); and
                                       the trace is complete while the run waits for a key
  user_tools_test.py install BUILD SRC  cmake --install into a temporary prefix
  user_tools_test.py man RGS SRC        groff lint of doc/rgs.1; every option of --help in it
  user_tools_test.py clean RGS DIR      every DIR/*.rgs passes --check with no finding
  user_tools_test.py rgs_test RGS SRC   rgs-test on passing, failing and recorded cases: its
                                       last line and exit status
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from run_golden import decode_keys  # noqa: E402


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def trace(rgs, folder):
    problems = []
    for script in sorted(glob.glob(os.path.join(folder, "*.rgs"))):
        base = script[:-4]
        keys = read(base + ".keys", b"").decode("utf-8")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "trace.txt")
            subprocess.run([rgs, "--trace", out, os.path.basename(script)], input=decode_keys(keys),
                           capture_output=True, cwd=folder, timeout=30)
            got = read(out, b"")
        want = read(base + ".trace", b"")
        if got != want:
            problems.append(f"{script}: trace differs\n--- expected\n{want.decode(errors='replace')}"
                            f"--- actual\n{got.decode(errors='replace')}")
    return problems


def trace_while_waiting(rgs):
    """While the run waits for a key, the trace already holds every statement before it."""
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "wait.rgs")
        with open(script, "wb") as f:
            f.write(b"FORa 1 1 50\r\nNEXT a 1\r\nGETKEY 2\r\nSTOP\r\n")
        out = os.path.join(tmp, "trace.txt")
        p = subprocess.Popen([rgs, "--trace", out, script], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        want = b"3: GETKEY 2\n"
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not read(out, b"").endswith(want):
            time.sleep(0.02)
        got = read(out, b"")
        p.communicate(b"k", timeout=10)
        if not got.endswith(want) or got.count(b"jump to FORa") != 49:
            return [f"trace while waiting for a key:\n{got[-300:].decode(errors='replace')}"]
    return []


def install(build, src):
    problems = []
    with tempfile.TemporaryDirectory() as prefix:
        p = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
        if p.returncode != 0:
            return [f"cmake --install failed:\n{p.stdout}{p.stderr}"]
        binary = os.path.join(prefix, "bin", "rgs")
        page = os.path.join(prefix, "share", "man", "man1", "rgs.1")
        if not os.access(binary, os.X_OK):
            problems.append(f"{binary} is missing or not executable")
        else:
            v = subprocess.run([binary, "--version"], capture_output=True, text=True)
            # The first line is exactly "rgs X.Y.Z"; the build information follows it.
            if v.returncode != 0 or not re.match(r"rgs \d+\.\d+\.\d+\n", v.stdout):
                problems.append(f"installed rgs --version gave {v.stdout!r} (status {v.returncode})")
        if read(page) != read(os.path.join(src, "doc", "rgs.1")):
            problems.append(f"{page} is missing or differs from doc/rgs.1")
        if shutil.which("man") and os.path.exists(page):
            m = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                               env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
            if "--check" not in m.stdout.replace("\u2010", "-"):
                problems.append("man -l on the installed page does not show --check")
    return problems


def man(rgs, src):
    problems = []
    page = os.path.join(src, "doc", "rgs.1")
    p = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
    if p.returncode != 0 or p.stdout or p.stderr:
        problems.append(f"groff -man -ww -z reports:\n{p.stdout}{p.stderr}")
    text = read(page, b"").decode("utf-8")
    helptext = subprocess.run([rgs, "--help"], capture_output=True, text=True).stdout
    for option in sorted(set(re.findall(r"--[a-z]+", helptext))):
        if option.replace("-", "\\-") not in text:
            problems.append(f"the manual does not describe {option}")
    return problems


def clean(rgs, folder):
    problems = []
    for script in sorted(glob.glob(os.path.join(folder, "*.rgs"))):
        p = subprocess.run([rgs, "--check", os.path.basename(script)], capture_output=True, text=True,
                           cwd=folder)
        if p.returncode != 0 or p.stdout or p.stderr:
            problems.append(f"{script}: --check status {p.returncode}\n{p.stdout}{p.stderr}")
    return problems


def rgs_test(rgs, src):
    """rgs-test's verdicts: what it prints last and its status, for cases that pass, fail,
    are recorded and then pass, and for a usage error."""
    problems = []
    runner = [sys.executable, os.path.join(src, "tools", "rgs_test.py"), "--rgs", rgs]
    with tempfile.TemporaryDirectory() as tmp:
        cases = {"good.rgs": b"DISPLAY good\r\nSTOP\r\n", "good.out": b"good\n" + b"\n" * 24,
                 "bad.rgs": b"DISPLAY bad\r\nSTOP\r\n", "bad.out": b"not what it shows\n",
                 "sub/err.rgs": b"GETNUM 1 N\r\nDIV 1 0\r\nSTOP\r\n", "sub/err.keys": b"0\\r",
                 "sub/err.args": b"--errors=exit\n{script}\n"}
        os.mkdir(os.path.join(tmp, "sub"))
        for name, data in cases.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)

        def run(*args):
            p = subprocess.run(runner + list(args), cwd=tmp, capture_output=True, text=True, timeout=120)
            last = p.stdout.rstrip("\n").split("\n")[-1]
            return p.returncode, last, p.stdout + p.stderr

        steps = [
            # The folder's cases, in subfolders too: the error case has nothing recorded yet.
            ((), 1, "1 passed, 2 failed"),
            (("good.rgs",), 0, "1 passed, 0 failed"),
            (("--update", "sub"), 0, "1 recorded"),
            (("sub",), 0, "1 passed, 0 failed"),
            (("bad.rgs", "sub/err.rgs"), 1, "1 passed, 1 failed"),
            (("nothing.rgs",), 2, None),
            (("--bogus",), 2, None),
        ]
        for args, status, last in steps:
            got_status, got_last, out = run(*args)
            if got_status != status or (last is not None and got_last != last):
                problems.append(f"rgs-test {' '.join(args)}: status {got_status}, last line {got_last!r}\n{out}")
        # What --update recorded: the status and standard error a run with --errors=exit gives.
        for name, want in (("sub/err.status", "4\n"), ("sub/err.err", "rgs: err.rgs:2: error 11: Division by zero\n")):
            got = read(os.path.join(tmp, name), b"").decode()
            if got != want:
                problems.append(f"rgs-test --update wrote {name} as {got!r}, not {want!r}")
    return problems


def main():
    mode, a, b = sys.argv[1:4]
    a, b = os.path.abspath(a), os.path.abspath(b)
    problems = {"trace": trace, "install": install, "man": man, "clean": clean, "rgs_test": rgs_test}[mode](a, b)
    if mode == "trace":
        problems += trace_while_waiting(a)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
