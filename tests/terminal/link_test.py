#!/usr/bin/env python3
"""rgs over a slow link: an interactive bash in tmux behind a pty relay (relay.py) that
delays the terminal's answers and keys, or limits what reaches the terminal each second.

Usage: link_test.py RGS TMUX
"""
import os
import re
import sys
import time
import unittest

from termlib import ShellCase, script, transcript

RGS = TMUX = None


class LinkTest(ShellCase):
    def link_pane(self, delay=0, rate=0):
        return self.pane(80, 25, link=(delay, rate))

    def wait_status(self, p, timeout=60):
        def found(q):
            return [l for l in q.history() if l.startswith("status=")]
        self.assertTrue(p.wait_for(found, timeout), p.history()[-30:])
        return int(found(p)[-1][7:].split()[0])

    def assert_quiet_prompt(self, p, delay):
        """Nothing the terminal answered late reaches the shell: its prompt stays empty."""
        time.sleep(delay + 0.5)
        self.assertEqual(p.history()[-1], "$", p.history()[-5:])

    def test_answer_in_time_places_the_console(self):
        s = script(self.cwd, "hello.rgs", ["DISPLAY hello", "DISPLAY world", "STOP"])
        for delay in (0.15, 0.5):
            with self.subTest(delay=delay):
                p = self.link_pane(delay)
                p.type("seq 30; rgs %s; echo status=$?" % s)
                self.assertEqual(self.wait_status(p), 0)
                h = p.history()
                first = h.index("1")
                # The console right after the earlier output, the shell right after it.
                self.assertEqual(h[first:], [str(n) for n in range(1, 31)] + ["hello", "world", "status=0", "$"])
                self.assert_quiet_prompt(p, delay)
                p.close()

    def test_no_answer_in_time_keeps_earlier_output(self):
        # The answers come after a second: the cursor is taken to be on the last row after a
        # line feed, so nothing earlier is drawn over; the answers arrive during the DELAY
        # and are dropped.
        s = script(self.cwd, "wait.rgs", ["DISPLAY hello", "DELAY 2.5", "DISPLAY world", "STOP"])
        p = self.link_pane(2.0)
        p.type("seq 30; rgs %s; echo status=$?" % s)
        self.assertEqual(self.wait_status(p), 0)
        h = p.history()
        first = h.index("1")
        self.assertEqual(h[first:first + 30], [str(n) for n in range(1, 31)])
        self.assertEqual([l for l in h[first + 30:] if l], ["hello", "world", "status=0", "$"])
        self.assert_quiet_prompt(p, 2.0)

    def test_slow_terminal_does_not_stretch_delay(self):
        # Each line followed by a DELAY: a frame before every wait. Through a link that takes
        # 3,000 bytes a second the run keeps its time, and the final screen is still exact.
        lines = sum([["DISPLAY line %d" % i, "DELAY 0.001"] for i in range(1, 2001)], []) + ["STOP"]
        s = script(self.cwd, "delays.rgs", lines)
        want = transcript(RGS, [s], b"", self.cwd)[-25:]
        secs = {}
        for name, rate in (("full speed", 0), ("slow", 3000)):
            p = self.link_pane(rate=rate)
            p.type("clear; s=$(date +%%s%%N); rgs %s; e=$(date +%%s%%N); echo status=$? ms=$(( (e - s) / 1000000 ))" % s)
            self.assertEqual(self.wait_status(p, 120), 0)
            line = [l for l in p.history() if l.startswith("status=")][-1]
            secs[name] = int(re.search(r"ms=(\d+)", line).group(1)) / 1000
            lines = p.lines()
            k = [i for i, l in enumerate(lines) if l.startswith("status=")][0]
            self.assertEqual(lines[:k], want[:k], name)
            self.assertEqual(want[k:], [""] * (25 - k), name)
            p.close()
        self.assertLess(secs["slow"], 1.5 * secs["full speed"], secs)


if __name__ == "__main__":
    TMUX = ShellCase.tmux = sys.argv.pop(2)
    RGS = ShellCase.rgs = os.path.abspath(sys.argv.pop(1))
    unittest.main()
