#!/usr/bin/env python3
"""Each kind of --check finding on a script that then runs and shows it: the error the
finding foretells is raised at its line, the lines it calls unreachable never run, a hint
leaves the status at 0 and the run as it is.

    findings_test.py RGS
"""
import os
import re
import subprocess
import sys
import tempfile

# name, script lines, keys, the finding (line, words of its text), what the run shows:
#   error: (line, code) of the first error report on standard error
#   never: lines the trace never shows; reached: lines it must show
#   status: --check's exit status
CASES = [
    ("divide by a literal zero", ["SET 1 2", "DIV 1 0", "STOP"], b"G\r",
     (2, "DIV always fails: it divides by 0 (error 11)"), {"error": (2, 11), "status": 1}),
    ("a numeral beyond single precision", ["SET 1 " + "9" * 40, "STOP"], b"G\r",
     (1, "always fails"), {"error": (1, 6), "status": 1}),
    ("IF's register word beyond single precision", ["IF " + "9" * 40 + " 0 x", "LBLx", "STOP"], b"G\r",
     (1, "error 6"), {"error": (1, 6), "status": 1}),
    ("a logarithm to a base below 1", ["SET 1 8", "BASELOG 1 0", "STOP"], b"G\r",
     (2, "base of 0 or less (error 5)"), {"error": (2, 5), "status": 1}),
    ("a logarithm to the base 1", ["SET 1 8", "BASELOG 1 1", "STOP"], b"G\r",
     (2, "base 1 divides by 0"), {"error": (2, 11), "status": 1}),
    ("a column off the screen", ["CURPOS 81 1", "STOP"], b"G\r",
     (1, "column 81 is off the screen (error 5)"), {"error": (1, 5), "status": 1}),
    ("a row off the screen", ["CURPOS 1 26", "STOP"], b"G\r",
     (1, "row 26 is off the screen (error 5)"), {"error": (1, 5), "status": 1}),
    ("a coordinate beyond 16 bits", ["CURPOS 40000 1", "STOP"], b"G\r",
     (1, "16-bit range (error 6)"), {"error": (1, 6), "status": 1}),
    ("a missing operand word", ["SET 1", "STOP"], b"G\r",
     (1, "word 3 is missing (error 5)"), {"error": (1, 5), "status": 1}),
    ("lines after STOP and after a GOTO", ["SET 1 1", "IF 1 1 skip", "STOP", "DISPLAY never", "LBLskip",
                                            "DISPLAY landed", "GOTO end", "DISPLAY never again", "LBLend", "STOP"],
     b"", (4, "this line can never run: it comes after STOP in line 3"),
     {"never": [4, 8], "reached": [6, 7, 10], "status": 1}),
    ("lines after a GOTO", ["GOTO end", "DISPLAY one", "REM a remark", "DISPLAY two", "LBLend", "STOP"], b"",
     (2, "lines 2 to 4 can never run: they come after a GOTO in line 1"), {"never": [2, 4], "status": 1}),
    ("a NEXT that always jumps", ["SET 1 0", "FORa 1 1 2", "INC 1 1", "IF 1 3 out", "NEXT a 11", "DISPLAY never",
                                  "LBLout", "STOP"], b"",
     (6, "after a NEXT in line 5 whose register word names no register"), {"never": [6], "status": 1}),
    ("a run past the last line", ["IFSTR a x", "STOP", "LBLx"], b"G\r",
     (3, "past the last line, where every read raises error 62"), {"error": (3, 62), "status": 1}),
    ("a marker line no jump lands on", ["LBLsection", "DISPLAY hello", "STOP"], b"",
     (1, "hint: no jump lands on \"LBLsection\""), {"reached": [2, 3], "status": 0}),
]


def run_case(rgs, tmp, name, lines, keys, finding, shows):
    problems = []
    path = os.path.join(tmp, re.sub(r"\W+", "_", name) + ".rgs")
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    check = subprocess.run([rgs, "--check", path], capture_output=True, text=True, timeout=30)
    line, words = finding
    want = f"{path}:{line}: "
    if not any(l.startswith(want) and words in l for l in check.stdout.splitlines()):
        problems.append(f"{name}: no finding at line {line} with {words!r}:\n{check.stdout}")
    if check.returncode != shows["status"]:
        problems.append(f"{name}: --check status {check.returncode}, not {shows['status']}")
    trace = os.path.join(tmp, "trace.txt")
    # Keys answer the debugger after the error; a run that ends by STOP or by its keys
    # running out is done, and the trace holds every statement it ran.
    run = subprocess.run([rgs, "--trace", trace, path], input=keys * 3, capture_output=True, timeout=30)
    stderr = run.stderr.decode(errors="replace")
    with open(trace, encoding="utf-8", errors="replace") as f:
        ran = {int(m.group(1)) for m in re.finditer(r"^(\d+): ", f.read(), re.M)}
    if "error" in shows:
        eline, code = shows["error"]
        m = re.search(r"^rgs: .*?:(\d+): error (\d+):", stderr, re.M)
        if not m or (int(m.group(1)), int(m.group(2))) != (eline, code):
            problems.append(f"{name}: the run shows {stderr.strip()!r}, not error {code} at line {eline}")
    else:
        if run.returncode != 0:
            problems.append(f"{name}: the run ended with status {run.returncode}: {stderr}")
    for never in shows.get("never", []):
        if never in ran:
            problems.append(f"{name}: line {never} ran, trace lines {sorted(ran)}")
    for reached in shows.get("reached", []):
        if reached not in ran:
            problems.append(f"{name}: line {reached} did not run, trace lines {sorted(ran)}")
    return problems


def main():
    rgs = os.path.abspath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            problems += run_case(rgs, tmp, *case)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(CASES)} kinds of finding, each shown by its run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
