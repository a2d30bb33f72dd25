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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from termlib import PtyRun  # noqa: E402


def note(name):
    """What rgs says once about a FIFO or device whose first line ends in a line feed."""
    return (f"rgs: {name} is not a regular file: it is read with CR line ends, so its line feeds "
            "stay inside the lines; save it as a file to run it with LF line ends\n")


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
    want_err = note(path) + f"rgs: {path}:1: error 62: Input past end of file\nrgs: input ended at the debugger prompt\n"
    if p.stderr.decode() != want_err:
        problems.append(f"FIFO: standard error {p.stderr!r}")
    return problems


def feed_fifo(path, script):
    """A FIFO at `path` that a thread fills with `script` once rgs opens it."""
    os.mkfifo(path)

    def feed():
        with open(path, "wb") as f:
            f.write(script)

    writer = threading.Thread(target=feed, daemon=True)
    writer.start()
    return writer


def fifo_note(rgs, tmp):
    """The note on how a FIFO is read: for a name typed at the prompt too, after the prompt,
    and in a terminal before the window is drawn; never for CR line ends, nor for a line
    feed after the first line end."""
    problems = []
    rgs = os.path.abspath(rgs)
    feed_fifo(os.path.join(tmp, "typed.rgs"), b"DISPLAY typed\nSTOP\n")
    p = subprocess.run([rgs], input=b"typed.rgs\r", capture_output=True, cwd=tmp, timeout=60)
    if p.stderr.decode().split("rgs: typed.rgs:1")[0] != note("typed.rgs") or screen(p.stdout)[:1] != ["FILENAME?typed.rgs"]:
        problems.append(f"FIFO typed at the prompt: stderr {p.stderr!r}, screen {screen(p.stdout)[:2]}")
    feed_fifo(os.path.join(tmp, "later.rgs"), b"DISPLAY first\r\nDISPLAY x\nSTOP\r\nSTOP\r\n")
    p = subprocess.run([rgs, "later.rgs"], stdin=subprocess.DEVNULL, capture_output=True, cwd=tmp, timeout=60)
    if p.stderr or p.returncode != 0 or screen(p.stdout) != ["first", "x\u25d9STOP"]:
        problems.append(f"FIFO with an LF after its first line: status {p.returncode}, stderr {p.stderr!r}, "
                        f"screen {screen(p.stdout)}")
    # Read block by block, a traced statement keeps its first word as written too.
    feed_fifo(os.path.join(tmp, "traced.rgs"), b"lblA\r\n  display  b\r\nStop\r\n")
    p = subprocess.run([rgs, "--trace", "t.txt", "traced.rgs"], stdin=subprocess.DEVNULL, capture_output=True,
                       cwd=tmp, timeout=60)
    with open(os.path.join(tmp, "t.txt"), "rb") as f:
        trace = f.read()
    if trace != b"1: lblA\n2: display b\n3: Stop\n" or p.returncode != 0:
        problems.append(f"FIFO traced: status {p.returncode}, trace {trace!r}")
    feed_fifo(os.path.join(tmp, "shown.rgs"), b"DISPLAY shown\nSTOP\n")
    run = PtyRun(rgs, ["shown.rgs"], tmp)
    try:
        run.wait_for(lambda r: "MODE:>?" in r.text())
        run.send(b"\x03")
        run.finish()
        first = bytes(run.raw).replace(b"\r\n", b"\n")[:len(note("shown.rgs"))]
        if first != note("shown.rgs").encode():
            problems.append(f"FIFO in a terminal: the output begins {bytes(run.raw)[:200]!r}")
    finally:
        run.close()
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
    if ran_alone != [True] or p.returncode != 0 or rows != ["after"] or p.stderr:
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
        problems = fifo(rgs, tmp) + fifo_line_at_its_cr(rgs, tmp) + fifo_note(rgs, tmp) + shebang(rgs, tmp)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
