#!/usr/bin/env python3
"""A script changed on disk while it runs: the next jump reads what its name names then.

The script stops at the debugger prompt (a DISPNUM without its operand raises error 5), the
driver changes the folder while the prompt waits, then answers g so that the next line, a GOTO,
reopens it. The changes: the file edited or replaced, a file of the exact typed name appearing
beside a match made without regard to case, an earlier match appearing, a symbolic link along
the path pointed elsewhere, a rename over the file, and an edit of the same size made right
after the file was read. That last one also runs on a file system whose times are whole seconds
(a loop-mounted ext2 image, when the driver may mount one), where the file's times cannot tell,
and on a FUSE mirror (bindfs) of a folder where the edit is made, which no watch can see.

A second kind of case changes the script while it loops without ever waiting: its output pipe
is left full, so rgs stands still in a write, the file is replaced, and once the pipe is read
the loop must end after the lines that were already written.

Each case runs three ways: with the stat checks of the start of a run, with the kernel's
watches from the start, and with RGS_LITERAL_REOPEN=1 (a real reopen at every jump).
The driver lets the change settle for a moment before it answers, as a person editing the
file would; --settle 0 answers at once.
Usage: edit_while_running.py --rgs BIN [--settle SECONDS]
"""
import argparse
import contextlib
import fcntl
import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

OLD = ["SET 1 7", "DISPNUM", "GOTO here", "DISPLAY wrong: no jump", "LBLhere", "DISPLAY old text", "STOP"]
# The first three lines stay as they are, so the read position before the jump lands on the GOTO
# whether the open file still shows the old bytes or the new ones.
NEW = OLD[:3] + ["DISPLAY wrong: no jump", "LBLold", "DISPLAY wrong: old place", "LBLhere",
                 "DISPLAY new text", "STOP"]
# The same size as OLD: only the text of one line differs.
SAME_SIZE = OLD[:5] + ["DISPLAY new text", "STOP"]


def report(code, text):
    values = f"{' %d ' % code:<14}{' 0 ':<14} 0"
    return ([text] if text else []) + ["Error!", values]


def prompt(name, answer=None):
    return f"FILE:{name}!DEBUG!MODE:>?" + (f" {answer}" if answer else "")


def encode(lines):
    return b"".join(line.encode() + b"\r\n" for line in lines)


def write(path, lines):
    with open(path, "wb") as f:
        f.write(encode(lines))


# Folders as the run starts: each returns the name rgs is given.
def exact(folder):
    write(os.path.join(folder, "T.RGS"), OLD)
    return "T.RGS"


def lower_case(folder):
    write(os.path.join(folder, "t.rgs"), OLD)
    return "T.RGS"


def linked(folder):
    for version, lines in (("v1", OLD), ("v2", NEW)):
        os.mkdir(os.path.join(folder, version))
        write(os.path.join(folder, version, "x.rgs"), lines)
    os.symlink("v1", os.path.join(folder, "cur"))
    return "cur/x.rgs"


# The changes, made while the prompt waits.
def edit_in_place(folder):
    write(os.path.join(folder, "T.RGS"), NEW)


def edit_same_size(folder):
    with open(os.path.join(folder, "T.RGS"), "r+b") as f:
        f.write(encode(SAME_SIZE))


def replace(folder):
    path = os.path.join(folder, "T.RGS")
    write(path + ".new", NEW)
    os.replace(path + ".new", path)


def rename_over_match(folder):
    write(os.path.join(folder, "new"), NEW)
    os.replace(os.path.join(folder, "new"), os.path.join(folder, "t.rgs"))


def new_exact_name(folder):
    write(os.path.join(folder, "T.RGS"), NEW)


def earlier_match(folder):
    write(os.path.join(folder, "T.rgs"), NEW)  # "T.rgs" comes before "t.rgs" in byte order


def repoint_link(folder):
    os.symlink("v2", os.path.join(folder, "cur.new"))
    os.replace(os.path.join(folder, "cur.new"), os.path.join(folder, "cur"))


def delete(folder):
    os.remove(os.path.join(folder, "T.RGS"))


def empty(folder):
    write(os.path.join(folder, "T.RGS"), [])


def unreadable(folder):
    os.chmod(os.path.join(folder, "T.RGS"), 0)


def again(code, text):
    # After an error the driver answers g once more, and the read after it fails again
    # until the keys run out: no file is open after a failed reopen.
    return {53: (52, "Bad file name or number"), 75: (52, "Bad file name or number")}.get(code, (code, text))


def tail(name, code, text):
    return report(code, text) + [prompt(name, "g")] + report(*again(code, text)) + [prompt(name)]


def errors(code, text):
    """The reports after the first, as standard error names them: the GOTO on line 3 fails;
    the next read fails on line 3 too, or on line 0 of a file reopened empty."""
    code2, text2 = again(code, text)
    return [(3, code, text), (0 if code == 62 else 3, code2, text2)]


NEW_TEXT = ["new text"]

# (name, folder as the run starts, change, expected transcript after the prefix, exit status;
# 4: the input ends at the debugger prompt after the reports that follow the change)
CASES = [
    ("edited in place", exact, edit_in_place, NEW_TEXT, 0),
    ("edited in place, same size", exact, edit_same_size, NEW_TEXT, 0),
    ("replaced by another file", exact, replace, NEW_TEXT, 0),
    ("renamed over a match made ignoring case", lower_case, rename_over_match, NEW_TEXT, 0),
    ("a file of the exact name beside a match", lower_case, new_exact_name, NEW_TEXT, 0),
    ("an earlier match ignoring case", lower_case, earlier_match, NEW_TEXT, 0),
    ("a symbolic link along the path pointed elsewhere", linked, repoint_link, NEW_TEXT, 0),
    ("deleted", exact, delete, tail("T.RGS", 53, "File not found"), 4),
    ("emptied", exact, empty, tail("T.RGS", 62, "Input past end of file"), 4),
    ("made unreadable", exact, unreadable, tail("T.RGS", 75, "Path/File access error"), 4),
]

MODES = [
    ("stat checks", {"RGS_WATCH_AFTER_MS": "100000000"}),
    ("kernel watches", {"RGS_WATCH_AFTER_MS": "0"}),
    ("real reopen", {"RGS_LITERAL_REOPEN": "1"}),
]


def wait_drained(pipe, proc):
    """Waits until the interpreter has taken every byte written to its input so far."""
    deadline = time.monotonic() + 10
    buf = bytearray(4)
    while time.monotonic() < deadline:
        fcntl.ioctl(pipe.fileno(), termios.FIONREAD, buf)
        if int.from_bytes(buf, sys.byteorder) == 0:
            return True
        if proc.poll() is not None:
            return False
        time.sleep(0.005)
    return False


def wait_script_read(proc, path):
    """Waits until the interpreter has read from the script at `path` since opening it, or
    holds it closed. Taking its input proves little on its own: the bytes of a pipe are
    taken at a statement boundary, which may come before a script read block by block has
    read its first line."""
    path = os.path.realpath(path)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        unread = False
        try:
            for fd in os.listdir(f"/proc/{proc.pid}/fd"):
                try:
                    if os.readlink(f"/proc/{proc.pid}/fd/{fd}") != path:
                        continue
                    with open(f"/proc/{proc.pid}/fdinfo/{fd}") as f:
                        unread = unread or f.readline().split() == ["pos:", "0"]
                except OSError:
                    continue  # closed meanwhile
        except OSError:
            return  # the process has ended: judging it tells
        if not unread:
            return
        time.sleep(0.005)


def environment(extra):
    env = dict(os.environ)
    for key in ("RGS_LITERAL_REOPEN", "RGS_WATCH_AFTER_MS"):
        env.pop(key, None)
    env.update(extra)
    return env


def opened_path(folder, name):
    """The path rgs opens for a name, as its messages give it: the name as typed when it
    names a file, otherwise the first match ignoring case."""
    if os.path.exists(os.path.join(folder, name)):
        return name
    matches = sorted(f for f in os.listdir(folder) if f.lower() == name.lower())
    return matches[0] if matches else name


def run_case(rgs, folder, start, change, env, settle):
    name = start(folder)
    opened = opened_path(folder, name)
    proc = subprocess.Popen([rgs, name], cwd=folder, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        # The first answer does not continue, so the prompt still waits once it is taken.
        proc.stdin.write(b"c\r")
        proc.stdin.flush()
        if not wait_drained(proc.stdin, proc):
            proc.kill()
            proc.communicate()
            return (name, opened), None, "the interpreter did not take its input", b""
        wait_script_read(proc, os.path.join(folder, opened))
        change(folder)
        time.sleep(settle)
        out, err = proc.communicate(b"g\rg\r", timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return (name, opened), None, "timed out", b""
    return (name, opened), proc.returncode, out.decode(), err


def judge(label, names, got_status, out, err, want_tail, status):
    name, opened = names
    lines = out.split("\n") if got_status is not None else []
    while lines and lines[-1] == "":
        lines.pop()
    prefix = report(5, "Illegal function call") + [prompt(name, "c"), "Last Command: DISPNUM",
                                                   prompt(name, "g")]
    want = prefix + want_tail
    # The transcript keeps the empty rows of the screen; only the written ones count.
    got = [line for line in lines if line]
    # Each report also names the file opened and the line on standard error.
    reports = [(2, 5, "Illegal function call")]
    if status == 4:
        codes = [int(l.split()[0]) for l in want_tail if l.startswith(" ")]
        reports += errors(codes[0], next(l for l in want_tail if l and not l.startswith(" ")))
    want_err = "".join(f"rgs: {opened}:{line}: error {code}: {text}\n" for line, code, text in reports)
    want_err = (want_err + ("rgs: input ended at the debugger prompt\n" if status == 4 else "")).encode()
    if got_status is not None and got == want and got_status == status and err == want_err:
        return 0
    print(f"FAIL {label}: status {got_status}, want {status}; stderr {err!r}")
    print("  got:  " + "\n        ".join(got if got_status is not None else [out]))
    print("  want: " + "\n        ".join(want))
    return 1


@contextlib.contextmanager
def whole_second_folder():
    """A folder on a freshly made ext2 file system with 128-byte inodes, whose times are
    whole seconds; None when it cannot be mounted here."""
    tmp = tempfile.mkdtemp()
    image, mount = os.path.join(tmp, "image"), os.path.join(tmp, "mnt")
    os.mkdir(mount)
    mounted = False
    try:
        if os.geteuid() == 0 and shutil.which("mkfs.ext2"):
            with open(image, "wb") as f:
                f.truncate(4 << 20)
            made = subprocess.run(["mkfs.ext2", "-q", "-F", "-I", "128", image],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            mounted = made.returncode == 0 and subprocess.run(
                ["mount", "-o", "loop", image, mount],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        yield mount if mounted else None
    finally:
        if mounted:
            subprocess.run(["umount", mount])
        shutil.rmtree(tmp)


def same_second_edit(rgs, env, settle, mode):
    """The same-size edit on a file system of whole-second times, made within the second in
    which rgs read the file: its times and size stay as they were."""
    with whole_second_folder() as folder:
        if folder is None:
            print("  (no whole-second file system could be mounted: that case is left out)")
            return 0
        # Start just after a second begins, so the read and the edit share that second.
        time.sleep(1.02 - time.time() % 1)
        name, status, out, err = run_case(rgs, folder, exact, edit_same_size, env, settle)
        return judge(f"same-size edit, whole-second times ({mode})", name, status, out, err, NEW_TEXT, 0)


@contextlib.contextmanager
def silent_folder():
    """A FUSE mirror of a folder (bindfs): changes made in the folder itself reach no watch
    on the mirror. Yields (folder, mirror), or None when no mirror can be mounted here."""
    tmp = tempfile.mkdtemp()
    src, mirror = os.path.join(tmp, "src"), os.path.join(tmp, "mirror")
    os.mkdir(src)
    os.mkdir(mirror)
    mounted = False
    try:
        if shutil.which("bindfs") and os.path.exists("/dev/fuse"):
            mounted = subprocess.run(["bindfs", src, mirror], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL).returncode == 0
        yield (src, mirror) if mounted else None
    finally:
        if mounted:
            if subprocess.run(["fusermount", "-u", mirror], stderr=subprocess.DEVNULL).returncode:
                subprocess.run(["umount", mirror])
        shutil.rmtree(tmp)


def edit_behind_mirror(rgs, env, settle, mode):
    """A script run from a FUSE mirror, edited in the mirrored folder: every jump must read it
    anew, since no change is reported."""
    with silent_folder() as folders:
        if folders is None:
            print("  (no FUSE mirror could be mounted: that case is left out)")
            return 0
        src, mirror = folders
        name, status, out, err = run_case(rgs, mirror, lambda _: exact(src),
                                          lambda _: edit_same_size(src), env, settle)
        return judge(f"same-size edit behind a FUSE mirror ({mode})", name, status, out, err, NEW_TEXT, 0)


LOOP_OLD = ["LBLtop", "DISPLAY old", "GOTO top"]
LOOP_NEW = ["LBLtop", "DISPLAY new", "STOP"]


def looping_edit(rgs, env, mode):
    """The script loops printing "old" and never waits; its output pipe is full when the
    file is replaced by one that prints "new" and stops. Only the lines written before the
    change may say "old": the pipe's bytes, the transcript's buffer and the screen."""
    pipe_size = 4096
    bound = (pipe_size + 65536) // len("old\n") + 25 + 2
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "L.RGS")
        write(path, LOOP_OLD)
        # The pipe is made small before rgs writes into it.
        rd, wr = os.pipe()
        fcntl.fcntl(rd, fcntl.F_SETPIPE_SZ, pipe_size)
        proc = subprocess.Popen([rgs, "L.RGS"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=wr, stderr=subprocess.PIPE)
        os.close(wr)
        reader = os.fdopen(rd, "rb")
        try:
            buf = bytearray(4)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and proc.poll() is None:
                fcntl.ioctl(rd, termios.FIONREAD, buf)
                if int.from_bytes(buf, sys.byteorder) >= pipe_size:
                    break
                time.sleep(0.005)
            write(path + ".new", LOOP_NEW)
            os.replace(path + ".new", path)
            # Well past the 10 ms after which a change must be seen, also under load.
            time.sleep(0.1)
            # A run that never sees the change writes without end: it is cut off past the
            # bound, or after 20 s.
            out = bytearray()
            deadline = time.monotonic() + 20
            while len(out) < 4 * bound * len("old\n") and time.monotonic() < deadline:
                if select.select([rd], [], [], 0.5)[0]:
                    chunk = os.read(rd, 65536)
                    if not chunk:
                        break
                    out += chunk
            else:
                proc.kill()
            proc.wait(timeout=20)
            err = proc.stderr.read()
        finally:
            reader.close()
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    lines = out.decode().split("\n")
    old = lines.count("old")
    if proc.returncode == 0 and "new" in lines and 0 < old <= bound and not err:
        return 0
    print(f"FAIL looping script ({mode}): status {proc.returncode}, {old} lines 'old' (at most {bound}), "
          f"'new' {'seen' if 'new' in lines else 'not seen'}; stderr {err!r}")
    return 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rgs", required=True)
    ap.add_argument("--settle", type=float, default=0.05)
    args = ap.parse_args()
    rgs = os.path.abspath(args.rgs)
    failures = 0
    for mode, extra in MODES:
        env = environment(extra)
        for name, start, change, want_tail, status in CASES:
            if change is unreadable and os.geteuid() == 0:
                continue  # the superuser reads every file
            with tempfile.TemporaryDirectory() as folder:
                typed, got_status, out, err = run_case(rgs, folder, start, change, env, args.settle)
            failures += judge(f"{name} ({mode})", typed, got_status, out, err, want_tail, status)
        failures += same_second_edit(rgs, env, args.settle, mode)
        failures += edit_behind_mirror(rgs, env, args.settle, mode)
        failures += looping_edit(rgs, env, mode)
    print("edit_while_running: " + ("all passed" if not failures else f"{failures} failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
