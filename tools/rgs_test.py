#!/usr/bin/env python3
"""rgs-test: runs RGS scripts headless against their recorded keys and transcripts.

A case is a script NAME.rgs in a folder, with optional files beside it:
  NAME.keys    the bytes typed, as text with escapes (\\r \\n \\e \\t \\0 \\xNN \\\\);
               line breaks in the file itself are ignored; rgs reads them from a
               regular file, so every key is seen at the same statement every run
  NAME.out     the expected standard output (the transcript), byte for byte
  NAME.err     the expected standard error (default: empty)
  NAME.status  the expected exit status (default: 0; 128 + N for an end by signal N)
  NAME.args    the arguments, one per line, {script} standing for NAME.rgs
               (default: just {script})
  NAME.env     extra environment variables, NAME=VALUE one per line (a NAME alone
               removes it); SHELL is unset unless this file sets it
  NAME.time    the allowed wall-clock time of the run in seconds: "MIN MAX"
Each case runs in its own folder. The last line of the output is "N passed, M failed";
the exit status is 0 when every case passed, 1 when one failed, 2 for a usage error.
With --update the results are recorded instead: NAME.out, and NAME.err and NAME.status
where they are not the defaults.
"""
import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
import time


def decode_keys(text):
    out = bytearray()
    i = 0
    esc = {"r": 13, "n": 10, "e": 27, "t": 9, "\\": 92, "0": 0}
    while i < len(text):
        c = text[i]
        if c == "\n":
            i += 1
            continue
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
            if n in esc:
                out.append(esc[n])
                i += 2
                continue
        out.extend(c.encode("utf-8"))
        i += 1
    return bytes(out)


def read(path, default=None, binary=False):
    if not os.path.exists(path):
        return default
    with open(path, "rb" if binary else "r", encoding=None if binary else "utf-8") as f:
        return f.read()


def run_case(rgs, script, update, extra_env=None, runner=(), timeout=30):
    base = script[:-4]
    folder, name = os.path.split(script)
    keys = read(base + ".keys")
    stdin = decode_keys(keys) if keys is not None else b""
    args = read(base + ".args")
    argv = [a.replace("{script}", name) for a in args.splitlines() if a] if args is not None else [name]
    env = dict(os.environ)
    env.update(extra_env or {})
    env.pop("SHELL", None) if read(base + ".env") is None else None
    for line in (read(base + ".env") or "").splitlines():
        if "=" in line:
            k, v = line.split("=", 1)
            env[k] = v
        elif line.strip():
            env.pop(line.strip(), None)
    started = time.monotonic()
    with tempfile.TemporaryFile() as keys_file:
        keys_file.write(stdin)
        keys_file.seek(0)
        try:
            p = subprocess.run(list(runner) + [rgs] + argv, stdin=keys_file, capture_output=True, cwd=folder or ".",
                               env=env, timeout=timeout)
        except subprocess.TimeoutExpired:
            return [f"{script}: still running after {timeout} s"]
    elapsed = time.monotonic() - started
    # A run ended by signal N counts as 128 + N, as a calling shell sees it.
    if p.returncode < 0:
        p.returncode = 128 - p.returncode
    want_out = read(base + ".out", b"", binary=True)
    want_err = read(base + ".err", b"", binary=True)
    want_status = int((read(base + ".status") or "0").strip())
    if update:
        with open(base + ".out", "wb") as f:
            f.write(p.stdout)
        if p.stderr:
            with open(base + ".err", "wb") as f:
                f.write(p.stderr)
        elif os.path.exists(base + ".err"):
            os.remove(base + ".err")
        if p.returncode != 0:
            with open(base + ".status", "w") as f:
                f.write(f"{p.returncode}\n")
        elif os.path.exists(base + ".status"):
            os.remove(base + ".status")
        return []
    problems = []
    limits = read(base + ".time")
    if limits is not None:
        lo, hi = (float(x) for x in limits.split())
        if not lo <= elapsed <= hi:
            problems.append(f"{script}: ran {elapsed:.3f} s, expected {lo} to {hi} s")
    if p.returncode != want_status:
        problems.append(f"{script}: exit status {p.returncode}, expected {want_status}")
    for what, got, want in (("stdout", p.stdout, want_out), ("stderr", p.stderr, want_err)):
        if got != want:
            diff = difflib.unified_diff(want.decode("utf-8", "replace").splitlines(),
                                        got.decode("utf-8", "replace").splitlines(),
                                        "expected", "actual", lineterm="", n=2)
            problems.append(f"{script}: {what} differs\n" + "\n".join(diff))
    return problems


def default_rgs():
    """The rgs installed beside this program, or else the one on PATH."""
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), "rgs")
    return beside if os.access(beside, os.X_OK) and not os.path.isdir(beside) else "rgs"


def main():
    ap = argparse.ArgumentParser(
        prog="rgs-test", description="Run RGS scripts headless and compare each transcript, standard "
        "error and exit status with the ones recorded beside it (NAME.out, NAME.err, NAME.status).",
        epilog="See rgs-test(1).")
    ap.add_argument("paths", nargs="*", metavar="PATH", help="a NAME.rgs, or a folder searched for them "
                    "with its subfolders (default: the current folder)")
    ap.add_argument("--rgs", metavar="PROGRAM", help="the interpreter to run (default: the rgs beside "
                    "rgs-test, or else rgs on PATH)")
    ap.add_argument("--update", action="store_true", help="record what rgs does as the expected results")
    ap.add_argument("--timeout", type=float, default=30, metavar="SECONDS",
                    help="how long a case may run (default: 30)")
    ap.add_argument("--node", action="store_true", help="PROGRAM is the web edition's rgs-node.js, run by Node.js")
    ap.add_argument("--no-shell", action="store_true", help="leave out the cases whose NAME.env sets SHELL "
                    "(for an rgs without a shell, such as the web edition)")
    a = ap.parse_args()
    rgs = a.rgs or default_rgs()
    found = shutil.which(rgs) if os.sep not in rgs else (rgs if os.path.exists(rgs) else None)
    if not found:
        ap.exit(2, f"rgs-test: cannot find the interpreter {rgs} (see --rgs)\n")
    rgs = os.path.abspath(found)
    cases = []
    for p in a.paths or ["."]:
        if os.path.isdir(p):
            for root, _, files in os.walk(p):
                cases += [os.path.join(root, f) for f in files if f.endswith(".rgs")]
        elif p.endswith(".rgs") and os.path.isfile(p):
            cases.append(p)
        else:
            ap.exit(2, f"rgs-test: {p} is neither a folder nor a NAME.rgs\n")
    if not cases:
        ap.exit(2, f"rgs-test: no NAME.rgs in {', '.join(a.paths or ['.'])}\n")
    if a.no_shell:
        def sets_shell(case):
            env = read(case[:-4] + ".env") or ""
            return any(l.startswith("SHELL=") and l[6:].strip() for l in env.splitlines())
        left_out = [c for c in cases if sets_shell(c)]
        cases = [c for c in cases if c not in left_out]
        if left_out:
            print(f"{len(left_out)} left out: they run commands through a shell, which this rgs has not")
    runner = ("node",) if a.node else ()
    failed = 0
    for case in sorted(cases):
        problems = run_case(rgs, case, a.update, runner=runner, timeout=a.timeout)
        if problems:
            failed += 1
            print("\n".join(problems))
    print(f"{len(cases)} recorded" if a.update else f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
