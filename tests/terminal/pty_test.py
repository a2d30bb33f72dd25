#!/usr/bin/env python3
"""rgs in a pseudo-terminal, its output read by a terminal emulator (pyte).

Usage: pty_test.py RGS
"""
import os
import signal
import subprocess
import termios
import sys
import tempfile
import time
import unittest

from termlib import PtyRun, headless_screen, keypad_strings, latin1_locale

RGS = None


def script(folder, name, lines):
    """Writes a script with CR LF line ends; a line may be bytes."""
    data = b"".join((l if isinstance(l, bytes) else l.encode("latin-1")) + b"\r\n" for l in lines)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    return name


def kill_if_there(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


# Scripts whose final screen in the terminal must equal the headless transcript's.
GLYPH_LINES = [b"DISPLAY " + bytes(c for c in range(row, row + 16) if c not in (10, 13, 26))
               for row in range(0, 256, 16)]
SAME_AS_HEADLESS = [
    # name, script lines, keys, terminal columns, arguments for both runs
    ("wrap_scroll_row25_curpos",
     ["CURPOS 1 25", "DISPLAY row twenty-five stays"] +
     ["DISPLAY line %d" % i for i in range(1, 31)] +
     ["DISPLAY " + "x" * 100 + "y", "CURPOS 70 10", "DISPLAY wraps-at-the-edge", "CURPOS 80 24",
      "DISPLAY z", "DISPLAY after the deferred scroll", "STOP"], b"", 80, []),
    ("glyph_table", GLYPH_LINES + ["STOP"], b"", 80, []),
    # A frame before every DELAY: the terminal follows each scroll on its own.
    ("scrolls_followed_one_by_one",
     ["DISPLAY top", "CURPOS 1 25", "DISPLAY row twenty-five stays", "CURPOS 1 2"] +
     sum([["DISPLAY line %d" % i, "DELAY 0.004"] for i in range(1, 31)], []) +
     ["DISPLAY " + "q" * 80, "DELAY 0.004", "DISPLAY " + "r" * 79, "STOP"], b"", 80, []),
    # The report and the debugger on the screen, and not one line of them on standard error.
    ("error_report_and_debugger",
     ["SET 1 5", "SETSTR a abc", "DIV 1 0", "DISPLAY after", "STOP"], b"l\rc\re\r?\rg\r", 80, []),
    ("forty_columns_in_a_narrower_terminal",
     ["DISPLAY " + "abcdefghij" * 5, "DISPLAY short", "STOP"], b"", 60, ["--columns", "40"]),
    ("forty_columns_asked_in_wide_terminal",
     ["DISPLAY " + "0123456789" * 5, "STOP"], b"", 100, ["--columns", "40"]),
]


class PtyCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name
        self.runs = []

    def tearDown(self):
        for r in self.runs:
            r.close()
        self.dir.cleanup()

    def start(self, args, **kw):
        kw.setdefault("rows", 30)
        r = PtyRun(RGS, args, self.cwd, **kw)
        self.runs.append(r)
        return r

    def assert_restored(self, run):
        self.assertEqual(run.mode(), run.start_mode, "terminal mode not restored")
        self.assertFalse(run.screen.cursor.hidden, "cursor left hidden")
        on, off = keypad_strings()
        if on:
            self.assertIn(on, run.raw, "keypad never in transmit mode")
            self.assertGreater(run.raw.rfind(off), run.raw.rfind(on), "keypad left in transmit mode")


class TerminalTest(PtyCase):
    def test_final_screen_equals_headless_transcript(self):
        for name, lines, keys, cols, extra in SAME_AS_HEADLESS:
            with self.subTest(name):
                s = script(self.cwd, name + ".rgs", lines)
                want, status = headless_screen(RGS, extra + [s], keys, self.cwd)
                run = self.start(extra + [s], cols=cols)
                if keys:
                    run.send(keys)
                self.assertEqual(run.finish(), status)
                self.assertEqual(run.lines()[:25], want)
                # The shell's next line goes right after the last text.
                self.assertEqual(run.screen.cursor.y, max(i + 1 for i, l in enumerate(want) if l))
                self.assertEqual(run.screen.cursor.x, 0)
                self.assertNotIn(b"\x1b[2J", run.raw, "the terminal was cleared")
                self.assert_restored(run)

    def test_line_editing_at_the_prompt(self):
        # FILENAME? is read by the line editor: Backspace (both bytes), Left, a lone Escape,
        # F1 and Home (code 0, shown blank), then a name that cannot be opened: status 1.
        steps = [b"zz\x7f\x08ab", b"\x1b[Dc", b"bogus", b"\x1b", b"q\x1bOP\x1b[H\x1b[1~", b"\r"]
        run = self.start([])
        self.assertTrue(run.wait_for(lambda r: "FILENAME?" in r.text()))
        self.assertFalse(run.screen.cursor.hidden, "cursor hidden while a line is typed")
        for st in steps:
            run.send(st)
            time.sleep(0.12)  # lets a lone Escape stand alone
            run.pump()
        self.assertEqual(run.finish(), 1)
        want, status = headless_screen(RGS, [], b"".join(steps), self.cwd)
        self.assertEqual(status, 1)
        self.assertEqual(run.lines()[:25], want)
        self.assert_restored(run)

    def test_cursor_starts_at_the_terminal_cursor(self):
        s = script(self.cwd, "first.rgs", ["DISPLAY first", "STOP"])
        run = self.start([s], before=b"old one\r\nold two\r\n")
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:4], ["old one", "old two", "first", ""])

    def test_silent_terminal_and_keys_typed_before_the_answer(self):
        s = script(self.cwd, "t.rgs", ["DISPLAY ran", "STOP"])
        # A terminal that never answers costs a second; the cursor is taken to be on its last
        # row after a line feed, so the earlier lines move up and none is drawn over (the
        # scrollback that keeps them is looked at in shell_test.py).
        run = self.start([s], answer=False, before=b"old one\r\nold two\r\n")
        self.assertEqual(run.finish(), 0)
        self.assertLess(time.monotonic() - run.started, 3.0)
        self.assertEqual([l for l in run.lines() if "ran" in l or "old" in l], ["ran"])
        # Keys typed before a late answer are kept in order; the answer is no key.
        run = self.start([], answer=False)
        self.assertTrue(run.wait_for(lambda r: b"\x1b[6n" in r.raw))
        run.send(b"t.rgs\r")
        run.send(b"\x1b[1;1R")
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:2], ["FILENAME?t.rgs", "ran"])

    def test_ctrl_s_opens_the_debugger_and_g_goes_back(self):
        s = script(self.cwd, "loop.rgs", ["LBLa", "GOTO a"])
        run = self.start([s])
        time.sleep(0.2)
        run.send(b"\x13")
        self.assertTrue(run.wait_for(lambda r: "FILE:loop.rgs!DEBUG!MODE:>?" in r.text()))
        self.assertFalse(run.screen.cursor.hidden)
        run.send(b"?\r")
        self.assertTrue(run.wait_for(lambda r: "G        Continues Program Execution" in r.text()))
        run.send(b"G\r")
        self.assertTrue(run.wait_for(lambda r: r.screen.cursor.hidden))
        run.send(b"\x03")  # Ctrl+C: ended by SIGINT
        self.assertEqual(run.finish(), -signal.SIGINT)
        self.assert_restored(run)

    def test_ctrl_s_while_an_input_command_waits_and_its_cursor(self):
        # GETKEY waits with the cursor hidden, GETSTR and GETNUM with it shown. A Ctrl+S
        # typed while GETKEY waits is no key: the key after it is the one stored, and the
        # debugger opens before the next statement.
        s = script(self.cwd, "wait.rgs", ["GETKEY 1 key", "DISPNUM 1", "GETSTR a line", "DISPSTR a",
                                          "GETNUM 2 num", "DISPNUM 2", "STOP"])
        run = self.start([s])
        self.assertTrue(run.wait_for(lambda r: r.lines()[0] == "key"))
        run.pump(0.2)  # whatever the wait draws after the prompt
        self.assertTrue(run.screen.cursor.hidden, "cursor shown while GETKEY waits")
        run.send(b"\x13")
        run.send(b"x")
        self.assertTrue(run.wait_for(lambda r: r.lines()[1] == "FILE:wait.rgs!DEBUG!MODE:>?"), run.lines()[:3])
        run.send(b"g\r")
        self.assertTrue(run.wait_for(lambda r: r.lines()[3] == "line?" and not r.screen.cursor.hidden),
                        "cursor hidden while GETSTR waits")
        run.send(b"ab\r")
        self.assertTrue(run.wait_for(lambda r: r.lines()[5] == "num?" and not r.screen.cursor.hidden),
                        "cursor hidden while GETNUM waits")
        run.send(b"5\r")
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:8], ["key", "FILE:wait.rgs!DEBUG!MODE:>? g", " 120", "line? ab", "ab",
                                           "num? 5", " 5", ""])
        self.assert_restored(run)

    def test_signals_restore_the_terminal(self):
        s = script(self.cwd, "loop.rgs", ["LBLa", "DISPLAY busy", "GOTO a"])
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV):
            with self.subTest(sig.name):
                run = self.start([s])
                self.assertTrue(run.wait_for(lambda r: "busy" in r.text()))
                run.proc.send_signal(sig)
                self.assertEqual(run.finish(), -sig)
                self.assert_restored(run)

    def test_terminal_gone_ends_the_run_as_a_hangup(self):
        # The input of a terminal ends only when it hangs up, also when no SIGHUP comes
        # (or the end is read before it): the run ends as SIGHUP ends it, not as an input
        # file that ran out.
        s = script(self.cwd, "wait.rgs", ["DISPLAY waiting", "GETKEY 1 key", "STOP"])
        for name, out in (("window", None), ("transcript", subprocess.DEVNULL)):
            with self.subTest(name):
                run = self.start([s], controlling=False, stdout=out)
                if out is None:
                    self.assertTrue(run.wait_for(lambda r: "key" in r.text()))
                else:
                    # Raw keys: the mode the run set shows it is waiting.
                    end = time.monotonic() + 10
                    while run.mode()[3] & termios.ICANON and time.monotonic() < end:
                        time.sleep(0.02)
                    self.assertFalse(run.mode()[3] & termios.ICANON)
                run.hang_up()
                self.assertEqual(run.proc.wait(timeout=20), -signal.SIGHUP)

    def test_ctrl_c_ends_the_wait_for_tones(self):
        # The queued tones would take many seconds more; the typed Ctrl+C ends the run at
        # once, while it waits at STOP and while it waits for room in the full queue.
        # (20 tones of 10 ticks wait some 11 s at STOP; the 34th tone finds 32 waiting.)
        for name, lines, mark in (("at STOP", ["BEEP"] * 20 + ["STOP"], b"22: STOP"),
                                  ("for room", ["BEEP"] * 40 + ["STOP"], b"35: BEEP")):
            with self.subTest(name):
                s = script(self.cwd, "tones.rgs", ["DISPLAY tones"] + lines)
                trace = os.path.join(self.cwd, "trace.txt")
                if os.path.exists(trace):
                    os.unlink(trace)
                run = self.start(["--trace", trace, s])
                end = time.monotonic() + 10
                def waiting():
                    return os.path.exists(trace) and mark in open(trace, "rb").read()
                while time.monotonic() < end and not waiting():
                    run.pump(0.01)
                self.assertTrue(waiting(), "the trace never showed %r" % mark)
                self.assertTrue(run.wait_for(lambda r: "tones" in r.text()))
                run.send(b"\x03")
                self.assertEqual(run.finish(timeout=5), -signal.SIGINT)
                self.assert_restored(run)

    def test_signals_end_the_run_while_exec_runs(self):
        # The command has the terminal: a resize leaves its output alone, and SIGTERM or
        # SIGHUP end the run at once, not when the command is over.
        s = script(self.cwd, "exec.rgs", ["DISPLAY before", "EXEC echo $$ > command.pid; echo started; exec sleep 60",
                                          "DISPLAY after", "STOP"])
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig.name):
                run = self.start([s], env=dict(os.environ, SHELL="/bin/sh"))
                self.assertTrue(run.wait_for(lambda r: "started" in r.text()))
                with open(os.path.join(self.cwd, "command.pid")) as f:
                    self.addCleanup(kill_if_there, int(f.read()))  # the command may outlive rgs
                run.resize(30, 90)
                end = time.monotonic() + 0.3
                while time.monotonic() < end:
                    run.pump()
                self.assertEqual(run.lines()[:2], ["before", "started"])
                run.proc.send_signal(sig)
                self.assertEqual(run.finish(timeout=20), -sig)
                self.assertNotIn("after", run.text())
                self.assert_restored(run)

    def test_resize_while_exec_runs_redraws_after(self):
        # A resize, or a continue after a stop, while the command has the terminal: once
        # it has ended the window is drawn anew, so none of its output is left beside
        # what the script writes.
        s = script(self.cwd, "exec.rgs", ["DISPLAY before", "EXEC echo started; sleep 1", "DISPLAY after", "STOP"])
        for name, act in (("resize", lambda run: run.resize(30, 90)),
                          ("continue", lambda run: run.proc.send_signal(signal.SIGCONT))):
            with self.subTest(name):
                run = self.start([s], env=dict(os.environ, SHELL="/bin/sh"))
                self.assertTrue(run.wait_for(lambda r: "started" in r.text()))
                act(run)
                self.assertEqual(run.finish(), 0)
                self.assertEqual(run.lines()[:3], ["before", "after", ""])
                self.assert_restored(run)

    def test_exec_runs_in_the_terminals_own_mode(self):
        s = script(self.cwd, "exec.rgs", ["DISPLAY before", "EXEC stty -g > during.txt; echo from-the-shell",
                                          "CURPOS 1 5", "DISPLAY after", "STOP"])
        run = self.start([s], env=dict(os.environ, SHELL="/bin/sh"))
        self.assertEqual(run.finish(), 0)
        with open(os.path.join(self.cwd, "during.txt")) as f:
            self.assertEqual(f.read(), run.stty)
        # What the command wrote stays where the console has drawn nothing.
        self.assertEqual(run.lines()[:5], ["before", "from-the-shell", "", "", "after"])
        self.assert_restored(run)

    def test_keys_from_a_terminal_screen_to_a_pipe(self):
        # Raw keys (no echo, Ctrl+C ends the run by SIGINT), the transcript on the pipe.
        s = script(self.cwd, "t.rgs", ["DISPLAY ran", "LBLa", "GOTO a"])
        r, w = os.pipe()
        run = self.start([s], stdout=w)
        os.close(w)
        time.sleep(0.3)
        run.send(b"\x03")
        self.assertEqual(run.finish(), -signal.SIGINT)
        with os.fdopen(r, "rb") as f:
            out = f.read().decode()
        self.assertEqual(out.split("\n")[0], "ran")
        self.assertEqual(len(out.split("\n")), 26)
        self.assertEqual(run.mode(), run.start_mode)
        # The dialogue shown on the terminal as a log, the transcript on the pipe alone.
        self.assertEqual(run.text().strip(), "ran")

    def test_standard_error_waits_for_the_end(self):
        # The trace goes to standard error here: held back while the window is live,
        # written below the final screen.
        s = script(self.cwd, "t.rgs", ["DISPLAY one", "DISPLAY two", "STOP"])
        run = self.start(["--trace", "/dev/stderr", s])
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:2], ["one", "two"])
        trace = run.lines()[2:]
        self.assertTrue(any("DISPLAY two" in l for l in trace), run.lines())
        raw = bytes(run.raw)
        # Not one byte of it before the window was left (the last cursor-show).
        self.assertGreater(raw.find(b"DISPLAY one"), raw.rfind(b"\x1b[?25h"))

    def test_continue_redraws(self):
        s = script(self.cwd, "loop.rgs", ["DISPLAY once", "LBLa", "GOTO a"])
        run = self.start([s])
        self.assertTrue(run.wait_for(lambda r: "once" in r.text()))
        run.stream.feed(b"\x1b[H\x1b[2J")  # the shell took the screen meanwhile
        run.proc.send_signal(signal.SIGCONT)
        self.assertTrue(run.wait_for(lambda r: r.lines()[0] == "once"))
        run.send(b"\x03")
        self.assertEqual(run.finish(), -signal.SIGINT)
        self.assert_restored(run)

    def test_resize_redraws_from_the_model(self):
        s = script(self.cwd, "t.rgs", ["DISPLAY ran", "STOP"])
        run = self.start([])
        self.assertTrue(run.wait_for(lambda r: "FILENAME?" in r.text()))
        run.send(b"t.r")
        self.assertTrue(run.wait_for(lambda r: "FILENAME?t.r" in r.text()))
        run.stream.feed(b"\x1b[H\x1b[2J")  # what a reflowing terminal may leave
        run.resize(40, 100)
        self.assertTrue(run.wait_for(lambda r: r.lines()[0] == "FILENAME?t.r"))
        run.resize(25, 60)  # narrower than the window: a clear message
        self.assertTrue(run.wait_for(lambda r: r.lines()[0] == "rgs: 80x25 needed, 60x25 here"), run.text())
        run.resize(30, 80)
        self.assertTrue(run.wait_for(lambda r: r.lines()[0] == "FILENAME?t.r"))
        run.send(b"gs\r")
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:2], ["FILENAME?t.rgs", "ran"])

    def test_short_terminal_follows_the_cursor(self):
        # Frames between the lines, so each scroll is followed inside the shorter view.
        lines = sum([["DISPLAY line %d" % i, "DELAY 0.003"] for i in range(1, 41)], []) + ["STOP"]
        s = script(self.cwd, "long.rgs", lines)
        want, _ = headless_screen(RGS, [s], b"", self.cwd)
        run = self.start([s], rows=20)
        self.assertEqual(run.finish(), 0)
        # The band of rows that holds the cursor; the rows above it are named on standard
        # error on the cursor row, the bottom one, so the terminal scrolls once more.
        self.assertEqual(run.lines()[:18], want[5:23])
        self.assertEqual(run.lines()[18:], ["rgs: rows 1-4 of the final screen were not shown (80x20)", ""])

    def test_frames_during_endless_output(self):
        s = script(self.cwd, "endless.rgs", ["LBLa", "INC 1 1", "DISPNUM 1", "GOTO a"])
        run = self.start([s])
        seen = set()
        self.assertTrue(run.wait_for(lambda r: r.lines()[22] != ""))
        end = time.monotonic() + 0.5
        while time.monotonic() < end:
            run.pump(0.005)
            seen.add(run.lines()[22])
        # Some 30 frames a second or more; loose, for a busy machine.
        self.assertGreater(len(seen), 5)
        run.send(b"\x03")
        self.assertEqual(run.finish(), -signal.SIGINT)

    def test_long_output_sends_less_than_its_text(self):
        # Its time against cat's is measured in bench/terminal_frames.py.
        lines = ["FORa 1 1 100000", "DISPNUM 1", "NEXT a 1", "STOP"]
        s = script(self.cwd, "many.rgs", lines)
        run = self.start([s])
        self.assertEqual(run.finish(60), 0)
        self.assertEqual(run.lines()[22], " 100000")
        # Frames follow the scrolls with line feeds and draw only what changed.
        self.assertLess(len(run.raw), len("".join("%d\r\n" % i for i in range(1, 100001))))

    def test_written_cells_over_older_text(self):
        # The terminal full of @ and its cursor at the top: the console starts there.
        before = (b"@" * 80 + b"\r\n") * 24 + b"@" * 80 + b"\x1b[H"
        # Few rows written: those cells exactly, blanks included; the rest keeps the @.
        s = script(self.cwd, "few.rgs", ["CURPOS 1 1", "DISPLAY a b c d", "DISPNUM 1", "STOP"])
        run = self.start([s], rows=25, before=before)
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:3], ["a b c d" + "@" * 73, " 0 " + "@" * 77, "@" * 80])
        # Every row of the scroll window written by now, frames between the scrolls: the
        # model's screen. Row 25, never written, keeps its older text while the rows above
        # it scroll, as the console's row 25 does.
        lines = sum([["DISPLAY a b %d" % i, "DELAY 0.002"] for i in range(60)], []) + ["STOP"]
        s = script(self.cwd, "many.rgs", lines)
        want, _ = headless_screen(RGS, [s], b"", self.cwd)
        run = self.start([s], rows=25, before=before)
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines(), want[:24] + ["@" * 80])

    def test_exec_output_drawn_over_later(self):
        # The command covers the screen; the console's later rows show the model only.
        # The rows that came in with the scrolls are the model's.
        lines = ["DISPLAY before", "EXEC printf '\\033[H'; for i in $(seq 2000); do printf @; done",
                 "CURPOS 1 25", "DISPLAY x", "CURPOS 1 1", "DISPLAY first"] + \
                sum([["DISPLAY c d %d" % i, "DELAY 0.002"] for i in range(50)], []) + ["STOP"]
        s = script(self.cwd, "exec.rgs", lines)
        # Both runs get the same command interpreter, whatever the caller's environment has.
        env = dict(os.environ, SHELL="/bin/sh")
        want, _ = headless_screen(RGS, [s], b"", self.cwd, env)
        run = self.start([s], rows=25, env=env)
        self.assertEqual(run.finish(), 0)
        # Row 25 holds text: the terminal scrolled once for the shell's next line. The
        # command's output on row 25 stays where the script wrote nothing over it.
        self.assertEqual(run.lines()[:23], want[1:24])
        self.assertEqual(run.lines()[23], "x" + "@" * 79)

    def test_suspend_and_resume_redraw(self):
        # Outside job control (no shell here) the stop does not happen: the terminal is
        # handed back and taken again at once, and the window drawn anew.
        s = script(self.cwd, "ask.rgs", ["DISPLAY once", "GETSTR a Name", "DISPSTR a", "STOP"])
        want, _ = headless_screen(RGS, [s], b"Bob\r", self.cwd)
        run = self.start([s], rows=25)
        self.assertTrue(run.wait_for(lambda r: r.lines()[1] == "Name?"))
        run.send(b"Bo")
        self.assertTrue(run.wait_for(lambda r: r.lines()[1] == "Name? Bo"))
        mark = len(run.raw)
        run.stream.feed(b"\x1b[H\x1b[2Jjunk")  # as if the shell had used the screen
        run.send(b"\x1a")
        self.assertTrue(run.wait_for(lambda r: r.lines()[:2] == ["once", "Name? Bo"]), run.text())
        self.assertIn(b"\x1b[?25h", run.raw[mark:])  # the cursor shown for the shell
        on, off = keypad_strings()
        after = run.raw[mark:]
        self.assertLess(after.find(off), after.rfind(on), "the keypad not out of transmit mode for the shell and back")
        run.send(b"b\r")
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:25], want)
        self.assert_restored(run)

    def test_resize_then_final_screen(self):
        lines = ["CURPOS 1 25", "DISPLAY help"] + ["DISPLAY r %d" % i for i in range(30)] + \
                ["GETSTR a Name", "DISPSTR a", "STOP"]
        s = script(self.cwd, "r.rgs", lines)
        want, _ = headless_screen(RGS, [s], b"Al\r", self.cwd)
        run = self.start([s], rows=25)
        self.assertTrue(run.wait_for(lambda r: r.lines()[23] == "Name?"))
        run.resize(10, 80)  # the band with row 25 below it
        self.assertTrue(run.wait_for(lambda r: r.lines()[8:10] == ["Name?", "help"]), run.text())
        self.assertEqual(run.lines()[:8], ["r %d" % i for i in range(22, 30)])
        run.resize(30, 120)
        waiting = ["r %d" % i for i in range(7, 30)] + ["Name?", "help"]
        self.assertTrue(run.wait_for(lambda r: r.lines()[:25] == waiting), run.text())
        run.send(b"Al\r")
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.lines()[:25], want)

    def test_dumb_terminal_gets_no_sequences(self):
        s = script(self.cwd, "ask.rgs", ["DISPLAY first", "GETSTR a Name", "DISPSTR a", "STOP"])
        for term in ("dumb", None):
            with self.subTest(term=term):
                env = dict(os.environ)
                env.pop("TERM", None)
                if term:
                    env["TERM"] = term
                run = self.start([s], rows=25, env=env)
                self.assertTrue(run.wait_for(lambda r: b"Name? " in r.raw))
                self.assertEqual(run.mode()[3] & termios.ECHO, 0)  # keys still raw
                run.send(b"Bob\r")
                self.assertEqual(run.finish(), 0)
                self.assertNotIn(b"\x1b", run.raw)
                # The transcript of a headless run, its last line left for the shell.
                want = subprocess.run([RGS, s], input=b"Bob\r", cwd=self.cwd, capture_output=True).stdout
                self.assertEqual(run.lines()[:24], want.decode().split("\n")[1:25])


class KeysTest(PtyCase):
    """Keys as slow links and other programs send them, and the locale's character set."""

    def typed(self, lines, steps, env=None):
        """Runs a script, sending each step's bytes (a pause after those followed by one);
        the screen's first rows at the end."""
        s = script(self.cwd, "keys.rgs", lines)
        run = self.start([s], rows=25, env=env)
        self.assertTrue(run.wait_for(lambda r: r.screen.display[0].strip() != ""), run.text())
        for data, pause in steps:
            run.send(data)
            end = time.monotonic() + pause
            while time.monotonic() < end:
                run.pump(0.01)
        self.assertEqual(run.finish(), 0)
        self.assert_restored(run)
        return run

    def test_split_sequences_wait_for_the_esc_delay(self):
        # An arrow key split as a slow link splits it is one key (code 0 in the line) within
        # the Esc delay, 100 ms or RGS_ESCDELAY; after it a lone ESC, which erases the line.
        lines = ["GETSTR a Name", "DISPSTR a", "STOP"]
        for escdelay, pause, got in ((None, 0.06, "ab c"), ("1000", 0.4, "ab c"), ("20", 0.3, "[Ac")):
            with self.subTest(escdelay=escdelay, pause=pause):
                env = dict(os.environ)
                env.pop("RGS_ESCDELAY", None)
                if escdelay:
                    env["RGS_ESCDELAY"] = escdelay
                run = self.typed(lines, [(b"ab\x1b", pause), (b"[Ac\r", 0)], env)
                self.assertEqual(run.lines()[1], got)

    def test_mouse_reports_are_no_keys(self):
        # A program before left mouse reports on: none of their bytes is typed.
        reports = b"\x1b[M !!\x1b[M \xc2\x80\xc4\x80\x1b[32;10;5M\x1b[<0;10;5M\x1b[<0;10;5m"
        run = self.typed(["GETSTR a Name", "DISPSTR a", "STOP"], [(b"a" + reports + b"b\r", 0)])
        self.assertEqual(run.lines()[:2], ["Name? ab", "ab"])

    def test_delete_and_insert_in_every_form(self):
        # Outside keypad mode (st), modified, and in keypad mode.
        keys = [b"\x1b[P", b"\x1b[4h", b"\x1b[3;5~", b"\x1b[3;2~", b"\x1b[2;3~", b"\x1b[3~"]
        lines = sum([["GETKEY b k", "DISPSTR b"] for _ in keys], []) + ["STOP"]
        run = self.typed(lines, [(k, 0.05) for k in keys])
        self.assertEqual(run.lines()[:12], ["k", " S", "k", " R", "k", " \u00f4", "k", " S", "k", " \u00f3", "k", " S"])

    def test_too_small_leaves_nothing_stale_then_writes_the_last_screen(self):
        s = script(self.cwd, "small.rgs", ["DISPLAY hello", "DISPLAY " + "x" * 70, "GETKEY 1 k", "STOP"])
        run = self.start([s], rows=25)
        self.assertTrue(run.wait_for(lambda r: r.lines()[2] == "k"), run.text())
        run.resize(25, 60)  # the terminal keeps the window's rows as they were
        self.assertTrue(run.wait_for(lambda r: r.lines()[0] == "rgs: 80x25 needed, 60x25 here"), run.text())
        self.assertEqual(run.lines()[1:], [""] * 24)
        run.send(b"q")
        self.assertEqual(run.finish(), 0)
        # The notice gone, the final screen as a headless run writes it (its long row wraps).
        self.assertEqual(run.lines()[:5], ["hello", "x" * 60, "x" * 10, "k", ""])
        self.assert_restored(run)

    # A line of box, shade, arrow, bullet and heart glyphs, then letters and signs (26, the
    # end of a script file, left out).
    GLYPHS = bytes([0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xB0, 0xB1, 0xB2, 0xDB, 0x18, 0x19, 0x1B, 0x10, 0x11, 0x07,
                    0x09, 0x03, 0x82, 0x81, 0x94, 0xE1, 0xE0, 0xF8, 0xFE])
    # é typed: in GETSTR it is code 130, by GETKEY too.
    IS_130 = [b"GETSTR a Word", b"APPEND a x", b"IFSTR a yes \x82x", b"DISPLAY not-130", b"GETKEY 1 k", b"DISPNUM 1",
              b"STOP", b"LBLyes", b"DISPLAY is-130", b"GETKEY 1 k", b"DISPNUM 1", b"STOP"]

    def test_the_locales_character_set(self):
        latin1 = latin1_locale(self.cwd)
        if latin1 is None:
            self.skipTest("no Latin-1 locale can be made here (Debian: locales)")
        cases = [("C", {"LANG": "C"}, b"+-+|++####^v<><oo*euo*ao#"),
                 ("Latin-1", latin1, b"+-+|++####^v<><oo*\xe9\xfc\xf6\xdfa\xb0#")]
        for name, locale_env, row in cases:
            with self.subTest(name):
                env = dict(os.environ)
                env.pop("LANG", None)
                env.update(locale_env)
                s = script(self.cwd, "glyphs.rgs", [b"DISPLAY " + self.GLYPHS] + self.IS_130)
                run = self.start([s], rows=25, env=env)
                self.assertTrue(run.wait_for(lambda r: "Word?" in r.text()), run.text())
                run.send(b"\xe9\r")
                self.assertTrue(run.wait_for(lambda r: "k" in r.lines()[3:4]), run.text())
                run.send(b"\xe9")
                self.assertEqual(run.finish(), 0, run.text())
                raw = bytes(run.raw)
                self.assertIn(row, raw)
                self.assertIn(b"is-130", raw)
                self.assertNotIn(b"not-130", raw)
                self.assertIn(b" 130", raw)
                # Never a byte a Latin-1 terminal takes for a control; none above 127 in ASCII.
                top = 0x80 if name == "C" else 0xA0
                self.assertEqual([b for b in raw if 0x80 <= b < top], [])
                self.assert_restored(run)


if __name__ == "__main__":
    RGS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
