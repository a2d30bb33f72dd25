#!/usr/bin/env python3
"""Every example in the README and the manual pages runs, and shows what the document says.

Two kinds of examples, marked as follows:

  Shell sessions: a fenced block of the README whose info string is `console`, or a
  man page's .EX/.EE block whose first line begins with "$ ". Each line "$ COMMAND" runs
  in sh with rgs and rgs-test first on PATH and SHELL unset: a README's in a scratch
  directory holding a copy of examples/, a man page's in a copy of the examples folder
  itself, as the pages tell a user to make one of the installed folder. The lines up to
  the next "$ " line or the end of the block are its output (standard output and standard
  error together), compared exactly.

  Scripts: any other .EX/.EE block of a section 7 page. Its lines, with "STOP" added, are
  run as a script (SHELL=/bin/sh for EXEC); the text after a "\\(->" on a line (one blank after the arrow is a
  separator, the rest is the row as shown) is a row the script shows, and the rows of
  text on the final screen must be exactly these, in order. A roff comment right before
  the block, `.\\" keys: TEXT`, gives the keys typed (escapes as in the golden tests'
  .keys files); a block without it gets none, so any key it waits for ends the run.

Each page must also pass `groff -man -ww -z`.

Usage: doc_examples_test.py RGS SRC
The functions below also run the pages as a package installs them (tests/packaging).
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from run_golden import decode_keys  # noqa: E402

ROFF_ESCAPES = [("\\~", "\u00a0"), ("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\(rs", "\\"), ("\\e", "\\"),
                ("\\&", ""), ("\\(->", "\u2192"), ("\\ ", " "), ("\\('e", "\u00e9")]


def unroff(line):
    line = re.sub(r"\\f[BIRP]|\\f\(CW|\\f\[[A-Z]*\]", "", line)
    line = re.sub(r"\\\[u([0-9A-F]{4})\]", lambda m: chr(int(m.group(1), 16)), line)
    for esc, plain in ROFF_ESCAPES:
        line = line.replace(esc, plain)
    return line


def readme_blocks(path):
    """(name, first line, lines) of each console block of a Markdown file."""
    blocks, lines, start, inside, indent = [], [], 0, False, ""
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f.read().split("\n"), 1):
            if not inside and line.strip() == "```console":
                inside, lines, start = True, [], n + 1
                indent = line[:len(line) - len(line.lstrip())]  # a block inside a list item
            elif inside and line.strip() == "```":
                inside = False
                blocks.append(("shell", start, lines, None))
            elif inside:
                lines.append(line[len(indent):] if line.startswith(indent) else line)
    return blocks


def man_blocks(path, text=None):
    """(kind, first line, lines, keys) of each .EX/.EE block of a man page (its text, when
    given, instead of the file's)."""
    blocks, lines, start, inside, keys, last = [], [], 0, False, None, ""
    if text is None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    for n, line in enumerate(text.split("\n"), 1):
        if not inside and line.startswith(".EX"):
            m = re.match(r'\.\\" keys: (.*)$', last)
            inside, lines, start, keys = True, [], n + 1, m.group(1) if m else None
        elif inside and line.startswith(".EE"):
            inside = False
            kind = "shell" if lines and lines[0].startswith("$ ") else "script"
            blocks.append((kind, start, lines, keys))
        elif inside:
            lines.append(line)
        last = line
    return blocks


def run_shell(lines, where, env, scratch):
    problems = []
    commands = []
    for line in lines:
        if line.startswith("$ "):
            commands.append((line[2:], []))
        elif commands:
            commands[-1][1].append(line)
        else:
            problems.append(f"{where}: output before any command: {line!r}")
    for command, want in commands:
        p = subprocess.run(["sh", "-c", command], cwd=scratch, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=60)
        got = p.stdout.decode("utf-8", "replace").split("\n")
        if got and got[-1] == "":
            got.pop()
        if got != want:
            problems.append(f"{where}: `{command}` shows\n  " + "\n  ".join(got) +
                            "\nwhere the document says\n  " + "\n  ".join(want))
    return problems


def tool_bin(folder, rgs, rgs_test):
    """A folder to put first on PATH, with rgs and rgs-test in it."""
    os.makedirs(folder, exist_ok=True)
    os.symlink(rgs, os.path.join(folder, "rgs"))
    os.symlink(rgs_test, os.path.join(folder, "rgs-test"))
    env = dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    env.pop("SHELL", None)
    return env


def run_man_page(page, text, rgs, env, examples, tmp):
    """Every example of one man page: its shell sessions in a fresh copy of `examples`, its
    scripts (section 7) in a scratch folder. Returns (examples run, problems)."""
    problems, count = [], 0
    for kind, start, lines, keys in man_blocks(page, text):
        count += 1
        where = f"{os.path.basename(page)}:{start}"
        scratch = os.path.join(tmp, f"{os.path.basename(page)}-{count}")
        shutil.copytree(examples, scratch, symlinks=True)
        if kind == "shell":
            problems += run_shell([unroff(l) for l in lines], where, env, scratch)
        elif page.endswith((".7", ".7.gz")):
            problems += run_script(lines, keys, where, rgs, scratch)
    return count, problems


def run_script(lines, keys, where, rgs, scratch):
    script, want = [], []
    for line in lines:
        left, arrow, right = line.partition("\\(->")
        left = unroff(left).rstrip(" ")  # a no-break space at the end is a character
        if left:
            script.append(left)
        if arrow:
            want.append(unroff(right[1:] if right.startswith(" ") else right).rstrip())
    path = os.path.join(scratch, "example.rgs")
    with open(path, "wb") as f:
        f.write(("\n".join(script + ["STOP"]) + "\n").encode("utf-8"))
    stdin = decode_keys(unroff(keys)) if keys is not None else b""
    env = dict(os.environ, SHELL="/bin/sh")
    p = subprocess.run([rgs, "example.rgs"], input=stdin, cwd=scratch, env=env, capture_output=True,
                       timeout=60)
    rows = [r.rstrip() for r in p.stdout.decode("utf-8", "replace").split("\n") if r.strip()]
    if p.returncode != 0 or rows != want:
        return [f"{where}: the script\n  " + "\n  ".join(script) + f"\nends with status {p.returncode} "
                "and shows\n  " + "\n  ".join(rows) + "\nwhere the page says\n  " + "\n  ".join(want)]
    return []


def main():
    rgs, src = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    problems = []
    pages = sorted(glob.glob(os.path.join(src, "doc", "*.[1-8]")))
    for page in pages:
        p = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
        if p.returncode != 0 or p.stdout or p.stderr:
            problems.append(f"{page}: groff -man -ww -z reports:\n{p.stdout}{p.stderr}")
    count = 0
    with tempfile.TemporaryDirectory() as tmp:
        env = tool_bin(os.path.join(tmp, "bin"), rgs, os.path.join(src, "tools", "rgs_test.py"))
        for kind, start, lines, keys in readme_blocks(os.path.join(src, "README.md")):
            count += 1
            scratch = os.path.join(tmp, f"readme-{count}")
            shutil.copytree(os.path.join(src, "examples"), os.path.join(scratch, "examples"))
            problems += run_shell(lines, f"README.md:{start}", env, scratch)
        for page in pages:
            n, found = run_man_page(page, None, rgs, env, os.path.join(src, "examples"), tmp)
            count += n
            problems += found
    if count == 0:
        problems.append("no examples found")
    for p in problems:
        print(p, end="\n\n")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
