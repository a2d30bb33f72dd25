#!/usr/bin/env python3
"""File names that are not UTF-8: a script, a folder on its way and an output file are named
by their bytes, as typed or through the letter-case lookup, which compares ASCII letters
only and still finds its file in a folder that holds such names. Each case runs RGS once in
a fresh folder and checks its status, its standard error byte for byte, what it shows and
the files it leaves.

Usage: names_test.py RGS   (RGS may be a launcher, such as one for rgs-node.js)
"""
import os
import subprocess
import sys
import tempfile

E = b"\xe9"  # Latin-1's e-acute: a byte that starts no UTF-8 sequence of its own

# The folder every case starts from: name -> script text (None: an empty file that
# is no script; a name ending in "/" is a folder).
FILES = {
    b"r" + E + b".rgs": b"DISPLAY accent\r\nSTOP\r\n",
    b"d/": None,
    b"d/lk.rgs": b"DISPLAY looked up\r\nSTOP\r\n",
    b"d/bad" + E + b"name": None,
    b"f" + E + b"/": None,
    b"f" + E + b"/in.rgs": b"DISPLAY in the folder\r\nSTOP\r\n",
    b"v" + E + b".rgs": b"DISPLAY victim\r\nSTOP\r\n",
}


def cannot_open(name, code, text):
    return b"rgs: cannot open " + name + f": {text} (error {code})\n".encode()


# name, arguments, folder to run in, status, standard error, a line the screen shows,
# files that must exist afterwards (with their first bytes).
CASES = [
    ("a script named by its bytes", [b"r" + E + b".rgs"], b"", 0, b"", b"accent", {}),
    ("the same bytes with other ASCII letter case", [b"R" + E + b".RGS"], b"", 0, b"", b"accent", {}),
    ("no default extension needed for an exact name without a dot", [b"r" + E], b"", 0, b"", b"accent", {}),
    ("a byte that is not an ASCII letter is compared as it is", [b"r\xc9.rgs"], b"", 1,
     cannot_open(b"r\xc9.rgs", 53, "File not found"), b"File not found", {}),
    ("the lookup in a folder holding a name that is not UTF-8", [b"LK.RGS"], b"d", 0, b"", b"looked up", {}),
    ("a folder of such a name on the way, its letters in capitals", [b"F" + E + b"/IN.RGS"], b"", 0, b"",
     b"in the folder", {}),
    ("a missing folder of such a name", [b"g" + E + b"/in.rgs"], b"", 1,
     cannot_open(b"g" + E + b"/in.rgs", 76, "Path not found"), b"Path not found", {}),
    ("the trace written under such a name", [b"--trace", b"t" + E + b".txt", b"r" + E + b".rgs"], b"", 0, b"",
     b"accent", {b"t" + E + b".txt": b"1: DISPLAY accent\n2: STOP\n"}),
    ("an output file that is a script of such a name", [b"--wav", b"v" + E + b".rgs", b"r" + E + b".rgs"], b"", 2,
     b"rgs: --wav v" + E + b".rgs would overwrite a script\n", None, {}),
    ("the trace naming the script found without letter case", [b"--trace", b"r" + E + b".rgs", b"R" + E + b".RGS"],
     b"", 2, b"rgs: --trace r" + E + b".rgs would overwrite a script\n", None, {}),
]


def populate(folder):
    for name, text in FILES.items():
        path = os.path.join(folder, name)
        if name.endswith(b"/"):
            os.makedirs(path, exist_ok=True)
        else:
            with open(path, "wb") as f:
                f.write(text or b"")


def main():
    rgs = os.fsencode(os.path.abspath(sys.argv[1]))
    problems = []
    for what, args, where, status, err, shown, files in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.fsencode(tmp)
            populate(folder)
            p = subprocess.run([rgs] + args, cwd=os.path.join(folder, where), stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=60)
            if p.returncode != status:
                problems.append(f"{what}: status {p.returncode}, expected {status}; stderr {p.stderr!r}")
            if p.stderr != err:
                problems.append(f"{what}: stderr {p.stderr!r}, expected {err!r}")
            if shown is not None and shown not in p.stdout.splitlines():
                problems.append(f"{what}: the screen {p.stdout[:300]!r} lacks {shown!r}")
            for name, start in files.items():
                path = os.path.join(folder, name)
                if not os.path.exists(path):
                    problems.append(f"{what}: no file {name!r} was written")
                elif start:
                    with open(path, "rb") as f:
                        if not f.read().startswith(start):
                            problems.append(f"{what}: {name!r} does not start with {start!r}")
    for problem in problems:
        print(problem)
    print(f"names: {len(CASES)} cases, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
