#!/usr/bin/env python3
"""A pseudo-terminal relay between a terminal and a program, as a slow ssh link is one.

What the terminal sends (keys, and its answers to questions) reaches the program DELAY
seconds later; what the program writes reaches the terminal at no more than RATE bytes a
second, so that the program's writes wait once the pseudo-terminal's buffer is full. The
window size is passed on.

Usage: relay.py [--delay SECONDS] [--rate BYTES_PER_SECOND] -- COMMAND [ARG...]
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import sys
import termios
import time
import tty


def copy_size(src, dst):
    try:
        fcntl.ioctl(dst, termios.TIOCSWINSZ, fcntl.ioctl(src, termios.TIOCGWINSZ, b"\0" * 8))
    except OSError:
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--delay", type=float, default=0.0)
    ap.add_argument("--rate", type=float, default=0.0, help="0: as fast as the terminal reads")
    ap.add_argument("command", nargs="+")
    args = ap.parse_args()

    master, slave = pty.openpty()
    copy_size(0, slave)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.close(master)
        os.close(slave)
        os.execvp(args.command[0], args.command)
    os.close(slave)

    saved = termios.tcgetattr(0) if os.isatty(0) else None
    if saved:
        tty.setraw(0)
    signal.signal(signal.SIGWINCH, lambda *_: copy_size(0, master))

    to_program = []  # (when it is due, bytes)
    burst = max(args.rate / 20, 1.0)  # at most 50 ms worth at once, for an even flow
    tokens, last = burst, time.monotonic()
    status = None
    try:
        while True:
            now = time.monotonic()
            if args.rate:
                tokens = min(burst, tokens + (now - last) * args.rate)
            last = now
            while to_program and to_program[0][0] <= now:
                os.write(master, to_program.pop(0)[1])
            waits = [to_program[0][0] - now] if to_program else []
            readers = [0]
            if not args.rate or tokens >= 1:
                readers.append(master)
            else:
                waits.append((1 - tokens) / args.rate)
            if status is None:
                waited, st = os.waitpid(pid, os.WNOHANG)
                if waited:
                    status = st
            try:
                r, _, _ = select.select(readers, [], [], min(waits + [0.1]))
            except InterruptedError:
                continue
            if 0 in r:
                data = os.read(0, 4096)
                if not data:
                    break
                to_program.append((time.monotonic() + args.delay, data))
            if master in r:
                n = int(tokens) if args.rate else 65536
                try:
                    data = os.read(master, max(1, min(n, 4096)))
                except OSError:  # every writer gone
                    break
                if not data:
                    break
                tokens -= len(data)
                os.write(1, data)
    finally:
        if saved:
            termios.tcsetattr(0, termios.TCSADRAIN, saved)
    if status is None:
        _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)


if __name__ == "__main__":
    main()
