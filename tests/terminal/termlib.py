"""Running rgs for real: in a pseudo-terminal read by pyte, and headless for the model.

The headless transcript ends with the final 25 rows of the console, so a terminal
showing the same script and keys must show exactly those rows at the end.
"""
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import pyte


HERE = os.path.dirname(os.path.abspath(__file__))

# The screen here reads xterm's sequences; a CI job may run with no TERM at all, which
# would make every run a transcript.
if not os.environ.get("TERM"):
    os.environ["TERM"] = "xterm-256color"
# rgs writes the glyphs in the locale's character set, and the screens here read UTF-8; a
# test of another set gives its own environment.
os.environ["LANG"] = "C.UTF-8"
for _name in ("LC_ALL", "LC_CTYPE"):
    os.environ.pop(_name, None)


def keypad_strings():
    """The terminal's keypad transmit mode on and off (terminfo smkx, rmkx), as bytes."""
    def cap(name):
        return subprocess.run(["tput", name], capture_output=True).stdout
    return cap("smkx"), cap("rmkx")


def latin1_locale(folder):
    """The environment of a Latin-1 locale compiled into `folder`, or None when the locale
    sources are missing (Debian: locales)."""
    out = os.path.join(folder, "en_US.ISO-8859-1")
    subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1", out], capture_output=True)
    if not os.path.isdir(out):
        return None
    # The C library keeps the list LOCPATH names for each locale it opens, which the leak
    # checker of a sanitized build would report.
    suppressions = os.path.join(folder, "lsan-locpath.txt")
    with open(suppressions, "w") as f:
        f.write("leak:argz_add_sep\n")
    return {"LOCPATH": folder, "LANG": "en_US.ISO-8859-1", "LSAN_OPTIONS": "suppressions=" + suppressions}


def script(folder, name, lines):
    """Writes a script with CR LF line ends, each line text (as Latin-1) or bytes; its name."""
    data = b"".join((l if isinstance(l, bytes) else l.encode("latin-1")) + b"\r\n" for l in lines)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    return name


def transcript(rgs, args, keys, cwd):
    """The lines of a headless run's transcript."""
    p = subprocess.run([rgs] + args, input=keys, cwd=cwd, capture_output=True, timeout=60)
    return p.stdout.decode().split("\n")[:-1]


def headless_screen(rgs, args, keys, cwd, env=None):
    """The final screen of a headless run: its last 25 transcript lines."""
    p = subprocess.run([rgs] + args, input=keys, cwd=cwd, env=env, capture_output=True, timeout=10)
    lines = p.stdout.decode("utf-8").split("\n")[:-1]
    return lines[-25:], p.returncode


def set_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


class _Screen(pyte.Screen):
    """A pyte screen that answers cursor-position requests, or stays silent."""

    def __init__(self, cols, rows, term):
        super().__init__(cols, rows)
        self.term = term

    def write_process_input(self, data):
        if self.term.answer:
            os.write(self.term.master, data.encode())


class PtyRun:
    """rgs in a pseudo-terminal; its output is fed to a pyte screen as it comes."""

    def __init__(self, rgs, args, cwd, cols=80, rows=25, answer=True, before=b"", env=None, stdout=None,
                 controlling=True):
        self.answer = answer
        self.screen = _Screen(cols, rows, self)
        self.stream = pyte.ByteStream(self.screen)
        self.stream.feed(before)  # what the terminal showed before rgs started
        self.raw = bytearray()
        self.master, self.slave = os.openpty()
        set_size(self.slave, rows, cols)
        self.start_mode = termios.tcgetattr(self.slave)

        def child():
            os.setsid()
            if controlling:  # otherwise a hangup sends no SIGHUP: the input just ends
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.stty = subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True, text=True).stdout
        self.proc = subprocess.Popen([rgs] + args, cwd=cwd, stdin=self.slave,
                                     stdout=self.slave if stdout is None else stdout,
                                     stderr=self.slave, preexec_fn=child, env=env)
        self.started = time.monotonic()

    def pump(self, timeout=0.05):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def lines(self):
        return [l.rstrip() for l in self.screen.display]

    def text(self):
        return "\n".join(self.lines())

    def wait_for(self, pred, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if pred(self):
                return True
            self.pump()
        return pred(self)

    def send(self, data):
        os.write(self.master, data)

    def resize(self, rows, cols):
        self.screen.resize(rows, cols)
        set_size(self.slave, rows, cols)
        self.proc.send_signal(signal.SIGWINCH)

    def finish(self, timeout=15.0):
        end = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < end:
            self.pump()
        while self.pump(0.05):
            pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("rgs did not end")
        return self.proc.returncode

    def mode(self):
        return termios.tcgetattr(self.slave)

    def hang_up(self):
        """The terminal goes away: its master side is closed."""
        os.close(self.master)
        self.master = os.open(os.devnull, os.O_RDONLY)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)


class Pane:
    """An interactive bash (job control on) in a detached tmux session of a private server."""

    def __init__(self, tmux, cwd, cols=80, rows=30, env=None, link=None):
        """`link`: (delay, rate) of a relay between the pane and the shell, as a slow ssh
        connection is one (relay.py)."""
        self.tmux_bin = tmux
        self.sock = "rgs-test-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.cwd = cwd
        self.cols, self.rows = cols, rows
        shell_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cwd, "PS1": "$ ",
                     "HISTFILE": "/dev/null", "TERM": "screen", "SHELL": "/bin/sh", "LANG": "C.UTF-8"}
        shell_env.update(env or {})
        relay = ""
        if link:
            relay = "%s %s --delay %s --rate %s -- " % (sys.executable, os.path.join(HERE, "relay.py"), *link)
        cmd = "env -i %s %sbash --norc --noprofile -i" % (" ".join("%s='%s'" % kv for kv in shell_env.items()), relay)
        subprocess.run([tmux, "-L", self.sock, "-f", "/dev/null", "new-session", "-d", "-x", str(cols),
                        "-y", str(rows), "-s", "t", "-c", cwd, cmd], check=True)
        self.tmux("set-option", "-g", "history-limit", "5000")
        self.wait_for(lambda p: p.lines()[0].startswith("$"))

    def tmux(self, *args):
        return subprocess.run([self.tmux_bin, "-L", self.sock] + list(args), capture_output=True, text=True)

    def keys(self, *keys, literal=False):
        self.tmux("send-keys", "-t", "t", *(["-l"] if literal else []), *keys)

    def type(self, line):
        """Types a command line and Enter."""
        self.keys(line, literal=True)
        self.keys("Enter")

    def lines(self):
        out = self.tmux("capture-pane", "-p", "-t", "t").stdout
        lines = [l.rstrip() for l in out.split("\n")]
        return (lines + [""] * self.rows)[:self.rows]

    def history(self):
        """The scrollback and the screen, top to bottom, trailing blank lines dropped."""
        out = self.tmux("capture-pane", "-p", "-t", "t", "-S", "-", "-E", "-").stdout
        lines = [l.rstrip() for l in out.split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def cursor(self):
        """(row, column, visible), rows and columns from 1."""
        x, y, flag = self.tmux("display", "-p", "-t", "t", "#{cursor_x} #{cursor_y} #{cursor_flag}").stdout.split()
        return int(y) + 1, int(x) + 1, flag == "1"

    def resize(self, cols, rows):
        self.cols, self.rows = cols, rows
        self.tmux("resize-window", "-t", "t", "-x", str(cols), "-y", str(rows))

    def text(self):
        return "\n".join(self.lines())

    def wait_for(self, pred, timeout=20.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if pred(self):
                return True
            time.sleep(0.02)
        return pred(self)

    def close(self):
        self.tmux("kill-server")
        # The server leaves its socket behind; a test run makes hundreds of them.
        path = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid(), self.sock)
        try:
            os.unlink(path)
        except OSError:
            pass


class ShellCase(unittest.TestCase):
    """Panes with an interactive bash, in a folder of the test's own where `rgs` runs the
    program under test. The test program sets `rgs` and `tmux` from its arguments."""
    rgs = tmux = None

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name
        os.symlink(self.rgs, os.path.join(self.cwd, "rgs"))
        self.panes = []

    def tearDown(self):
        for p in self.panes:
            p.close()
        self.dir.cleanup()

    def pane(self, cols=80, rows=25, env=None, link=None):
        e = {"PATH": self.cwd + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        e.update(env or {})
        p = Pane(self.tmux, self.cwd, cols, rows, env=e, link=link)
        self.panes.append(p)
        return p
