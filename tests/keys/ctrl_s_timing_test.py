#!/usr/bin/env python3
"""Ctrl+S from a pipe and from a terminal, arriving while the script is busy or waits.

A pipe is looked at while a script runs without asking for keys, and after every wait; in
a terminal a Ctrl+S ends a DELAY at once. Nothing here measures time: each case is built
so that only the rule under test can give the expected transcript, with wide margins.
Usage: ctrl_s_timing_test.py RGS
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from termlib import PtyRun  # noqa: E402

RGS = None


def script(folder, name, lines):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"".join(l.encode() + b"\r\n" for l in lines))
    return name


class PipeTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def piped(self, keys_cmd, name):
        """Runs `(KEYS_CMD) | rgs NAME` in a shell; the rows of its transcript and status."""
        p = subprocess.run(["sh", "-c", f'({keys_cmd}) | "$0" "$1"', RGS, name], cwd=self.cwd,
                           capture_output=True, timeout=60)
        return [l.rstrip() for l in p.stdout.decode().split("\n") if l.strip()], p.returncode

    def test_ctrl_s_reaches_a_busy_script(self):
        # The loop never asks for a key and never waits: only the ticker's beat lets the
        # statement boundary see the bytes. Ctrl+C after the G ends the endless run.
        name = script(self.cwd, "busy.rgs", ["DISPLAY running", "LBLtop", "INC 1 1", "GOTO top"])
        rows, status = self.piped(r"sleep 0.3; printf '\023c\rg\r\003'", name)
        self.assertEqual(status, 130, rows)
        self.assertEqual(rows[0], "running")
        self.assertEqual(rows[1], "FILE:busy.rgs!DEBUG!MODE:>? c")
        self.assertIn(rows[2], ("Last Command: INC 1 1", "Last Command: GOTO top"))
        self.assertEqual(rows[3], "FILE:busy.rgs!DEBUG!MODE:>? g")
        self.assertEqual(len(rows), 4, rows)

    def test_ctrl_s_during_a_delay_is_seen_after_it(self):
        # Headless, the DELAY runs to its end; the request is honoured before the next line.
        name = script(self.cwd, "short.rgs", ["DISPLAY before", "DELAY 4", "DISPLAY after", "STOP"])
        rows, status = self.piped(r"sleep 0.3; printf '\023c\rg\r'", name)
        self.assertEqual(status, 0, rows)
        self.assertEqual(rows, ["before", "FILE:short.rgs!DEBUG!MODE:>? c", "Last Command: DELAY 4",
                                "FILE:short.rgs!DEBUG!MODE:>? g", "after"])


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name
        self.run_ = None

    def tearDown(self):
        if self.run_:
            self.run_.close()
        self.dir.cleanup()

    def test_ctrl_s_cuts_a_delay_short(self):
        # A DELAY of ten minutes: the prompt can only come in time if the Ctrl+S ends it.
        name = script(self.cwd, "wait.rgs", ["DISPLAY before", "DELAY 600", "DISPLAY after", "STOP"])
        run = self.run_ = PtyRun(RGS, [name], self.cwd, rows=30)
        self.assertTrue(run.wait_for(lambda r: "before" in r.text()))
        run.send(b"\x13")
        prompt = "FILE:wait.rgs!DEBUG!MODE:>?"
        self.assertTrue(run.wait_for(lambda r: prompt in r.text(), timeout=60), run.text())
        self.assertNotIn("after", run.text())
        run.send(b"c\r")
        self.assertTrue(run.wait_for(lambda r: "Last Command: DELAY 600" in r.text()), run.text())
        run.send(b"g\r")
        self.assertTrue(run.wait_for(lambda r: "after" in r.text()), run.text())
        self.assertEqual(run.finish(), 0)

    def test_typed_ctrl_s_and_ctrl_z_bytes(self):
        # Each step's bytes are typed in one go, so they are read together; the next step
        # is typed once the screen shows that many debugger prompts.
        name = script(self.cwd, "two.rgs", ["GETSTR a One", "GETSTR b Two", "DISPSTR a", "DISPSTR b", "STOP"])
        prompt = "FILE:two.rgs!DEBUG!MODE:>?"
        cases = [
            # Two Ctrl+S in a row: the prompt opens again when G returns from the first.
            ("two requests", [(b"x\r\x13\x13", 1), (b"g\r", 2), (b"g\ry\r", 2)],
             ["One? x", prompt + " g", prompt + " g", "Two? y", "x", "y"]),
            # The LF after the Ctrl+S does not directly follow the CR: an Enter of its own,
            # an empty line at the debugger's prompt.
            ("an LF after CR and Ctrl+S", [(b"x\r\x13\n", 2), (b"g\ry\r", 2)],
             ["One? x", prompt, prompt + " g", "Two? y", "x", "y"]),
            # Ctrl+Z likewise: the LF is the Enter that ends the second line, empty.
            ("an LF after CR and Ctrl+Z", [(b"x\r\x1a\ny\r", 0)], ["One? x", "Two?", "x", "", ""]),
        ]
        for what, steps, want in cases:
            with self.subTest(what):
                run = self.run_ = PtyRun(RGS, [name], self.cwd, rows=30)
                self.assertTrue(run.wait_for(lambda r: r.lines()[0] == "One?"))
                for data, prompts in steps:
                    run.send(data)
                    self.assertTrue(run.wait_for(
                        lambda r: sum(1 for l in r.lines() if l.startswith(prompt)) == prompts
                        and (prompts == 0 or r.lines()[prompts] == prompt)), run.text())
                self.assertEqual(run.finish(), 0)
                self.assertEqual(run.lines()[:len(want)], want)
                run.close()
                self.run_ = None

if __name__ == "__main__":
    RGS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
