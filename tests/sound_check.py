#!/usr/bin/env python3
"""Sound checks on the built interpreter: what --wav renders, and DELAY's processor time.

The WAV file is measured, not compared: each tone's frequency and duration are found from
the samples (a square wave that starts high at the tone's first sample) and checked against
the tone that was asked for, within 1 Hz and one sample period.
Usage: sound_check.py --rgs BIN
"""
import argparse
import os
import pty
import random
import select
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

RATE = 44100
TICK = 65536 / 1193182  # seconds


def run(rgs, folder, lines, args=(), env_extra=None):
    script = os.path.join(folder, "t.rgs")
    with open(script, "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in lines))
    env = dict(os.environ)
    env.pop("SHELL", None)
    env.update(env_extra or {})
    started = time.monotonic()
    p = subprocess.Popen([rgs, *args, "t.rgs"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.monotonic() - started
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read()
    p.stderr.close()
    if p.returncode != 0 or err:
        raise AssertionError(f"rgs ended with {p.returncode}: {err!r}")
    return elapsed, usage.ru_utime + usage.ru_stime


def in_terminal(rgs, folder, args, keys, after, prompt=None, limit=20):
    """Runs rgs with `args` on a pseudo-terminal and types `keys` `after` seconds after the
    start, or after `prompt` has shown when one is given; returns the exit status, the
    seconds the run took and what it drew (a run still going at `limit` is killed)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.setdefault("TERM", "xterm")
        os.execv(rgs, [rgs] + args)
    started = time.monotonic()
    shown = None if prompt else started
    out = bytearray()
    typed = False
    while time.monotonic() - started < limit:
        if shown is None and prompt in out:
            shown = time.monotonic()
        if not typed and shown is not None and time.monotonic() - shown >= after:
            os.write(fd, keys)
            typed = True
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            out += data
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), time.monotonic() - started, bytes(out)


def ctrl_c_in_terminal(rgs, folder, lines, after):
    """A script on a pseudo-terminal, with a key and Ctrl+C typed after `after` seconds."""
    with open(os.path.join(folder, "t.rgs"), "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in lines))
    return in_terminal(rgs, folder, ["t.rgs"], b"x\x03", after, limit=5)


def sample(unit):
    """The first sample of a unit of the tone player (1/32 of a tick)."""
    return (unit * 1024 * RATE * 2 + 596591) // (2 * 596591)


def script_clock(rgs, folder, runs=24):
    """A headless run renders its WAV on the script's own clock: runs at once, each with its
    key typed after a different pause, a busy loop and a command of a different length,
    give one file byte for byte, with each tone where that clock puts it."""
    lines = (["BEEP", "SET 1 0", "LBLbusy", "INC 1 1", "IF 1 3000 done", "GOTO busy", "LBLdone",
              "GETKEY 2 Key:", "ALERT", "DELAY 0.7", "EXEC sleep 0.0$(($$ % 9))", "BEEP", "STOP"])
    with open(os.path.join(folder, "clock.rgs"), "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in lines))
    env = dict(os.environ, SHELL="/bin/sh")
    failures = []

    def one(i):
        p = subprocess.Popen([rgs, "--wav", f"clock{i}.wav", "clock.rgs"], cwd=folder, env=env,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(random.uniform(0, 0.3))  # the key comes late, and later in some runs
        _, err = p.communicate(b"k", timeout=60)
        if p.returncode != 0 or err:
            failures.append(f"run {i}: status {p.returncode}, {err!r}")

    threads = [threading.Thread(target=one, args=(i,)) for i in range(runs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        return [f"script clock: {f}" for f in failures]
    files = []
    for i in range(runs):
        with open(os.path.join(folder, f"clock{i}.wav"), "rb") as f:
            files.append(f.read())
    problems = []
    differ = [i for i in range(runs) if files[i] != files[0]]
    if differ:
        problems.append(f"script clock: runs {differ} gave other files than run 0, of {runs}")
    # The key and the busy loop take no time: ALERT follows BEEP at unit 320; DELAY 0.7
    # reaches unit 407, and EXEC's stop at the next tick (416) cuts the first ALERT tone,
    # drops the rest and takes no time itself; the last BEEP starts there.
    got = [(round(hz), a, b) for hz, a, b in tones(read_wav(os.path.join(folder, "clock0.wav")))]
    want = [(400, sample(0), sample(320)), (467, sample(320), sample(416)), (400, sample(416), sample(736))]
    if got != want or len(files[0]) != 44 + 2 * sample(736):
        problems.append(f"script clock: tones {got}, expected {want}; {len(files[0])} bytes")
    return problems


def wall_clock_in_a_terminal(rgs, folder):
    """In a terminal the WAV follows the wall clock: a tone queued after a key typed half a
    second in starts no earlier than that; headless, the wait for the key takes no time."""
    lines = ["GETKEY 1 Key:", "BEEP", "STOP"]
    with open(os.path.join(folder, "late.rgs"), "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in lines))
    # The key goes half a second after the prompt shows, which is after the clock started.
    in_terminal(rgs, folder, ["--wav", "late_tty.wav", "late.rgs"], b"k", 0.5, prompt=b"Key:")
    p = subprocess.Popen([rgs, "--wav", "late_pipe.wav", "late.rgs"], cwd=folder, stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    p.communicate(b"k", timeout=30)
    problems = []
    tty = tones(read_wav(os.path.join(folder, "late_tty.wav")))
    pipe = tones(read_wav(os.path.join(folder, "late_pipe.wav")))
    if len(tty) != 1 or tty[0][1] < RATE * 45 // 100:
        problems.append(f"in a terminal, the tone after a key typed at 0.5 s: {tty}")
    if [(round(hz), a, b) for hz, a, b in pipe] != [(400, 0, sample(320))]:
        problems.append(f"headless, the tone after a key that came at 0.5 s: {pipe}")
    return problems


def read_wav(path):
    with wave.open(path) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE), \
            "not 44100 Hz mono 16-bit"
        n = w.getnframes()
        return struct.unpack(f"<{n}h", w.readframes(n))


def sign(v):
    return 1 if v > 0 else -1


def square(n, start, hz):
    """The sign of a square wave of `hz` that starts high at sample `start`."""
    return 1 if int((n - start) * 2 * hz / RATE) % 2 == 0 else -1


def fit_hz(edges):
    """Frequency from evenly spaced edges (least squares over their half periods)."""
    k = range(len(edges))
    mk, me = sum(k) / len(edges), sum(edges) / len(edges)
    slope = sum((i - mk) * (e - me) for i, e in zip(k, edges)) / sum((i - mk) ** 2 for i in k)
    return RATE / (2 * slope)


def tones(samples):
    """[(hz, start, end)] for every tone in the file, in samples."""
    found = []
    n = 0
    while n < len(samples):
        if samples[n] == 0:
            n += 1
            continue
        run_start = n
        while n < len(samples) and samples[n] != 0:
            n += 1
        run_end = n
        edges = [i for i in range(run_start + 1, run_end)
                 if sign(samples[i]) != sign(samples[i - 1])]
        # Split the edges where the half period changes: each group is one tone.
        groups, cur = [], [edges[0]]
        for a, b, c in zip(edges, edges[1:], edges[2:]):
            if abs((c - b) - (b - a)) > 1.5:
                groups.append(cur)
                cur = []
            cur.append(b)
        cur.append(edges[-1])
        groups.append(cur)
        groups = [g[1:-1] for g in groups if len(g) > 8]  # drop the edges beside a boundary
        hzs = [fit_hz(g) for g in groups]
        starts = [run_start]
        for i in range(1, len(groups)):
            # The boundary is where the old tone's wave gives way to the new one's.
            lo, hi = groups[i - 1][-1], groups[i][0] + 1
            window = range(lo, groups[i][0] + int(4 * RATE / hzs[i]))

            def mismatches(b):
                return sum(sign(samples[m]) != (square(m, starts[-1], hzs[i - 1]) if m < b
                                                else square(m, b, hzs[i])) for m in window)
            starts.append(min(range(lo, hi), key=mismatches))
        ends = starts[1:] + [run_end]
        found += list(zip(hzs, starts, ends))
    return found


def check_tones(name, got, want):
    """want: [(hz, seconds or None for any)]"""
    problems = []
    if len(got) != len(want):
        return [f"{name}: {len(got)} tones found, expected {len(want)}: {got}"]
    for i, ((hz, s, e), (whz, wsec)) in enumerate(zip(got, want)):
        if abs(hz - whz) > 1:
            problems.append(f"{name}: tone {i + 1} is {hz:.2f} Hz, expected {whz}")
        if wsec is not None and abs((e - s) - wsec * RATE) > 1:
            problems.append(f"{name}: tone {i + 1} lasts {e - s} samples, expected {wsec * RATE:.1f}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rgs", required=True)
    rgs = os.path.abspath(ap.parse_args().rgs)
    problems = []
    with tempfile.TemporaryDirectory() as d:
        wav = os.path.join(d, "out.wav")

        # BEEP then ALERT: four tones back to back from the start of the run.
        run(rgs, d, ["BEEP", "ALERT", "STOP"], ["--wav", wav])
        s = read_wav(wav)
        got = tones(s)
        problems += check_tones("BEEP ALERT", got,
                                [(400, 10 * TICK), (467, 6 * TICK), (533, 6 * TICK), (600, 6 * TICK)])
        if got and got[0][1] > RATE // 100:
            problems.append(f"BEEP ALERT: the first tone starts at sample {got[0][1]}")
        if got and not 0 <= len(s) - got[-1][2] < RATE // 10:
            problems.append(f"BEEP ALERT: the file ends {len(s) - got[-1][2]} samples after the last tone")

        # EXEC cuts the sounding tone at the next tick, before the command runs (so a
        # command that takes a while does not stretch it); a tone after it sounds in full.
        run(rgs, d, ["BEEP", "EXEC sleep 0.2", "BEEP", "STOP"], ["--wav", wav], {"SHELL": "/bin/sh"})
        got = tones(read_wav(wav))
        problems += check_tones("BEEP EXEC BEEP", got, [(400, None), (400, 10 * TICK)])
        if len(got) == 2:
            hz, start, end = got[0]
            ticks = end / (TICK * RATE)  # the first tone starts at the run's first tick
            if not (0 < end - start <= TICK * RATE + 1 and abs(ticks - round(ticks)) * TICK * RATE <= 1):
                problems.append(f"BEEP EXEC BEEP: the cut tone spans samples {start} to {end}")

        problems += script_clock(rgs, d)
        problems += wall_clock_in_a_terminal(rgs, d)

        # DELAY sleeps: the time passes, the processor stays idle.
        elapsed, cpu = run(rgs, d, ["DELAY 0.5", "STOP"])
        if not 0.5 <= elapsed < 2.0 or cpu >= 0.1:
            problems.append(f"DELAY 0.5: took {elapsed:.3f} s with {cpu:.3f} s of processor time")

        # In a terminal, Ctrl+C typed during a DELAY ends the run at once.
        status, took, drawn = ctrl_c_in_terminal(rgs, d, ["DISPLAY waiting", "DELAY 4", "DISPLAY late",
                                                          "STOP"], 0.5)
        if status != -2 or took > 2.5 or b"late" in drawn:  # ended by SIGINT
            problems.append(f"Ctrl+C during DELAY: status {status} after {took:.2f} s")

    print("\n".join(problems) if problems else "sound checks passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
