#!/usr/bin/env python3
"""Long runs: resident size flat over 100 million statements, string registers held at
32750 bytes by every command that grows them, and no file descriptor left behind across a
million jumps. Sizes and descriptors are sampled from /proc while rgs runs.

--scale shrinks the counts (for sanitizer or valgrind builds, where a statement costs far
more); the checks stay the same, except that --no-rss-check leaves out the resident size
for builds whose allocator holds on to freed memory (AddressSanitizer's quarantine).
With RGS_UNDER_VALGRIND set (make memcheck) the counts shrink further and the resident size
is not judged. At scale 1 each case takes a few seconds with a release
build (100 million statements at some 30 million a second), well under 20 s.
Usage: longrun.py --rgs BIN [--scale F] [CASE...]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

CRLF = b"\r\n"


def script(*lines):
    return CRLF.join(lines) + CRLF


def sample_while_running(cmd, cwd, keys=b"", env=None, every=0.02, probe=None, keys_after=None):
    """Runs cmd with keys on standard input and its transcript to a file; calls probe(pid)
    every `every` seconds while it runs. With keys_after, the keys are written only once
    keys_after(samples) is true. Returns (status, transcript, samples, seconds)."""
    e = dict(os.environ)
    e.pop("SHELL", None)
    e.update(env or {})
    out_path = os.path.join(cwd, "transcript")
    samples = []
    t0 = time.monotonic()
    with open(out_path, "wb") as out:
        p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.PIPE, stdout=out,
                             stderr=subprocess.DEVNULL, env=e)
        w = threading.Thread(target=lambda: (p.stdin.write(keys), p.stdin.close()))
        if keys_after is None:
            w.start()
        while p.poll() is None:
            try:
                samples.append((time.monotonic() - t0, probe(p.pid)))
            except (FileNotFoundError, ProcessLookupError):
                pass
            if not w.is_alive() and keys_after is not None and keys_after(samples):
                w.start()
                keys_after = None
            time.sleep(every)
        if keys_after is None:
            w.join()
    with open(out_path, "rb") as f:
        transcript = f.read().decode("utf-8", "replace")
    return p.returncode, transcript, samples, time.monotonic() - t0


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise ProcessLookupError


def open_fds(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


RSS_CHECK = True  # off for sanitizer builds, whose allocator keeps freed blocks for a while
FD_CHECK = True   # off under valgrind, which opens descriptors of its own as it goes


def case_constant_memory(rgs, tmp, scale):
    """100 million statements of string, number, output and loop commands: resident size
    flat within 1 MB once warmed up."""
    outer = max(2, int(1000 * scale))
    # Per inner round: nine body statements and NEXT; 1000 x 10000 rounds = 100,000,000.
    body = [b"SETSTR a abc", b"APPEND a xyz", b"SETSTR b n=", b"SNSSET b 2 a", b"ADDREG 3 2",
            b"RAND 4", b"CURPOS 1 1", b"IF 2 0 never", b"DISPNUM 2"]
    with open(os.path.join(tmp, "m.rgs"), "wb") as f:
        f.write(script(b"FORo 1 1 %d" % outer, b"FORi 2 1 10000", *body, b"NEXT i 2",
                       b"NEXT o 1", b"DISPLAY done", b"STOP", b"LBLnever", b"STOP"))
    status, out, samples, secs = sample_while_running([rgs, "m.rgs"], tmp, probe=rss_kb)
    statements = outer * (2 + 10000 * 10) + 4
    problems = []
    if status != 0 or not out.startswith(" 10000\ndone\n"):
        problems.append("status %d, end of transcript %r" % (status, out[-200:]))
    warm = [kb for t, kb in samples if t >= max(0.5, secs * 0.1)]
    if len(warm) < 10:
        problems.append("too few samples after warm-up (%d) in %.1f s" % (len(warm), secs))
    elif RSS_CHECK and max(warm) - min(warm) > 1024:
        problems.append("resident size moved from %d to %d kB" % (min(warm), max(warm)))
    print("    %d statements in %.1f s, resident %s kB" %
          (statements, secs, "%d-%d" % (min(warm), max(warm)) if warm else "?"))
    return problems


def case_string_limit(rgs, tmp, scale):
    """Register a grown one byte at a time stops at exactly 32750 bytes; every command that
    would pass the limit raises error 15 and leaves its target as it was."""
    tries = 32760  # ten more than fit
    growers = [b"APPEND a z", b"PREPEND a z", b"SNSSET a 1 a", b"ADDSTR b a", b"ADDSTR b c",
               b"SNSSET b 1 c"]
    with open(os.path.join(tmp, "s.rgs"), "wb") as f:
        f.write(script(b"GETKEY c", b"FORi 1 1 %d" % tries, b"ADDSTR a c", b"NEXT i 1",
                       *growers, b"DISPSTR a", b"DISPLAY ----", b"DISPSTR b", b"STOP"))
    # ADDSTR b a fills b (it was empty): the growers after it fail, as do the last ten
    # ADDSTR a c, APPEND, PREPEND and the first SNSSET.
    errors = 10 + 3 + 2
    keys = b"x" + b"g\r" * errors
    status, out, _, secs = sample_while_running([rgs, "s.rgs"], tmp, keys, probe=lambda pid: 0)
    problems = []
    head, _, tail = out.partition("\n----\n")
    a = sum(r.count("x") for r in head.split("\n") if r and set(r) == {"x"})
    b = sum(r.count("x") for r in tail.split("\n") if r and set(r) == {"x"})
    n15 = out.count("\n 15 ")
    if status != 0 or a != 32750 or b != 32750 or n15 != errors or "z" in out:
        problems.append("status %d, register a %d bytes, b %d bytes, %d reports of error 15"
                        % (status, a, b, n15))
    return problems


def case_no_fd_leak(rgs, tmp, scale):
    """A million jumps (GOTO, IF, WHILE, NEXT): the count of open descriptors never grows,
    with the script held in memory and with a real reopen at every jump. The script waits
    for a key at its end, given only once enough samples are taken, however fast the jumps."""
    problems = []
    # A jump to a script held in memory costs little: ten times as many there.
    for env, rounds in (({}, 2_500_000), ({"RGS_LITERAL_REOPEN": "1"}, 250_000)):
        jumps = max(1000, int(rounds * scale))
        with open(os.path.join(tmp, "j.rgs"), "wb") as f:
            # Four jumps per round: GOTO, IF, WHILE (to its DO line) and NEXT.
            f.write(script(b"FORi 1 1 %d" % jumps, b"GOTO a", b"LBLa", b"IF 7 0 b", b"LBLb",
                           b"WHILE 1 -1 c", b"DOc", b"NEXT i 1", b"DISPNUM 1", b"GETKEY a",
                           b"STOP"))

        # Start-up opens the script and sets up its watching one after the other: the run
        # is judged once under way (a count of none at all: the process was ending).
        def judged(samples):
            return [n for t, n in samples if n > 0 and t >= 0.05]

        status, out, samples, secs = sample_while_running(
            [rgs, "j.rgs"], tmp, keys=b"x", env=env, every=0.01, probe=open_fds,
            keys_after=lambda samples: len(judged(samples)) >= 20)
        counts = judged(samples)
        if status != 0 or " %d" % jumps not in out:
            problems.append("%s: status %d, transcript %r" % (env, status, out.strip()[:80]))
        if not FD_CHECK:
            pass
        elif len(counts) < 20:
            problems.append("%s: %d samples only (run took %.2f s)" % (env, len(counts), secs))
        elif max(counts) > min(counts) + 1 or max(counts) > 12:
            problems.append("%s: open descriptors between %d and %d" % (env, min(counts), max(counts)))
        print("    %s: %d jumps in %.1f s, descriptors %s" %
              (env, 4 * jumps, secs, sorted(set(counts))))
    return problems


CASES = {name[5:]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rgs", required=True)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--no-rss-check", action="store_true",
                    help="run the long run without judging its resident size")
    ap.add_argument("cases", nargs="*")
    args = ap.parse_args()
    global RSS_CHECK, FD_CHECK
    RSS_CHECK = not args.no_rss_check
    if os.environ.get("RGS_UNDER_VALGRIND"):
        # Every rgs runs under valgrind (make memcheck): a statement costs a hundred times
        # more, and the resident size and the descriptors are valgrind's too.
        args.scale *= 0.002
        RSS_CHECK = FD_CHECK = False
    rgs = os.path.abspath(args.rgs)
    failed = 0
    for name in args.cases or CASES:
        with tempfile.TemporaryDirectory() as tmp:
            t0 = time.monotonic()
            problems = CASES[name](rgs, tmp, args.scale)
            print("%s %s (%.1f s)" % ("FAIL" if problems else "ok  ", name, time.monotonic() - t0))
            for p in problems:
                print("    " + p)
            failed += bool(problems)
    print("longrun: %d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
