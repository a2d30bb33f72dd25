#!/usr/bin/env python3
"""Script files the user may not read, found by their name as typed or by a letter-case
match: a file or a folder on the way that refuses access is error 75, in both ways of
finding it, a file used as a folder is 76 either way, and what does not exist is still
53 or 76. Run as root, rgs runs as nobody.

Usage: access_test.py RGS [ARG...]   (the command that runs rgs, e.g. node rgs-node.js)
"""
import os
import shutil
import subprocess
import sys
import tempfile


def report(name, code, text):
    return f"rgs: cannot open {name}: {text} (error {code})\n".encode()


DENIED = "Path/File access error"
# (name given, exit status, standard error)
CASES = [
    ("shut.rgs", 1, report("shut.rgs", 75, DENIED)),
    ("SHUT.RGS", 1, report("SHUT.RGS", 75, DENIED)),
    ("closed/in.rgs", 1, report("closed/in.rgs", 75, DENIED)),
    ("closed/IN.RGS", 1, report("closed/IN.RGS", 75, DENIED)),
    ("CLOSED/IN.RGS", 1, report("CLOSED/IN.RGS", 75, DENIED)),
    ("CLOSED/in", 1, report("CLOSED/in.RGS", 75, DENIED)),
    ("OPEN/IN.RGS", 0, b""),
    ("OPEN/NONE.RGS", 1, report("OPEN/NONE.RGS", 53, "File not found")),
    ("NONE/IN.RGS", 1, report("NONE/IN.RGS", 76, "Path not found")),
    ("open/in.rgs/x.rgs", 1, report("open/in.rgs/x.rgs", 76, "Path not found")),
    ("OPEN/IN.RGS/x.rgs", 1, report("OPEN/IN.RGS/x.rgs", 76, "Path not found")),
]


def reachable(path):
    """Whether a user of no group of the file's may read it: every folder on its way is
    searchable by others and the file readable by them."""
    path = os.path.realpath(path)
    if not os.stat(path).st_mode & 0o004:
        return False
    folder = os.path.dirname(path)
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return False
        if folder == os.path.dirname(folder):
            return True
        folder = os.path.dirname(folder)


def main():
    command = [os.path.abspath(a) if os.path.exists(a) else a for a in sys.argv[1:]]
    prefix = []
    problems = []
    with tempfile.TemporaryDirectory() as tmp, tempfile.TemporaryDirectory() as programs:
        os.chmod(tmp, 0o755)
        if os.geteuid() == 0:
            if not shutil.which("setpriv"):
                print("setpriv is needed to run as another user")
                return 1
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            # A checkout in a folder only its owner may enter (as mktemp -d makes one): the
            # program's files that the other user cannot read run from a copy.
            os.chmod(programs, 0o755)
            for i, arg in enumerate(command):
                if os.path.isfile(arg) and not reachable(arg):
                    command[i] = shutil.copy(arg, os.path.join(programs, f"{i}-{os.path.basename(arg)}"))
        script = b"DISPLAY in\r\nSTOP\r\n"
        for path in ["shut.rgs", "closed/in.rgs", "open/in.rgs"]:
            os.makedirs(os.path.join(tmp, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(tmp, path), "wb") as f:
                f.write(script)
        os.chmod(os.path.join(tmp, "shut.rgs"), 0)
        os.chmod(os.path.join(tmp, "closed"), 0)
        try:
            for name, status, err in CASES:
                p = subprocess.run(prefix + command + [name], cwd=tmp, stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=20)
                if p.returncode != status or p.stderr != err:
                    problems.append(f"{name}: status {p.returncode} (want {status}), stderr "
                                    f"{p.stderr!r} (want {err!r})")
        finally:
            os.chmod(os.path.join(tmp, "closed"), 0o755)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
