#!/usr/bin/env python3
"""Keys from a file shared with what runs next: rgs takes only the keys its run asked for,
so a second program reading the same input (the next rgs of a shell script) reads on from
the byte after the last key. A CR LF pair is one Enter and goes whole.

Usage: keys_left_test.py RGS
"""
import os
import subprocess
import sys
import tempfile

ASK = b"GETKEY a\r\nGETSTR b\r\nDISPLAY done\r\nSTOP\r\n"
LONG_LINE = b"x" + b"y" * 4094  # the CR ends the first 4096 bytes, its LF is the next one

# (name, script, keys, exit status (-2: ended by SIGINT), bytes left for the next reader)
CASES = [
    ("a key and a line, CR", ASK, b"khello\rNEXT\n", 0, b"NEXT\n"),
    ("a key and a line, CR LF", ASK, b"khello\r\nNEXT\r\n", 0, b"NEXT\r\n"),
    ("the LF of a CR ending a long read", ASK, LONG_LINE + b"\r\nNEXT\r\n", 0, b"NEXT\r\n"),
    ("a line that is all the keys", ASK, b"khello\r\n", 0, b""),
    ("a blank line after the line", ASK, b"khello\r\n\r\nNEXT", 0, b"\r\nNEXT"),
    ("keys no statement asked for", b"DISPLAY a\r\nDISPLAY b\r\nSTOP\r\n", b"NEXT\r\n", 0,
     b"NEXT\r\n"),
    ("Ctrl+C between statements", ASK, b"k\x03NEXT", -2, b"NEXT"),
    ("Ctrl+C inside a line", ASK, b"khe\x03NEXT", -2, b"NEXT"),
    ("an error report's debugger prompt", b"GETKEY a\r\nDELAY\r\nSTOP\r\n",
     b"kG\rNEXT", 0, b"NEXT"),
]


def run(rgs, tmp, script, keys):
    path = os.path.join(tmp, "t.rgs")
    with open(path, "wb") as f:
        f.write(script)
    keys_path = os.path.join(tmp, "keys")
    with open(keys_path, "wb") as f:
        f.write(keys)
    with open(keys_path, "rb") as keys_file:
        p = subprocess.run([rgs, path], stdin=keys_file, capture_output=True, timeout=30)
        left = os.read(keys_file.fileno(), len(keys) + 1)
    return p.returncode, left, p.stderr


def main():
    rgs = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, script, keys, status, want in CASES:
            got_status, left, err = run(rgs, tmp, script, keys)
            if got_status != status or left != want:
                problems.append(f"{name}: status {got_status} (want {status}), left {left!r} "
                                f"(want {want!r}), stderr {err!r}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
