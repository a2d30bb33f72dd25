#!/usr/bin/env python3
"""rgs in real terminal emulators on a private X server (Xvfb), where what is tested is the
emulator's own behaviour: xterm in a Latin-1 mode, which takes bytes 128 to 159 for
controls, and st, which sends Delete and Insert otherwise outside keypad mode. Keys are
typed with xdotool; the screen is read from the emulator's own text dump.

Usage: emulator_test.py RGS
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from termlib import latin1_locale, script

RGS = None


def wait_until(pred, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        got = pred()
        if got:
            return got
        time.sleep(0.05)
    return pred()


class XServer:
    """Xvfb on the first free display number, which it reports itself."""

    def __init__(self):
        r, w = os.pipe()
        # -noreset: the server would otherwise start afresh, refusing clients for a moment,
        # each time its last client leaves.
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                      "-noreset"], pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()
        # The number comes once it listens; clients get in once it has started.
        env = dict(os.environ, DISPLAY=self.display)
        ready = wait_until(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], env=env,
                                                  capture_output=True).returncode == 0)
        assert ready, "Xvfb on %s takes no clients" % self.display

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class Emulator:
    """A terminal emulator running `command` through sh in `cwd`; keys typed into its window."""

    def __init__(self, x, argv, cwd, env):
        self.x, self.cwd = x, cwd
        self.env = dict(env, DISPLAY=x.display)
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(argv, cwd=cwd, env=self.env, stdout=self.log, stderr=self.log)
        # Keys go to the window with the focus, which it can take once it is shown.
        self.window = wait_until(lambda: self.proc.poll() is not None or
                                 self.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid)).split()[:1])
        if self.window is True or not self.window:
            self.log.seek(0)
            raise AssertionError("the emulator's window never came: %r" % self.log.read().decode(errors="replace"))

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True).stdout

    def keys(self, *names):
        """Keys by their X names (eacute, ctrl+Delete), as a keyboard sends them."""
        self.xdotool("windowfocus", "--sync", self.window[0])
        self.xdotool("key", "--delay", "60", *names)

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        self.log.close()


class XtermDump:
    """xterm's print-immediate: the window's text written to a file of its own each time."""

    ARGS = ["-xrm", "XTerm*VT100.translations: #override <Key>F12: print-immediate()"]

    def __init__(self, cwd):
        self.prefix = os.path.join(cwd, "screen-")

    def args(self):
        return self.ARGS + ["-xrm", "XTerm*printFileImmediate: " + self.prefix]

    def screen(self, term):
        for f in glob.glob(self.prefix + "*"):
            os.unlink(f)
        term.keys("F12")
        files = wait_until(lambda: glob.glob(self.prefix + "*"))
        time.sleep(0.2)  # written whole by now
        with open(files[0], "rb") as f:
            return [l.rstrip() for l in f.read().decode("utf-8").split("\n")]


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "no Xvfb or xdotool (Debian: xvfb, xdotool)")
class EmulatorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name
        self.x = XServer()
        self.terms = []

    def tearDown(self):
        for t in self.terms:
            t.close()
        self.x.close()
        self.dir.cleanup()

    def env(self, **kw):
        e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.cwd, "SHELL": "/bin/sh"}
        e.update(kw)
        return e

    def status(self):
        """rgs's exit status, once the command after it has written it."""
        def read():
            try:
                with open(os.path.join(self.cwd, "status.txt")) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return ""
        got = wait_until(read)
        self.assertTrue(got, "rgs did not end")
        return int(got)

    # Box, shade, arrow, bullet and heart glyphs, then accented letters, sharp s, alpha,
    # degree and a small square; then a line that stands where it must when no row overflows.
    GLYPHS = bytes([0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xB0, 0xB1, 0xB2, 0xDB, 0x18, 0x19, 0x1B, 0x10, 0x11, 0x07,
                    0x09, 0x03, 0x82, 0x81, 0x94, 0xE1, 0xE0, 0xF8, 0xFE])
    # é typed: in GETSTR it is code 130, by GETKEY too.
    LINES = [b"DISPLAY " + GLYPHS * 2, b"DISPLAY " + bytes(range(0x80, 0xA0)), b"DISPLAY below",
             b"GETSTR a Word", b"APPEND a x", b"IFSTR a yes \x82x", b"DISPLAY not-130", b"GETKEY 1 k", b"DISPNUM 1",
             b"STOP", b"LBLyes", b"DISPLAY is-130", b"GETKEY 1 k", b"DISPNUM 1", b"STOP"]

    @unittest.skipUnless(shutil.which("xterm"), "no xterm (Debian: xterm)")
    def test_xterm_in_a_latin1_mode(self):
        latin1 = latin1_locale(self.cwd)
        if latin1 is None:
            self.skipTest("no Latin-1 locale can be made here (Debian: locales)")
        s = script(self.cwd, "glyphs.rgs", self.LINES)
        # What the glyph rows show: the set's own characters, else transliterations and
        # look-alikes, one character a cell.
        ascii_row = "+-+|++####^v<><oo*euo*ao#"
        latin1_row = "+-+|++####^v<><oo*\u00e9\u00fc\u00f6\u00dfa\u00b0#"
        second = {"C": "CueaaaaceeeiiiAAE**ooouuyOU", "Latin-1": "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7"
                  "\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9"
                  "\u00ff\u00d6\u00dc"}
        for name, locale_env, row in (("C", {"LANG": "C"}, ascii_row), ("Latin-1", latin1, latin1_row)):
            with self.subTest(name):
                status = os.path.join(self.cwd, "status.txt")
                if os.path.exists(status):
                    os.unlink(status)
                dump = XtermDump(self.cwd)
                cmd = "%s %s; echo $? > status.txt; clear; echo after-clear; exec sleep 600" % (RGS, s)
                term = Emulator(self.x, ["xterm", "+u8", "-geometry", "100x30"] + dump.args() + ["-e", "sh", "-c", cmd],
                                self.cwd, self.env(**locale_env))
                self.terms.append(term)
                screen = wait_until(lambda: (lambda sc: sc if "Word?" in sc[3:4] else None)(dump.screen(term)))
                self.assertTrue(screen, "the prompt never showed")
                # No row overflows: each glyph one cell, the next rows where they belong.
                self.assertEqual(screen[0], row * 2)
                self.assertEqual(screen[1][:len(second[name])], second[name])
                self.assertEqual(len(screen[1]), 32)
                self.assertEqual(screen[2], "below")
                term.keys("eacute", "Return")
                self.assertTrue(wait_until(lambda: "is-130" in dump.screen(term)), dump.screen(term))
                term.keys("eacute")
                self.assertEqual(self.status(), 0, dump.screen(term))
                # The terminal works after the run: clear clears it.
                self.assertTrue(wait_until(lambda: dump.screen(term)[0] == "after-clear"), dump.screen(term))
                self.assertEqual([l for l in dump.screen(term) if l], ["after-clear"])
                term.close()
                self.terms.remove(term)

    @unittest.skipUnless(shutil.which("st"), "no st (Debian: stterm)")
    def test_st_delete_and_insert(self):
        # st sends Delete, Insert and their modified forms as other terminals do only in
        # keypad transmit mode, which rgs asks for.
        keys = ["Delete", "Insert", "ctrl+Delete", "shift+Delete", "ctrl+Insert"]
        s = script(self.cwd, "keys.rgs", sum([["GETKEY b k", "DISPSTR b"] for _ in keys], []) + ["STOP"])
        io = os.path.join(self.cwd, "io.txt")
        cmd = "%s %s; echo $? > status.txt; exec sleep 600" % (RGS, s)
        term = Emulator(self.x, ["st", "-o", io, "-g", "100x30", "-e", "sh", "-c", cmd], self.cwd,
                        self.env(LANG="C.UTF-8"))
        self.terms.append(term)
        self.assertTrue(wait_until(lambda: os.path.exists(io) and b"k" in open(io, "rb").read()))
        for k in keys:
            term.keys(k)
        self.assertEqual(self.status(), 0)
        # st writes its screen after what it logged: the last 30 lines of its file.
        mark = os.path.getsize(io)
        term.keys("shift+Print")
        self.assertTrue(wait_until(lambda: os.path.getsize(io) > mark))
        time.sleep(0.3)
        with open(io, "rb") as f:
            screen = [l.rstrip() for l in f.read()[mark:].decode("utf-8").split("\n")]
        self.assertEqual(screen[:10], ["k", " S", "k", " R", "k", " \u00f4", "k", " S", "k", " \u00c6"])


if __name__ == "__main__":
    RGS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
