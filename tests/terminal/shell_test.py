#!/usr/bin/env python3
"""rgs started from an interactive bash in tmux, at the sizes terminals really have.

Each case starts with earlier output on the screen and checks the pane, scrollback
included, after the run (and during it where the run waits for keys).

Usage: shell_test.py RGS TMUX
"""
import os
import signal
import subprocess
import sys
import unittest

from termlib import ShellCase, script, transcript

RGS = TMUX = None

FILL = "printf '%%0%dd\\n' 0 | tr 0 @"  # one line of @ as wide as the terminal


def headless(args, keys, cwd):
    return transcript(RGS, args, keys, cwd)


class ShellTest(ShellCase):
    def run_rgs(self, p, before, args):
        """Earlier output, then rgs; returns the status the shell saw."""
        p.type("%s%s; echo status=$?" % (before + "; " if before else "", "rgs " + args))

    def status(self, p):
        def found(q):
            return [l for l in q.history() if l.startswith("status=")]
        self.assertTrue(p.wait_for(found), p.history()[-30:])
        return int(found(p)[-1][7:].split("@")[0])

    def test_earlier_output_is_kept(self):
        s = script(self.cwd, "hello.rgs", ["DISPLAY hello", "DISPLAY world", "STOP"])
        for cols, rows in ((80, 24), (80, 25), (80, 40), (120, 30), (200, 60), (60, 20)):
            with self.subTest(size="%dx%d" % (cols, rows)):
                p = self.pane(cols, rows)
                self.run_rgs(p, "seq 100", s)
                self.assertEqual(self.status(p), 0)
                h = p.history()
                first = h.index("1")
                self.assertTrue(h[first - 1].startswith("$ seq 100; rgs"), h[:first])
                self.assertEqual(h[first:first + 100], [str(n) for n in range(1, 101)])
                after = h[first + 100:]
                if cols >= 80:
                    # The output right after the earlier lines, the prompt right after it.
                    self.assertEqual(after, ["hello", "world", "status=0", "$"])
                else:
                    # Too narrow for the window: the final screen is written out at the end,
                    # as a pipe gets it.
                    self.assertEqual(after, ["hello", "world", "status=0", "$"])
                p.close()

    # (name, size, earlier output, script, the first rows of the screen afterwards)
    SCREENS = [
        ("blanks_drawn_over_older_text", (80, 25), "clear; for i in $(seq 23); do %s; done" % (FILL % 80),
         ["CURPOS 1 1", "DISPLAY a b c d", "DISPNUM 1", "STOP"],
         ["a b c d" + "@" * 73, " 0 " + "@" * 77, "status=0" + "@" * 72, "$ " + "@" * 78] + ["@" * 80] * 19 + [""]),
        ("wider_terminal_row_drawn_to_its_end", (120, 30), "clear; for i in $(seq 29); do %s; done" % (FILL % 120),
         ["CURPOS 1 1", "DISPLAY a b c d", "STOP"],
         ["a b c d" + "@" * 73, "status=0" + "@" * 112, "$ " + "@" * 118] + ["@" * 120] * 20 + [""]),
        ("wider_terminal_clr_leaves_nothing", (120, 30), "for i in $(seq 40); do %s; done" % (FILL % 120),
         ["CLR", "DISPLAY hi", "STOP"],
         ["hi", "status=0", "$"] + [""] * 22),
        ("clr_in_the_widest_terminal", (200, 60), "for i in $(seq 70); do %s; done" % (FILL % 200),
         ["DISPLAY kept", "CLR", "CURPOS 1 3", "DISPLAY third", "STOP"],
         ["", "", "third", "status=0", "$"] + [""] * 20),
    ]

    def test_screens_after_earlier_output(self):
        for name, (cols, rows), before, lines, want in self.SCREENS:
            with self.subTest(name):
                p = self.pane(cols, rows)
                s = script(self.cwd, name + ".rgs", lines)
                self.run_rgs(p, before, s)
                self.assertEqual(self.status(p), 0)
                self.assertTrue(p.wait_for(lambda q: q.lines()[:len(want)] == want), "\n".join(p.lines()))
                p.close()

    # (script, size, the screen row where the shell's next line goes)
    PROMPTS = [
        (["DISPLAY hello", "STOP"], (80, 40), 2),
        (["DISPLAY hello", "CURPOS 10 5", "STOP"], (80, 40), 6),   # cursor inside a row: the next row
        (["CURPOS 1 10", "STOP"], (80, 40), 10),                    # nothing written: the cursor row
        (["DISPLAY a", "CURPOS 1 1", "STOP"], (80, 40), 2),         # text at the cursor: below it
        (["CURPOS 1 25", "DISPLAY x", "CURPOS 1 1", "STOP"], (80, 40), 26),
        (["CURPOS 1 25", "DISPLAY x", "CURPOS 1 1", "STOP"], (80, 25), 25),  # the terminal scrolls
        (["CURPOS 1 20", "DISPLAY x", "STOP"], (80, 24), 21),
        (["CURPOS 1 25", "DISPLAY x", "CURPOS 1 1", "STOP"], (80, 24), 24),  # row 25 on the last row
    ]

    def test_prompt_follows_the_text(self):
        for i, (lines, (cols, rows), row) in enumerate(self.PROMPTS):
            with self.subTest(lines=lines, size=(cols, rows)):
                p = self.pane(cols, rows)
                s = script(self.cwd, "p%d.rgs" % i, lines)
                self.run_rgs(p, "clear", s)
                self.assertEqual(self.status(p), 0)
                self.assertTrue(p.wait_for(lambda q: "status=0" in q.lines()))
                # On the last row, the shell's own prompt after the echo scrolls once more.
                self.assertEqual(p.lines().index("status=0") + 1, min(row, rows - 1), "\n".join(p.lines()))
                p.close()

    # (name, size, earlier output, script, the screen's last rows while it waits): text on
    # row 25 that the console never wrote stays there while the rows above it scroll.
    ROW_25_KEPT = [
        ("started_on_row_25", (80, 25), "seq 100; printf abcd", ["DISPLAY hello", "DISPLAY world", "GETKEY 1 k"],
         ["99", "100", "hello", "world", "k", "abcd"]),
        ("started_below_row_25", (80, 40), "seq 100; printf abcd", ["DISPLAY hello", "DISPLAY world", "GETKEY 1 k"],
         ["99", "100", "hello", "world", "k", "abcd"]),
        ("command_output_on_row_25", (80, 25), "clear",
         ["CURPOS 1 24", "EXEC printf 'x\\ny'", "DISPLAY one", "DISPLAY two", "GETKEY 1 k"],
         ["", "one", "two", "k", "y"]),
    ]

    def test_row_25_keeps_older_text(self):
        for name, (cols, rows), before, lines, want in self.ROW_25_KEPT:
            with self.subTest(name):
                p = self.pane(cols, rows)
                s = script(self.cwd, name + ".rgs", lines + ["STOP"])
                self.run_rgs(p, before, s)
                self.assertTrue(p.wait_for(lambda q: q.lines()[:25][-len(want):] == want), p.text())
                if before.startswith("seq"):
                    # The earlier lines moved up and into the scrollback, none lost.
                    h = p.history()
                    self.assertEqual(h[h.index("100") - 99:h.index("100") + 1], [str(n) for n in range(1, 101)])
                p.keys("x")
                self.assertEqual(self.status(p), 0)
                p.close()

    def test_short_terminal_shows_row_25(self):
        s = script(self.cwd, "help.rgs", ["CURPOS 1 25", "DISPLAY help line", "CURPOS 1 1"] +
                   ["DISPLAY line %d" % i for i in range(1, 31)] + ["GETSTR a Name", "DISPSTR a", "STOP"])
        want = headless([s], b"Bob\r", self.cwd)[-25:]
        p = self.pane(80, 24)
        self.run_rgs(p, "seq 30", s)
        # While the answer is awaited: row 25 on the last row, the rows above the cursor above it.
        self.assertTrue(p.wait_for(lambda q: q.lines()[22] == "Name?"), p.text())
        self.assertEqual(p.lines()[23], "help line")
        self.assertEqual(p.lines()[:22], ["line %d" % i for i in range(9, 31)])
        p.keys("Bob", literal=True)
        p.keys("Enter")
        self.assertEqual(self.status(p), 0)
        h = p.history()
        # The band's rows and row 25 stay; row 1 was left out, and standard error says so.
        self.assertEqual(h[-27:-3], want[1:24] + ["help line"], h[-30:])
        self.assertEqual(h[-3:], ["rgs: row 1 of the final screen was not shown (80x24)", "status=0", "$"])

    def test_narrow_terminal_gets_a_notice_until_it_is_wide_enough(self):
        s = script(self.cwd, "ask.rgs", ["DISPLAY first", "GETSTR a Name", "DISPSTR a", "STOP"])
        for cols, rows in ((79, 27), (60, 20)):
            with self.subTest(size=(cols, rows)):
                p = self.pane(cols, rows)
                self.run_rgs(p, "seq 50", s)
                notice = "rgs: 80x25 needed, %dx%d here" % (cols, rows)
                self.assertTrue(p.wait_for(lambda q: q.lines()[0] == notice), p.text())
                self.assertNotIn("first", p.text())
                # The run goes on: the answer is typed meanwhile, then the terminal grows.
                p.keys("Bob", literal=True)
                p.resize(80, rows)
                self.assertTrue(p.wait_for(lambda q: q.lines()[:2] == ["first", "Name? Bob"]), p.text())
                p.keys("Enter")
                self.assertEqual(self.status(p), 0)
                h = p.history()
                self.assertEqual(h[h.index("50") - 49:h.index("50") + 1], [str(n) for n in range(1, 51)])
                self.assertEqual(h[-5:], ["first", "Name? Bob", "Bob", "status=0", "$"])
                p.close()

    def test_narrow_terminal_command_output_below_the_notice(self):
        s = script(self.cwd, "cmd.rgs", ["DISPLAY before", "EXEC printf 'ran\\nok\\n'", "GETKEY 1 k", "STOP"])
        p = self.pane(60, 20)
        self.run_rgs(p, "clear", s)
        # The command's lines below the notice, not run on after it.
        self.assertTrue(p.wait_for(lambda q: q.lines()[:4] == ["rgs: 80x25 needed, 60x20 here", "ran", "ok", ""]),
                        p.text())
        p.keys("x")
        self.assertEqual(self.status(p), 0)
        # Only the notice is gone; the final screen follows what the command wrote.
        self.assertEqual(p.lines()[:7], ["", "ran", "ok", "before", "k", "status=0", "$"])
        p.close()

    # (first size, larger size): a taller terminal brings older lines back on screen, and
    # the window's old bottom rows lower down, where the shell's prompt would stand among them.
    GROWN = [((80, 25), (80, 40)), ((80, 24), (120, 30)), ((80, 30), (80, 45))]

    def test_grown_terminal_shows_nothing_below_the_window(self):
        s = script(self.cwd, "grow.rgs", ["CURPOS 1 25", "DISPLAY status line", "CURPOS 1 1", "DISPLAY top",
                                          "GETKEY 1 key", "DISPLAY done", "STOP"])
        for (cols, rows), (cols2, rows2) in self.GROWN:
            with self.subTest(size=(cols, rows), grown=(cols2, rows2)):
                p = self.pane(cols, rows)
                self.run_rgs(p, "seq 100", s)
                self.assertTrue(p.wait_for(lambda q: q.lines()[:2] == ["top", "key"]), p.text())
                p.resize(cols2, rows2)
                want = ["top", "key"] + [""] * 22 + ["status line"] + [""] * (rows2 - 25)
                self.assertTrue(p.wait_for(lambda q: q.lines() == want), p.text())
                p.keys("x")
                self.assertEqual(self.status(p), 0)
                self.assertEqual(p.lines(), want[:2] + ["done"] + want[3:25] + ["status=0", "$"] +
                                 [""] * (rows2 - 27))
                p.close()

    def test_clr_keeps_earlier_output_in_the_scrollback(self):
        # The first CLR scrolls the user's rows up; later ones clear in place, so the frames
        # of an animation do not reach the scrollback.
        cases = [("getstr", ["CLR", "GETSTR a Name", "DISPSTR a", "STOP"], b"Bob\r", ["Name? Bob", "Bob"]),
                 ("animation", ["FORa 1 1 20", "CLR", "DISPNUM 1", "DELAY 0.01", "NEXT a 1", "STOP"], b"", [" 20"])]
        for name, lines, keys, shown in cases:
            with self.subTest(name):
                p = self.pane(80, 25)
                s = script(self.cwd, name + ".rgs", lines)
                self.run_rgs(p, 'printf "precious-%s\\n" $(seq 22)', s)
                if keys:
                    self.assertTrue(p.wait_for(lambda q: q.lines()[0] == "Name?"), p.text())
                    p.keys("Bob", literal=True)
                    p.keys("Enter")
                self.assertEqual(self.status(p), 0)
                self.assertEqual(p.lines()[:len(shown) + 1], shown + ["status=0"])
                h = p.history()
                first = h.index("precious-1")
                self.assertEqual(h[first:first + 22], ["precious-%d" % i for i in range(1, 23)])
                # Past the earlier lines the scrollback holds nothing but blank rows.
                self.assertEqual([l for l in h[first + 22:-25] if l], [])
                p.close()

    def test_scrollback_gets_every_row_at_every_size(self):
        # Forty lines without a wait: most of them scroll out between two frames.
        s = script(self.cwd, "long.rgs", ["DISPLAY line %d" % i for i in range(1, 41)] + ["STOP"])
        for cols, rows in ((80, 20), (80, 24), (80, 25), (100, 40)):
            with self.subTest(size=(cols, rows)):
                p = self.pane(cols, rows)
                self.run_rgs(p, "seq 3", s)
                self.assertEqual(self.status(p), 0)
                h = p.history()
                first = h.index("3")
                self.assertEqual(h[first + 1:first + 41], ["line %d" % i for i in range(1, 41)], h)
                p.close()

    def test_screen_elsewhere_shows_the_dialogue(self):
        # The keys from the terminal, the screen to a file: the dialogue is shown on the
        # terminal as a log, and the file gets the transcript.
        s = script(self.cwd, "ask.rgs", ["DISPLAY first", "GETSTR a Name", "DISPSTR a", "STOP"])
        want = headless([s], b"Bob\r", self.cwd)
        p = self.pane(80, 25)
        self.run_rgs(p, "", s + " > out.txt")
        self.assertTrue(p.wait_for(lambda q: q.lines()[1:3] == ["first", "Name?"]), p.text())
        p.keys("Bob", literal=True)
        self.assertTrue(p.wait_for(lambda q: q.lines()[2] == "Name? Bob"), p.text())
        p.keys("Enter")
        self.assertEqual(self.status(p), 0)
        self.assertEqual(p.lines()[1:6], ["first", "Name? Bob", "Bob", "status=0", "$"])
        with open(os.path.join(self.cwd, "out.txt"), "rb") as f:
            self.assertEqual(f.read().decode().split("\n")[:-1], want)

    def rgs_pid(self, p):
        """The rgs started from the pane's shell, wherever it stands below it."""
        todo = [p.tmux("display", "-p", "-t", "t", "#{pane_pid}").stdout.strip()]
        while todo:
            pid = todo.pop()
            with open("/proc/%s/comm" % pid) as f:
                if f.read().strip() == "rgs":
                    return int(pid)
            todo += subprocess.run(["pgrep", "-P", pid], capture_output=True, text=True).stdout.split()
        return None

    def test_ctrl_z_suspends_the_job_and_fg_redraws(self):
        s = script(self.cwd, "job.rgs", ["DISPLAY once", "GETSTR a Name", "DISPSTR a", "STOP"])
        for how in ("C-z", "kill"):
            with self.subTest(how):
                p = self.pane(80, 25)
                # A wrapper in the same job, as make is for `make run`: it must stop too.
                p.type("clear; stty -g > before; sh -c 'rgs %s; echo wrapper=$?'" % s)
                self.assertTrue(p.wait_for(lambda q: q.lines()[1] == "Name?"), p.text())
                if how == "C-z":
                    p.keys("C-z")
                else:
                    os.kill(self.rgs_pid(p), signal.SIGTSTP)
                self.assertTrue(p.wait_for(lambda q: any("Stopped" in l for l in q.lines())), p.text())
                self.assertTrue(p.cursor()[2], "cursor hidden while stopped")
                # The shell has its own terminal mode back; its prompt is below the text.
                rows = p.lines()
                stopped = [i for i, l in enumerate(rows) if "Stopped" in l][0]
                self.assertGreater(stopped, 1)
                p.type("stty -g > during; clear")
                self.assertTrue(p.wait_for(lambda q: q.lines()[0] == "$" and q.lines()[1] == ""))
                with open(os.path.join(self.cwd, "before")) as b, open(os.path.join(self.cwd, "during")) as d:
                    self.assertEqual(b.read(), d.read())
                p.type("fg")
                # The window drawn again from the model, and keys read raw again.
                self.assertTrue(p.wait_for(lambda q: q.lines()[:2] == ["once", "Name?"]), p.text())
                p.keys("Bob", literal=True)
                self.assertTrue(p.wait_for(lambda q: q.lines()[1] == "Name? Bob"), p.text())
                p.keys("Enter")
                self.assertTrue(p.wait_for(lambda q: "wrapper=0" in q.lines()), p.text())
                p.close()

    def test_cursor_shown_after_a_signal(self):
        s = script(self.cwd, "loop.rgs", ["LBLa", "DISPLAY busy", "GOTO a"])
        p = self.pane(80, 25)
        for how, status in (("HUP", 129), ("TERM", 143), ("C-c", 130)):
            with self.subTest(how):
                p.type("clear")
                self.assertTrue(p.wait_for(lambda q: q.lines()[0] == "$"))
                self.run_rgs(p, "", s)
                self.assertTrue(p.wait_for(lambda q: "busy" in q.text()))
                self.assertFalse(p.cursor()[2])
                if how == "C-c":
                    p.keys("C-c")
                    # rgs ends by SIGINT and the shell gets it too, as from the terminal, so
                    # it drops the rest of its line: the status is asked for at its prompt.
                    self.assertTrue(p.wait_for(lambda q: [l for l in q.lines() if l][-1:] == ["$"]), p.text())
                    p.type("echo status=$?")
                else:
                    os.kill(self.rgs_pid(p), {"HUP": signal.SIGHUP, "TERM": signal.SIGTERM}[how])
                self.assertTrue(p.wait_for(lambda q: "status=%d" % status in q.lines()), p.text())
                self.assertTrue(p.cursor()[2], "cursor left hidden")

    def test_dumb_terminal_gets_a_log(self):
        s = script(self.cwd, "ask.rgs", ["DISPLAY 1) play", "DISPLAY 2) quit", "GETSTR a Name", "DISPSTR a", "STOP"])
        want = headless([s], b"Bob\r", self.cwd)
        for env in ({"TERM": "dumb"}, {"TERM": ""}):
            with self.subTest(env=env):
                p = self.pane(80, 25, env=env)
                self.run_rgs(p, "", s)
                # Each row as the cursor leaves it, and the prompt while the line is awaited.
                self.assertTrue(p.wait_for(lambda q: q.lines()[1:4] == ["1) play", "2) quit", "Name?"]), p.text())
                self.assertEqual(p.cursor()[:2], (4, 7))
                p.keys("Bob", literal=True)
                self.assertTrue(p.wait_for(lambda q: q.lines()[3] == "Name? Bob"), p.text())
                p.keys("Enter")
                self.assertEqual(self.status(p), 0)
                h = p.history()
                start = [i for i, l in enumerate(h) if l.startswith("$ rgs")][-1]
                # The log, then the final screen as a pipe gets it.
                self.assertEqual(h[start + 1:], ["1) play", "2) quit", "Name? Bob", "Bob"] + want + ["status=0", "$"])
                p.close()

    def test_dumb_terminal_suspended_shows_the_prompt_again(self):
        s = script(self.cwd, "ask.rgs", ["DISPLAY first", "GETSTR a Name", "DISPSTR a", "STOP"])
        want = headless([s], b"Bob\r", self.cwd)
        p = self.pane(80, 25, env={"TERM": "dumb"})
        p.type("rgs " + s)  # alone: a list would go on when it stops
        self.assertTrue(p.wait_for(lambda q: q.lines()[1:3] == ["first", "Name?"]), p.text())
        p.keys("C-z")
        # The shell's lines go below the prompt, never over it.
        self.assertTrue(p.wait_for(lambda q: any("Stopped" in l for l in q.lines())), p.text())
        self.assertEqual(p.lines()[1:3], ["first", "Name?"])
        p.type("fg")
        # Run again, still waiting: the prompt so far is written again on the line fg left.
        self.assertTrue(p.wait_for(lambda q: [l for l in q.lines() if l][-1:] == ["Name?"]), p.text())
        self.assertEqual(p.cursor()[1], 7)
        p.keys("Bob", literal=True)
        p.keys("Enter")
        self.assertTrue(p.wait_for(lambda q: q.history()[-1] == "$"), p.text())
        p.type("echo status=$?")
        self.assertEqual(self.status(p), 0)
        h = p.history()
        fg = [i for i, l in enumerate(h) if l == "$ fg"][-1]
        self.assertEqual(h[fg + 2:], ["Name? Bob", "Bob"] + want + ["$ echo status=$?", "status=0", "$"], h)
        p.close()


if __name__ == "__main__":
    TMUX = ShellCase.tmux = sys.argv.pop(2)
    RGS = ShellCase.rgs = os.path.abspath(sys.argv.pop(1))
    unittest.main()
