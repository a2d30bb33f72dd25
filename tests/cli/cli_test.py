#!/usr/bin/env python3
"""rgs as a shell script or a CI job meets it: exit statuses, standard error, output files.

Every case of the table runs rgs once and checks its exit status, its standard error
byte for byte and its transcript; the scripts sound a tone first wherever the run gets
that far, so each way of ending also ends with the tone player and the audio thread
running (a thread left joinable at the exit would abort with "terminate called ..." on
standard error and status 134). Cases that need a signal, a pipe that closes or a
terminal follow the table.
Usage: cli_test.py RGS
"""
import fcntl
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from termlib import PtyRun  # noqa: E402

RGS = None

SCRIPTS = {
    "err.rgs": ["BEEP", "DIV 1 0", "STOP"],
    "loop.rgs": ["BEEP", "LBLa", "DISPLAY busy", "GOTO a"],
    "spin.rgs": ["DISPLAY line %d" % i for i in range(1, 31)] + ["LBLspin", "GOTO spin"],
    "short.rgs": ["BEEP", "DISPLAY hi", "STOP"],
    "key.rgs": ["BEEP", "DISPLAY waiting", "GETKEY 1", "DISPNUM 1", "STOP"],
    "victim.rgs": ["DISPLAY precious", "STOP"],
    "other.rgs": ["BEEP", "DISPLAY other", "STOP"],
    "run-me": ["DISPLAY no dot", "STOP"],
    "-dash.rgs": ["DISPLAY dash", "STOP"],
    "plain.txt": ["DISPLAY plain", "STOP"],
    "SHOUT.RGS": ["DISPLAY loud", "STOP"],
    "caf\u00e9\udcff.rgs": ["DIV 1 0", "STOP"],  # not UTF-8 throughout: a byte 0xFF after the é
}

REPORT_11 = ["Division by zero", "Error!", " 11            0             0", "FILE:err.rgs!DEBUG!MODE:>?"]
SEE_HELP = " (see rgs --help)\n"

# name, arguments, keys, standard output ("pipe" or a path), status, standard error
# (a string, or a compiled pattern), the first non-empty transcript rows (None last: and
# no other row holds text).
CASES = [
    ("error at a prompt the input never answers", ["err.rgs"], b"", "pipe", 4,
     "rgs: err.rgs:2: error 11: Division by zero\nrgs: input ended at the debugger prompt\n", REPORT_11),
    ("the path opened is named, after the case lookup", ["ERR"], b"", "pipe", 4,
     "rgs: err.rgs:2: error 11: Division by zero\nrgs: input ended at the debugger prompt\n",
     ["Division by zero", "Error!", " 11            0             0", "FILE:ERR.RGS!DEBUG!MODE:>?"]),
    ("a Ctrl+S prompt the input never answers", ["short.rgs"], b"\x13", "pipe", 3,
     "rgs: input ended\n", ["FILE:short.rgs!DEBUG!MODE:>?"]),
    ("a key the input never gives", ["key.rgs"], b"", "pipe", 3, "rgs: input ended\n", ["waiting"]),
    ("Ctrl+C in headless input", ["key.rgs"], b"a\x03", "pipe", -signal.SIGINT, "", ["waiting"]),
    ("STOP after a tone", ["short.rgs"], b"", "pipe", 0, "", ["hi"]),
    ("a missing script", ["gone.rgs"], b"", "pipe", 1,
     "rgs: cannot open gone.rgs: File not found (error 53)\n",
     ["File not found", "Error!", " 53            0             0"]),
    ("a missing script without a dot", ["gone"], b"", "pipe", 1,
     "rgs: cannot open gone.RGS: File not found (error 53)\n", ["File not found"]),
    ("a script without a dot that exists", ["run-me"], b"", "pipe", 0, "", ["no dot"]),
    ("-- ends the options", ["--", "-dash.rgs"], b"", "pipe", 0, "", ["dash"]),
    ("the transcript to a full disk", ["loop.rgs"], b"", "/dev/full", 5,
     "rgs: cannot write standard output: No space left on device\n", []),
    ("only the final screen to a full disk", ["short.rgs"], b"", "/dev/full", 5,
     "rgs: cannot write standard output: No space left on device\n", []),
    ("the WAV file to a full disk", ["--wav", "/dev/full", "short.rgs"], b"", "pipe", 5,
     "rgs: cannot write /dev/full: No space left on device\n", []),
    ("the trace to a full disk", ["--trace", "/dev/full", "loop.rgs"], b"", "pipe", 5,
     "rgs: cannot write /dev/full: No space left on device\n", []),
    ("--trace naming a script", ["--trace", "victim.rgs"], b"", "pipe", 2,
     "rgs: --trace victim.rgs would overwrite a script\n", []),
    ("--trace naming a script in capitals", ["--trace", "SHOUT.RGS", "other.rgs"], b"", "pipe", 2,
     "rgs: --trace SHOUT.RGS would overwrite a script\n", []),
    ("--wav naming another script", ["--wav", "victim.rgs", "other.rgs"], b"", "pipe", 2,
     "rgs: --wav victim.rgs would overwrite a script\n", []),
    ("--wav naming another script through a link", ["--wav", "tone.wav", "other.rgs"], b"", "pipe", 2,
     "rgs: --wav tone.wav would overwrite a script\n", []),
    ("--trace naming the script itself", ["--trace", "plain.txt", "plain.txt"], b"", "pipe", 2,
     "rgs: --trace plain.txt is the script itself\n", []),
    ("--wav naming the script through a link", ["--wav", "link.wav", "plain.txt"], b"", "pipe", 2,
     "rgs: --wav link.wav is the script itself\n", []),
    ("--trace naming the script typed at the prompt", ["--trace", "plain.txt"], b"plain.txt\r", "pipe", 2,
     "rgs: --trace plain.txt is the script itself\n", []),
    ("--trace into a missing directory", ["--trace", "/nonexistent/t.txt", "short.rgs"], b"", "pipe", 2,
     "rgs: cannot create /nonexistent/t.txt: No such file or directory\n", []),
    ("--wav into a missing directory", ["--wav", "/nonexistent/t.wav", "short.rgs"], b"", "pipe", 2,
     "rgs: cannot create /nonexistent/t.wav: No such file or directory\n", []),
    ("an unknown option", ["--colour", "short.rgs"], b"", "pipe", 2,
     "rgs: unknown option --colour" + SEE_HELP, []),
    ("an option without its value", ["short.rgs", "--wav"], b"", "pipe", 2,
     "rgs: option --wav needs a file name" + SEE_HELP, []),
    ("an option with an empty value", ["--trace=", "short.rgs"], b"", "pipe", 2,
     "rgs: option --trace needs a file name" + SEE_HELP, []),
    ("a bad console width", ["--columns", "60", "short.rgs"], b"", "pipe", 2,
     "rgs: option --columns takes 40 or 80, not 60" + SEE_HELP, []),
    ("an extra argument", ["short.rgs", "other.rgs"], b"", "pipe", 2,
     "rgs: extra argument other.rgs" + SEE_HELP, []),
    ("--check without a script", ["--check"], b"", "pipe", 2,
     "rgs: option --check needs a script" + SEE_HELP, []),
    ("the version", ["--version"], b"", "pipe", 0, "", [re.compile(r"rgs \d+\.\d+\.\d+"),
                                                       re.compile(r"sound: .+")]),
    ("the version, short", ["-V"], b"", "pipe", 0, "", [re.compile(r"rgs \d+\.\d+\.\d+")]),
    ("the usage, short", ["-h"], b"", "pipe", 0, "", [re.compile(r"usage: rgs .*")]),
    # A folder is an existing path: its own error, under the name as given.
    # A name that is not UTF-8 shows as its code page 437 characters, as such a script would.
    ("a script argument that is not UTF-8", ["caf\u00e9\udcff.rgs"], b"g\r", "pipe", 0,
     "rgs: caf\u00e9\ufffd.rgs:1: error 11: Division by zero\n",
     REPORT_11[:3] + ["FILE:caf\u251c\u2310 .rgs!DEBUG!MODE:>? g", None]),
    ("a folder as the script", ["games"], b"", "pipe", 1,
     "rgs: cannot open games: Path/File access error (error 75)\n",
     ["Path/File access error", "Error!", " 75            0             0", None]),
    ("a folder to check", ["--check", "games", "short.rgs"], b"", "pipe", 2,
     "rgs: cannot read games: Path/File access error (error 75)\n", []),
    ("a missing script to check", ["--check", "gone"], b"", "pipe", 2,
     "rgs: cannot read gone.RGS: File not found (error 53)\n", []),
    # With --errors=exit the first report ends the run; the keys left are not answers.
    ("--errors=exit at the first error", ["--errors=exit", "err.rgs"], b"g\r", "pipe", 4,
     "rgs: err.rgs:2: error 11: Division by zero\n", REPORT_11[:3] + [None]),
    ("--errors=exit after a Ctrl+S prompt", ["--errors=exit", "err.rgs"], b"\x13g\r", "pipe", 4,
     "rgs: err.rgs:2: error 11: Division by zero\n",
     ["FILE:err.rgs!DEBUG!MODE:>? g"] + REPORT_11[:3] + [None]),
    ("--errors=exit in a run without an error", ["--errors=exit", "short.rgs"], b"", "pipe", 0, "", ["hi", None]),
    # --check and --lsp take none of the options of a run: nothing is created.
    ("--trace with --check", ["--trace", "t.txt", "--check", "short.rgs"], b"", "pipe", 2,
     "rgs: option --trace cannot be used with --check" + SEE_HELP, []),
    ("--wav with --check", ["--check", "short.rgs", "--wav=t.wav"], b"", "pipe", 2,
     "rgs: option --wav cannot be used with --check" + SEE_HELP, []),
    ("--errors=exit with --check", ["--check", "--errors=exit", "short.rgs"], b"", "pipe", 2,
     "rgs: option --errors=exit cannot be used with --check" + SEE_HELP, []),
    ("--lsp with a script", ["--lsp", "short.rgs"], b"", "pipe", 2,
     "rgs: option --lsp takes no script, not short.rgs" + SEE_HELP, []),
    ("--lsp with --trace", ["--trace", "t.txt", "--lsp"], b"", "pipe", 2,
     "rgs: option --trace cannot be used with --lsp" + SEE_HELP, []),
    ("--lsp with --check", ["--lsp", "--check", "short.rgs"], b"", "pipe", 2,
     "rgs: options --check and --lsp cannot be used together" + SEE_HELP, []),
    ("an unknown value of --errors", ["--errors=debug", "short.rgs"], b"", "pipe", 2,
     "rgs: option --errors takes exit, not debug" + SEE_HELP, []),
    # What these print is their result: lost, it is a failed write, not a success.
    ("the usage to a full disk", ["--help"], b"", "/dev/full", 5,
     "rgs: cannot write standard output: No space left on device\n", []),
    ("the version to a full disk", ["--version"], b"", "/dev/full", 5,
     "rgs: cannot write standard output: No space left on device\n", []),
    ("--check's findings to a full disk", ["--check", "loop.rgs"], b"", "/dev/full", 5,
     "rgs: cannot write standard output: No space left on device\n", []),
]


def write_scripts(folder):
    for name, lines in SCRIPTS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"".join(l.encode() + b"\r\n" for l in lines))
    os.symlink("plain.txt", os.path.join(folder, "link.wav"))
    os.symlink("victim.rgs", os.path.join(folder, "tone.wav"))
    os.mkdir(os.path.join(folder, "games"))


def snapshot(folder):
    got = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            got[name] = sorted(os.listdir(path))
            continue
        with open(path, "rb") as f:
            got[name] = f.read()
    return got


def rows_match(rows, want):
    got = [r for r in rows if r]
    if want and want[-1] is None:
        want = want[:-1]
        if len(got) != len(want):
            return False
    if len(got) < len(want):
        return False
    return all(w.fullmatch(g) if isinstance(w, re.Pattern) else g == w for g, w in zip(got, want))


def run_table():
    problems = []
    for name, args, keys, out, status, err, rows in CASES:
        with tempfile.TemporaryDirectory() as folder:
            write_scripts(folder)
            before = snapshot(folder)
            env = dict(os.environ)
            env.pop("SHELL", None)
            # The keys as a regular file: each is seen at the same statement every run.
            keys_file = os.path.join(os.path.dirname(folder), os.path.basename(folder) + ".keys")
            with open(keys_file, "wb") as f:
                f.write(keys)
            with open(out, "wb") if out != "pipe" else open(os.devnull, "rb") as sink, open(keys_file, "rb") as k:
                p = subprocess.run([RGS] + args, stdin=k, cwd=folder, env=env, timeout=30,
                                   stdout=subprocess.PIPE if out == "pipe" else sink, stderr=subprocess.PIPE)
            os.remove(keys_file)
            text = (p.stdout or b"").decode("utf-8", "replace")
            got_err = p.stderr.decode("utf-8", "replace")
            where = f"{name} (rgs {' '.join(args)}): "
            if p.returncode != status:
                problems.append(where + f"status {p.returncode}, expected {status}; stderr {got_err!r}")
            if got_err != err:
                problems.append(where + f"stderr {got_err!r}, expected {err!r}")
            if not rows_match(text.split("\n"), rows):
                problems.append(where + f"transcript {text[:300]!r}")
            if status == 2 and text:
                problems.append(where + f"a usage error wrote {text[:100]!r} on standard output")
            # Nothing in the folder changes: scripts untouched, no output file left behind.
            after = snapshot(folder)
            if status in (1, 2) and after != before:
                changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
                problems.append(where + f"files changed: {changed}")
    return problems


def trace_of_a_script_not_found():
    """The error that ends a run whose script cannot be opened is traced like any other."""
    problems = []
    for name, args, keys in (("named on the command line", ["gone"], b""),
                             ("typed at the prompt", [], b"gone\r")):
        with tempfile.TemporaryDirectory() as folder:
            p = subprocess.run([RGS, "--trace", "t.txt"] + args, cwd=folder, input=keys,
                               capture_output=True, timeout=30)
            with open(os.path.join(folder, "t.txt"), "rb") as f:
                got = f.read()
            if p.returncode != 1 or got != b"error 53\n":
                problems.append(f"trace of a script not found, {name}: status {p.returncode}, trace {got!r}")
    return problems


def help_and_version():
    """-h and -V print what --help and --version print; the usage ends by naming the
    manual pages, and the version's first line is the program and its version alone."""
    problems = []
    out = {a: subprocess.run([RGS, a], capture_output=True, text=True, timeout=30) for a in ("-h", "--help", "-V", "--version")}
    for short, long in (("-h", "--help"), ("-V", "--version")):
        if (out[short].returncode, out[short].stdout) != (0, out[long].stdout) or out[short].stderr:
            problems.append(f"{short} is not {long}: {out[short]}")
    last = out["--help"].stdout.rstrip("\n").split("\n")[-1]
    if "rgs(1)" not in last or "rgs-script(7)" not in last:
        problems.append(f"--help does not end by naming rgs(1) and rgs-script(7): {last!r}")
    if not re.fullmatch(r"rgs \d+\.\d+\.\d+", out["--version"].stdout.split("\n")[0]):
        problems.append(f"--version begins {out['--version'].stdout[:40]!r}")
    return problems


def outputs_to_a_fifo():
    """--trace and --wav into a FIFO that a reader already holds open: the reader gets the
    whole output, and the run does not wait for a second reader."""
    problems = []
    for option, want in (("--trace", lambda got: got == b"1: BEEP\n2: DISPLAY hi\n3: STOP\n"),
                         ("--wav", lambda got: got[:4] == b"RIFF" and got[8:12] == b"WAVE")):
        with tempfile.TemporaryDirectory() as folder:
            write_scripts(folder)
            fifo = os.path.join(folder, "out.fifo")
            os.mkfifo(fifo)
            got = []
            reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()), daemon=True)
            reader.start()
            p = subprocess.Popen([RGS, option, "out.fifo", "short.rgs"], cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                _, err = p.communicate(timeout=15)
            except subprocess.TimeoutExpired:
                p.kill()
                _, err = p.communicate()
            reader.join(timeout=5)
            if reader.is_alive():
                with open(fifo, "wb"):
                    pass  # lets the reader go
                reader.join()
            data = got[0] if got else b""
            if p.returncode != 0 or err or not want(data):
                problems.append(f"{option} into a FIFO: status {p.returncode}, stderr {err!r}, the reader got {data[:60]!r}")
    return problems


def start(args, folder, keys_pipe=True, **kw):
    env = dict(os.environ)
    env.pop("SHELL", None)
    return subprocess.Popen([RGS] + args, cwd=folder, env=env, stdin=subprocess.PIPE if keys_pipe else None,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def wait_for_file(path, text, proc, timeout=15):
    """Waits until the file holds `text` (the trace is written before rgs stands still)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end and proc.poll() is None:
        if os.path.exists(path):
            with open(path, "rb") as f:
                if text in f.read():
                    return True
        time.sleep(0.01)
    return False


def signals_end_the_run():
    """SIGTERM, SIGHUP and SIGINT end a headless run by that signal, with its final screen."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        write_scripts(folder)
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            trace = sig.name + ".txt"
            p = start(["--trace", trace, "key.rgs"], folder)
            if not wait_for_file(os.path.join(folder, trace), b"GETKEY", p):
                problems.append(f"{sig.name}: the run never waited for its key")
            p.send_signal(sig)
            p.wait(timeout=15)  # the keys stay open: the end of input would end the run too
            out, err = p.stdout.read(), p.stderr.read()
            for f in (p.stdin, p.stdout, p.stderr):
                f.close()
            rows = out.decode().split("\n")[:-1]
            if p.returncode != -sig or err or len(rows) != 25 or rows[0] != "waiting":
                problems.append(f"{sig.name}: status {p.returncode}, stderr {err!r}, rows {rows[:3]}")
    return problems


def signals_end_blocked_runs():
    """SIGTERM ends the run also while its transcript waits for a reader that takes nothing,
    and while EXEC waits for a command (as at its default, before rgs caught it)."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        write_scripts(folder)
        with open(os.path.join(folder, "exec.rgs"), "wb") as f:
            f.write(b"DISPLAY before\r\nEXEC echo started; echo $$ > cmd.pid; exec sleep 30\r\nSTOP\r\n")
        rd, wr = os.pipe()
        try:
            env = dict(os.environ, SHELL="/bin/sh")
            for name, script, out in (("a reader that takes nothing", "loop.rgs", wr),
                                      ("a command that runs on", "exec.rgs", subprocess.PIPE)):
                p = subprocess.Popen([RGS, "--trace", "t.txt", script], cwd=folder, env=env, stdin=subprocess.PIPE,
                                     stdout=out, stderr=subprocess.PIPE)
                # Standing still: the pipe full (the trace is written as the run goes), or the command started.
                mark = b"GOTO" if script == "loop.rgs" else b"EXEC"
                if not wait_for_file(os.path.join(folder, "t.txt"), mark, p):
                    problems.append(f"{name}: the run never got going")
                time.sleep(0.3)
                p.send_signal(signal.SIGTERM)
                try:
                    # Far less than the command's 30 s, with room for a loaded machine.
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
                    problems.append(f"{name}: still running 10 s after SIGTERM")
                err = p.stderr.read()
                for f in (p.stdin, p.stdout, p.stderr):
                    if f:
                        f.close()
                if p.returncode != -signal.SIGTERM or err:
                    problems.append(f"{name}: status {p.returncode}, stderr {err!r}")
                os.remove(os.path.join(folder, "t.txt"))
                # The command outlives rgs, as under system(3); it is not left behind here.
                pid_file = os.path.join(folder, "cmd.pid")
                if os.path.exists(pid_file):
                    with open(pid_file) as f:
                        try:
                            os.kill(int(f.read()), signal.SIGKILL)
                        except (ValueError, ProcessLookupError):
                            pass
        finally:
            os.close(rd)
            os.close(wr)
    return problems


def signal_before_a_delay():
    """A signal that comes after the look at the statement boundary and before the sleep
    (here while the DELAY's trace line waits for room in a full pipe) ends the run at once."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "delay.rgs"), "wb") as f:
            f.write(b"DELAY 30\r\nSTOP\r\n")
        fifo = os.path.join(folder, "trace.fifo")
        os.mkfifo(fifo)
        held = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)  # reader and filler at once
        try:
            fcntl.fcntl(held, 1031, 4096)  # F_SETPIPE_SZ: one page to fill
            try:
                while os.write(held, b"#" * 4096):
                    pass
            except BlockingIOError:
                pass
            p = start(["--trace", fifo, "delay.rgs"], folder)
            # The run stands in the write of "1: DELAY 30", its first flush.
            end = time.monotonic() + 10
            while time.monotonic() < end and p.poll() is None:
                with open(f"/proc/{p.pid}/syscall") as f:
                    if f.read().split()[0] == "1":
                        break
                time.sleep(0.01)
            else:
                problems.append("signal before a delay: the run never stood in its trace write")
            p.send_signal(signal.SIGTERM)
            time.sleep(0.1)
            sent = time.monotonic()
            try:
                while True:
                    os.read(held, 65536)  # room again: the write goes through, the DELAY starts
            except BlockingIOError:
                pass
            try:
                p.wait(timeout=15)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                problems.append("signal before a delay: still running 15 s after SIGTERM")
            took = time.monotonic() - sent
            for f in (p.stdin, p.stdout, p.stderr):
                f.close()
            if p.returncode != -signal.SIGTERM or took > 10:  # the DELAY is 30 s
                problems.append(f"signal before a delay: status {p.returncode} after {took:.2f} s")
        finally:
            os.close(held)
    return problems


def tone_waits_end_at_once():
    """A signal ends the wait for queued tones at once: at STOP, and for room in a full queue."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        cases = [
            # 20 tones of 10 ticks: some 11 seconds of waiting at STOP.
            ("at STOP", ["BEEP"] * 20 + ["STOP"], b"21: STOP"),
            # The 34th tone finds 32 waiting and waits for room.
            ("for room", ["BEEP"] * 40 + ["STOP"], b"34: BEEP"),
        ]
        for name, lines, mark in cases:
            script, trace, wav = (os.path.join(folder, name.replace(" ", "_") + x) for x in (".rgs", ".txt", ".wav"))
            with open(script, "wb") as f:
                f.write(b"".join(l.encode() + b"\r\n" for l in lines))
            p = start(["--trace", trace, "--wav", wav, script], folder)
            if not wait_for_file(trace, mark, p):
                problems.append(f"{name}: the trace never showed {mark!r}")
            # The trace line comes just before the wait: by now the run stands in it, and the
            # WAV holds the tones up to here on the script's clock.
            time.sleep(0.2)
            sent = time.monotonic()
            p.send_signal(signal.SIGTERM)
            try:
                out, err = p.communicate(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.communicate()
                problems.append(f"{name}: still waiting 5 s after SIGTERM")
                continue
            took = time.monotonic() - sent
            wav = os.path.getsize(wav)
            # The WAV holds the run up to the signal: far less than the tones queued.
            if p.returncode != -signal.SIGTERM or err or took > 3 or not 44 < wav < 44 + 2 * 44100 * 5:
                problems.append(f"{name}: status {p.returncode}, stderr {err!r}, {took:.2f} s, WAV {wav} bytes")
    return problems


def closed_pipe():
    """The reader of the transcript goes away: SIGPIPE ignored gives status 5 at once; at its
    default the run ends by it."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        write_scripts(folder)
        for ignored in (True, False):
            def child():
                signal.signal(signal.SIGPIPE, signal.SIG_IGN if ignored else signal.SIG_DFL)
            p = start(["loop.rgs"], folder, restore_signals=False, preexec_fn=child)
            first = p.stdout.readline()
            p.stdout.close()  # as `| head -1` does
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                problems.append(f"SIGPIPE ignored={ignored}: still running after the pipe closed")
                continue
            err = p.stderr.read()
            p.stderr.close()
            want = (5, b"rgs: cannot write standard output: Broken pipe\n") if ignored else (-signal.SIGPIPE, b"")
            if (p.returncode, err) != want or first != b"busy\n":
                problems.append(f"SIGPIPE ignored={ignored}: status {p.returncode}, stderr {err!r}, first {first!r}")
    return problems


def transcript_while_running():
    """The rows that have left the window reach the reader while the script goes on
    running without ever waiting, whether the keys come from a file or a pipe; SIGTERM
    then adds the final screen."""
    problems = []
    left = b"".join(b"line %d\n" % i for i in range(1, 8))
    with tempfile.TemporaryDirectory() as folder:
        write_scripts(folder)
        for keys in ("file", "pipe"):
            with open(os.path.join(folder, "spin.rgs"), "rb") as keys_file:
                p = subprocess.Popen([RGS, "spin.rgs"], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.PIPE if keys == "pipe" else keys_file)
                got = b""
                end = time.monotonic() + 15
                while len(got) < len(left) and time.monotonic() < end:
                    ready = select.select([p.stdout], [], [], 0.1)[0]
                    if ready:
                        chunk = os.read(p.stdout.fileno(), 4096)
                        if not chunk:
                            break
                        got += chunk
                early = got if p.poll() is None else b""
                p.terminate()
                out, err = p.communicate(timeout=15)
                got += out
            rows = got.split(b"\n")[:-1]
            if not early.startswith(left):
                problems.append(f"keys from a {keys}: written while it ran: {early!r}")
            elif p.returncode != -signal.SIGTERM or err or len(rows) != 7 + 25 or rows[7] != b"line 8":
                problems.append(f"keys from a {keys}: status {p.returncode}, stderr {err!r}, rows {rows[:9]}")
    return problems


def ended(run, timeout=15):
    """The status of a run in a terminal once it has ended; None (and the session killed)
    when it is still going after `timeout` seconds."""
    end = time.monotonic() + timeout
    while run.proc.poll() is None and time.monotonic() < end:
        run.pump()
    if run.proc.poll() is None:
        os.killpg(run.proc.pid, signal.SIGKILL)  # the session PtyRun made: the shell and rgs
        run.proc.wait()
        return None
    while run.pump(0.05):
        pass
    return run.proc.returncode


def terminal_cases():
    """In a terminal: Ctrl+C stops a shell loop that runs rgs, and a usage error found after
    the terminal's threads have started still ends cleanly."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        write_scripts(folder)
        loop = f"while :; do '{RGS}' loop.rgs; echo again; done"
        run = PtyRun("/bin/sh", ["-c", loop], folder)
        try:
            if not run.wait_for(lambda r: "busy" in r.text()):
                problems.append("shell loop: rgs never ran: " + run.text())
            run.send(b"\x03")
            status = ended(run)
            if status != -signal.SIGINT or b"again" in bytes(run.raw):
                problems.append(f"shell loop: the shell ended with {status}: {run.text()!r}")
        finally:
            run.close()
        run = PtyRun(RGS, ["--trace", "plain.txt"], folder)
        try:
            run.wait_for(lambda r: "FILENAME?" in r.text())
            run.send(b"plain.txt\r")
            status = ended(run)
            raw = bytes(run.raw)
            if status != 2 or b"is the script itself" not in raw or b"terminate" in raw:
                problems.append(f"prompt in a terminal: status {status}, output {raw[-300:]!r}")
            with open(os.path.join(folder, "plain.txt"), "rb") as f:
                if f.read() != b"DISPLAY plain\r\nSTOP\r\n":
                    problems.append("prompt in a terminal: the script was written")
        finally:
            run.close()
        # A terminal that cannot place the cursor gets a transcript, but is still a
        # terminal: EXEC runs on it, and error reports stay off standard error.
        with open(os.path.join(folder, "dumb.rgs"), "wb") as f:
            f.write(b"EXEC test -t 0 && echo keys-from-the-terminal\r\nDIV 1 0\r\nSTOP\r\n")
        run = PtyRun(RGS, ["dumb.rgs"], folder, env=dict(os.environ, TERM="dumb", SHELL="/bin/sh"))
        try:
            run.wait_for(lambda r: "MODE:>?" in r.text())
            run.send(b"g\r")
            status = ended(run)
            raw = bytes(run.raw)
            if status != 0 or b"keys-from-the-terminal" not in raw or b"error 11" in raw:
                problems.append(f"dumb terminal: status {status}, output {raw[-400:]!r}")
        finally:
            run.close()
    return problems


def main():
    global RGS
    RGS = os.path.abspath(sys.argv[1])
    # A shell started in the background ignores SIGINT, and so would the shells started
    # here: the loop that Ctrl+C must stop needs it at its default.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    problems = (run_table() + signals_end_the_run() + signals_end_blocked_runs() + signal_before_a_delay() + tone_waits_end_at_once() +
                closed_pipe() + transcript_while_running() + terminal_cases() + trace_of_a_script_not_found() + outputs_to_a_fifo() +
                help_and_version())
    print("\n".join(problems) if problems else f"cli: {len(CASES)} table cases and the signal, pipe and terminal cases passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
