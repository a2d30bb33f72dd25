#!/usr/bin/env python3
"""rgs inside tmux: a private server, a detached 80 x 30 session, send-keys, capture-pane.

Usage: tmux_test.py RGS TMUX
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

import termlib
from termlib import headless_screen

RGS = TMUX = None


def script(folder, name, lines):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"".join(l.encode("latin-1") + b"\r\n" for l in lines))
    return name


class Pane(termlib.Pane):
    """The shell's pane, with the terminal mode recorded around each run."""

    def __init__(self, cwd):
        super().__init__(TMUX, cwd, 80, 30)

    def run(self, rgs_args):
        """Starts rgs from the shell, recording the terminal mode before and after."""
        # clear first: rgs then starts at row 1 of a blank screen, as a headless run does.
        cmd = "clear; stty -g > before; %s %s; echo status=$?; stty -g > after" % (RGS, " ".join(rgs_args))
        self.keys(cmd, literal=True)
        self.keys("Enter")

    def status(self):
        def found(p):
            return [int(l[7:]) for l in p.lines() if l.startswith("status=")]
        ok = self.wait_for(found)
        assert ok, self.text()
        return found(self)[0]

    def interrupted(self):
        """After Ctrl+C: the shell got SIGINT with rgs and dropped the rest of its command
        line, so the status and the mode are asked for once its prompt is back."""
        assert self.wait_for(lambda p: [l for l in p.lines() if l][-1:] == ["$"]), self.text()
        self.keys("echo status=$?; stty -g > after", literal=True)
        self.keys("Enter")
        return self.status()

    def mode_kept(self):
        self.wait_for(lambda p: os.path.exists(os.path.join(self.cwd, "after")))
        time.sleep(0.05)
        with open(os.path.join(self.cwd, "before")) as b, open(os.path.join(self.cwd, "after")) as a:
            return b.read() == a.read()


class TmuxTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name
        self.pane = Pane(self.cwd)

    def tearDown(self):
        self.pane.close()
        self.dir.cleanup()

    def assert_screen(self, want, interrupted=False):
        """The final screen, then the shell's next line right after its last text (the
        pane scrolled up when that text reached its last row). A shell that got SIGINT
        starts its prompt on a fresh line of its own."""
        lines = self.pane.lines()
        # The status line, or the prompt where it was asked for after Ctrl+C.
        k = [i for i, l in enumerate(lines) if l.startswith("status=") or l.startswith("$ echo status=")][0]
        last = max([i + 1 for i, l in enumerate(want) if l] + [0])
        shift = max(last - k, 0)
        self.assertEqual(lines[:k], want[shift:shift + k])
        self.assertEqual(k + shift, last + (1 if interrupted else 0), "the prompt is not right after the text")

    def test_screen_equals_headless_transcript(self):
        lines = ["CURPOS 1 25", "DISPLAY bottom row"] + ["DISPLAY line %d" % i for i in range(1, 30)] + \
                ["DISPLAY " + "w" * 85, "CURPOS 5 3", "DISPLAY \x01\x03\x10\xb0\xdb\xe1\xfb", "STOP"]
        s = script(self.cwd, "screen.rgs", lines)
        want, _ = headless_screen(RGS, [s], b"", self.cwd)
        self.pane.run([s])
        self.assertEqual(self.pane.status(), 0)
        self.assert_screen(want)
        self.assertTrue(self.pane.mode_kept())

    def test_keys_at_the_debugger_prompt(self):
        s = script(self.cwd, "loop.rgs", ["LBLa", "GOTO a"])
        p = self.pane
        p.run([s])
        time.sleep(0.3)
        p.keys("C-s")
        prompt = "FILE:loop.rgs!DEBUG!MODE:>? "
        self.assertTrue(p.wait_for(lambda q: q.lines()[0] == prompt.rstrip()))
        # Each step waits until the screen shows it, so a lone Escape stays alone.
        steps = [(["abc"], "abc"), (["Left"], "ab"), (["x", "BSpace"], "ab"), (["Escape"], ""),
                 (["q", "Home", "F1", "y"], "q  y"), (["End", "BSpace", "Up", "Right", "z"], "q  y  z")]
        for keys, shown in steps:
            for k in keys:
                p.keys(k, literal=len(k) == 1)
            self.assertTrue(p.wait_for(lambda q: q.lines()[0] == (prompt + shown).rstrip()), (keys, p.lines()[0]))
        p.keys("Enter")
        self.assertTrue(p.wait_for(lambda q: q.lines()[1] == prompt.rstrip()))
        p.keys("G", literal=True)
        p.keys("Enter")
        time.sleep(0.1)
        p.keys("C-c")
        self.assertEqual(p.interrupted(), 130)
        # The same keys headless: Home, End, F1, Up and Right are code 0 (a blank glyph).
        keys = b"\x13abc\x1b[Dx\x7f\x1bq\x1b[1~\x1bOPy\x1b[4~\x7f\x1b[A\x1b[Cz\rG\r\x03"
        want, status = headless_screen(RGS, [s], keys, self.cwd)
        self.assertEqual(status, -2)  # ended by SIGINT: a shell sees 130
        self.assert_screen(want, interrupted=True)
        self.assertTrue(p.mode_kept())

    def test_getstr_and_getkey(self):
        s = script(self.cwd, "input.rgs", ["GETSTR a Name", "DISPSTR a", "GETKEY b F1", "DISPSTR b",
                                           "GETKEY b Home", "DISPSTR b", "GETKEY b Up", "DISPSTR b",
                                           "GETKEY 1 x", "DISPNUM 1", "STOP"])
        p = self.pane
        p.run([s])
        self.assertTrue(p.wait_for(lambda q: q.lines()[0] == "Name?"))
        # GETSTR edited with Backspace and Escape; each step waits until it shows.
        for keys, shown in ((["Smith", "BSpace"], "Smit"), (["x"], "Smitx"), (["Escape"], ""),
                            (["Jones, Bob"], "Jones, Bob")):
            for k in keys:
                p.keys(k, literal=k not in ("BSpace", "Escape"))
            self.assertTrue(p.wait_for(lambda q: q.lines()[0] == ("Name? " + shown).rstrip()), p.lines()[0])
        p.keys("Enter")
        for key, row in (("F1", 2), ("Home", 4), ("Up", 6), ("x", 8)):
            self.assertTrue(p.wait_for(lambda q: q.lines()[row] != ""), p.text())
            p.keys(key, literal=key == "x")
        self.assertEqual(p.status(), 0)
        # GETKEY's key text: code 0 (a blank glyph) and the extended code: ; G H.
        keys = b"Smith\x7fx\x1bJones, Bob\r\x1bOP\x1b[1~\x1b[Ax"
        want, status = headless_screen(RGS, [s], keys, self.cwd)
        self.assertEqual(status, 0)
        self.assert_screen(want)
        self.assertEqual(want[1:10], ["Jones", "F1", " ;", "Home", " G", "Up", " H", "x", " 120"])
        self.assertTrue(p.mode_kept())

    def test_signals_end_the_run_with_the_terminal_restored(self):
        s = script(self.cwd, "loop.rgs", ["LBLa", "DISPLAY busy", "GOTO a"])
        for how, status in (("TERM", 143), ("HUP", 129), ("C-c", 130)):
            with self.subTest(how):
                for f in ("before", "after"):
                    if os.path.exists(os.path.join(self.cwd, f)):
                        os.remove(os.path.join(self.cwd, f))
                self.pane.run([s])
                # The screen of the previous run shows "busy" until the shell has cleared
                # it; the mode is recorded after the clear, just before rgs starts.
                before = os.path.join(self.cwd, "before")
                self.assertTrue(self.pane.wait_for(lambda q: os.path.exists(before)))
                self.assertTrue(self.pane.wait_for(lambda q: "busy" in q.text()))
                if how == "C-c":
                    self.pane.keys("C-c")
                else:
                    subprocess.run(["pkill", "-" + how, "-x", "-P", self.pane.tmux(
                        "display", "-p", "-t", "t", "#{pane_pid}").stdout.strip(), "rgs"])
                got = self.pane.interrupted() if how == "C-c" else self.pane.status()
                self.assertEqual(got, status)
                self.assertTrue(self.pane.mode_kept())


if __name__ == "__main__":
    TMUX = sys.argv.pop(2)
    RGS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
