#!/usr/bin/env python3
"""Keys from a terminal, the screen to a file: rgs-node.js as the native rgs, in tmux.

The terminal is in raw mode while the script runs, so a key counts as it is typed (no
Enter needed, nothing echoed by the terminal), Ctrl+S opens the debugger and Ctrl+C ends
the run with status 130, its final screen written and the shell's command line stopped
too; Ctrl+Z stops the job with the terminal's mode restored, and after fg the keys count
again; the terminal's mode is the same after the run. Each case's file must equal the
native headless run of the same bytes given as a file.
Usage: node_tty_test.py RGS RGS-NODE.JS NODE TMUX
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "terminal"))
import termlib  # noqa: E402

# 30 lines first: the 7 that scroll out are in the file once the first key is awaited, and
# the keys are typed then.
SCRIPT = b"".join(b"DISPLAY line %d\r\n" % i for i in range(1, 31)) + \
    b"GETKEY 1 Key\r\nDISPNUM 1\r\nGETKEY 1 Key\r\nDISPNUM 1\r\nSTOP\r\n"

# (what, tmux keys, the bytes from a file that give the same transcript, status, ended by
# Ctrl+C). A Ctrl+C while the key is awaited leaves the screen as the end of the input does.
CASES = [
    ("two keys", ["x", "é"], "xé".encode(), 0, False),
    ("Ctrl+S", ["C-s", "x", "G", "Enter", "y"], b"x\x13G\ry", 0, False),
    ("Ctrl+C", ["C-c"], b"", 130, True),
    ("Ctrl+Z", ["C-z"], b"xy", 148, False),
]


def main():
    rgs, node_js, node, tmux = (os.path.abspath(a) if i < 2 else a for i, a in enumerate(sys.argv[1:5]))
    problems = []
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "k.rgs"), "wb") as f:
            f.write(SCRIPT)
        for what, keys, data, status, stopped in CASES:
            with open(os.path.join(d, "keys"), "wb") as f:
                f.write(data)
            with open(os.path.join(d, "keys"), "rb") as k:
                want = subprocess.run([rgs, "k.rgs"], stdin=k, cwd=d, capture_output=True, timeout=60)
            for prog in (rgs, f"{node} {node_js}"):
                for f in ("out", "after"):
                    if os.path.exists(os.path.join(d, f)):
                        os.remove(os.path.join(d, f))
                pane = termlib.Pane(tmux, d, 80, 30, env={"LANG": "C.UTF-8"})
                try:
                    pane.type(f"stty -g > before; {prog} k.rgs > out; echo status=$?; stty -g > after")
                    out_path = os.path.join(d, "out")
                    pane.wait_for(lambda p: os.path.exists(out_path) and b"line 7\n" in open(out_path, "rb").read())
                    for key in keys:
                        pane.keys(key)
                    if stopped:
                        pane.wait_for(lambda p: [l for l in p.lines() if l][-1:] == ["$"])
                        pane.type("echo status=$?; stty -g > after")
                    pane.wait_for(lambda p: os.path.exists(os.path.join(d, "after")))
                    if status == 148 and not os.path.exists(os.path.join(d, "after")):
                        problems.append(f"{prog}, {what}: the job did not stop\n" + pane.text())
                        continue
                    if status == 148:
                        # Stopped: the shell went on with the command line; fg, then the keys.
                        pane.wait_for(lambda p: any(re.fullmatch(r"status=\d+", l) for l in p.lines()))
                        with open(os.path.join(d, "before")) as b, open(os.path.join(d, "after")) as a:
                            stopped_kept = b.read() == a.read()
                        pane.type("fg; echo status=$?; stty -g > after")
                        tty = pane.tmux("display", "-p", "-t", "t", "#{pane_tty}").stdout.strip()
                        pane.wait_for(lambda p: "-icanon" in subprocess.run(["stty", "-a", "-F", tty],
                                      capture_output=True, text=True).stdout)
                        pane.keys("x", "y")
                        pane.wait_for(lambda p: len([l for l in p.lines() if re.fullmatch(r"status=\d+", l)]) == 2)
                        if not stopped_kept:
                            problems.append(f"{prog}, {what}: the terminal's mode not restored while stopped")
                    pane.wait_for(lambda p: any(re.fullmatch(r"status=\d+", l) for l in p.lines()))
                    got = [int(l[7:]) for l in pane.lines() if re.fullmatch(r"status=\d+", l)]
                    if not os.path.exists(os.path.join(d, "after")):
                        problems.append(f"{prog}, {what}: the command line did not end\n" + pane.text())
                        continue
                    with open(os.path.join(d, "out"), "rb") as f:
                        out = f.read()
                    with open(os.path.join(d, "before")) as b, open(os.path.join(d, "after")) as a:
                        kept = b.read() == a.read()
                    name = prog.split()[-1]
                    if got != ([148, 0] if status == 148 else [status]) or out != want.stdout or not kept:
                        problems.append(f"{name}, {what}: status {got}, mode kept {kept}, out {out!r}\n"
                                        f"  expected {want.stdout!r}\n" + pane.text())
                finally:
                    pane.close()
    print("\n".join(problems) if problems else "passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
