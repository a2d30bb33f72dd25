#!/usr/bin/env python3
"""Scripts as files of the host: a FIFO keeps CR line ends and runs each line
as soon as its CR has come, and an executable script with a shebang line runs through PATH
from a real shell.

Usage: script_files_test.py RGS
"""
import os
import subprocess
import sys
import tempfile
import threading
import time


def screen(out):
    """The transcript's rows that hold text."""
    return [row for row in out.decode("utf-8").split("\n") if row]


def fifo(rgs, tmp):
    # LF line ends through a FIFO: one line, whose LFs are characters, then error 62.
    path = os.path.join(tmp, "piped")
    os.mkfifo(path)
    script = b"DISPLAY one\nDISPLAY two\nSTOP\n"

    def feed():
        with open(path, "wb") as f:
            f.write(script)

    writer = threading.Thread(target=feed)
    writer.start()
    p = subprocess.run([rgs, path], stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    writer.join()
    rows = screen(p.stdout)
    problems = []
    if rows[:1] != ["one◙DISPLAY two◙STOP◙"]:
        problems.append(f"FIFO: the LF-ended script is not read as one line: {rows[:3]}")
    if "Input past end of file" not in rows or p.returncode == 0:
        problems.append(f"FIFO: expected error 62, got status {p.returncode}: {rows}")
    return problems


def fifo_line_at_its_cr(rgs, tmp):
    # The writer sends a line up to its CR and waits for the line to have run before it
    # sends the rest: a reader that looked for the LF of that CR first would wait too.
    path = os.path.join(tmp, "slow")
    mark = os.path.join(tmp, "ran")
    os.mkfifo(path)
    ran_alone = []

    def feed():
        with open(path, "wb", buffering=0) as f:
            f.write(b"EXEC touch ran\r")
            deadline = time.monotonic() + 20
            while not os.path.exists(mark) and time.monotonic() < deadline:
                time.sleep(0.01)
            ran_alone.append(os.path.exists(mark))
            f.write(b"\nDISPLAY after\r\nSTOP\r\n")

    writer = threading.Thread(target=feed)
    writer.start()
    p = subprocess.run([os.path.abspath(rgs), path], stdin=subprocess.DEVNULL, capture_output=True, cwd=tmp,
                       env=dict(os.environ, SHELL="/bin/sh"), timeout=60)
    writer.join()
    rows = screen(p.stdout)
    if ran_alone != [True] or p.returncode != 0 or rows != ["after"]:
        return [f"FIFO: the line did not run before the byte after its CR: ran {ran_alone}, "
                f"status {p.returncode}, screen {rows}, stderr {p.stderr!r}"]
    return []


def shebang(rgs, tmp):
    # `hello`, without a dot, found through PATH and run by env as `rgs /path/hello`.
    bin_dir = os.path.join(tmp, "bin")
    os.mkdir(bin_dir)
    os.symlink(os.path.abspath(rgs), os.path.join(bin_dir, "rgs"))
    script = os.path.join(bin_dir, "hello")
    with open(script, "wb") as f:
        f.write("#!/usr/bin/env rgs\nSETSTR a Zoë\nSNSDISP a 0 a\nSTOP\n".encode("utf-8"))
    os.chmod(script, 0o755)
    elsewhere = os.path.join(tmp, "elsewhere")
    os.mkdir(elsewhere)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    p = subprocess.run(["sh", "-c", "hello < /dev/null"], cwd=elsewhere, env=env, capture_output=True,
                       timeout=30)
    rows = screen(p.stdout)
    if p.returncode != 0 or rows != ["Zoë  0 Zoë"]:
        return [f"shebang: status {p.returncode}, screen {rows}, stderr {p.stderr!r}"]
    return []


def main():
    rgs = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        problems = fifo(rgs, tmp) + fifo_line_at_its_cr(rgs, tmp) + shebang(rgs, tmp)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
