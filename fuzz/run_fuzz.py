#!/usr/bin/env python3
"""Runs the libFuzzer targets: first every kept input once (seeds and the inputs of faults
found earlier), then each target for a bounded time, all targets side by side.

The corpus of the targets that run scripts also starts from the golden scripts in
tests/scripts, each with its keys after the marker the interpreter targets split at; those
targets share the interpreter's kept inputs, and a dictionary of the command words and the
input's markers guides their mutations.

Usage: run_fuzz.py --build DIR [--seconds N] [--targets a,b]
Exit status 1 when a kept input fails or fuzzing finds a fault (its input is left in
DIR/artifacts/TARGET/).
"""
import argparse
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TARGETS = ["number_reader", "number_field", "number_text", "keys", "interpreter", "script_files", "check", "lsp"]
MAX_LEN = {"number_text": 4, "interpreter": 4096, "script_files": 4096, "keys": 512, "number_reader": 256,
           "number_field": 256, "check": 4096, "lsp": 8192}
# The targets that run scripts: the golden scripts seed them, the dictionary guides them.
SCRIPT_TARGETS = ("interpreter", "script_files", "check")
# Targets whose kept inputs are another's.
KEPT_FROM = {"script_files": "interpreter"}

sys.path.insert(0, os.path.join(ROOT, "tests"))
from run_golden import decode_keys  # noqa: E402


def seed_interpreter(corpus):
    for script in glob.glob(os.path.join(ROOT, "tests", "scripts", "*", "*.rgs")):
        with open(script, "rb") as f:
            data = f.read()
        keys = script[:-4] + ".keys"
        if os.path.exists(keys):
            with open(keys, encoding="utf-8") as f:
                data += b"\xffKEYS" + decode_keys(f.read())
        if len(data) > MAX_LEN["interpreter"]:
            continue
        name = os.path.relpath(script, ROOT).replace(os.sep, "_")
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


def write_dictionary(path):
    """The command words and the marker words of jumps (written before their label), as
    the table in core/commands.h spells them, and the bytes that the interpreter targets'
    input and the script reader give a meaning to."""
    with open(os.path.join(ROOT, "core", "commands.h"), encoding="utf-8") as f:
        table = f.read()
    words = re.findall(r'^\s*\{"([A-Z]+)", Cmd', table, re.M)
    markers = re.findall(r'return \{"([A-Z]+)", word', table)
    entries = [w + " " for w in words] + markers + ["\\x0d\\x0a", "\\xffEDIT", "\\xffKEYS", "\\xff40", "\\x13",
                                          "\\x1a", "\\xef\\xbb\\xbf"]
    with open(path, "w", encoding="utf-8") as f:
        for e in entries:
            f.write('"%s"\n' % e)


def kept_inputs(t):
    return sorted(glob.glob(os.path.join(HERE, "seeds", KEPT_FROM.get(t, t), "*")))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--targets", default=",".join(TARGETS))
    args = ap.parse_args()
    targets = args.targets.split(",")
    failed = []

    # Kept inputs first: each must run clean.
    for t in targets:
        kept = kept_inputs(t)
        exe = os.path.join(args.build, "fuzz_" + t)
        if kept:
            r = subprocess.run([exe] + kept, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if r.returncode != 0:
                failed.append(t + " (kept inputs)")
                sys.stderr.write(r.stderr.decode(errors="replace")[-3000:])

    dictionary = os.path.join(args.build, "scripts.dict")
    write_dictionary(dictionary)
    procs = []
    for t in targets:
        corpus = os.path.join(args.build, "corpus", t)
        art = os.path.join(args.build, "artifacts", t)
        os.makedirs(corpus, exist_ok=True)
        os.makedirs(art, exist_ok=True)
        cmd = [os.path.join(args.build, "fuzz_" + t), corpus,
               os.path.join(HERE, "seeds", KEPT_FROM.get(t, t)),
               "-max_total_time=%d" % args.seconds, "-max_len=%d" % MAX_LEN[t],
               "-timeout=10", "-rss_limit_mb=2048", "-print_final_stats=1",
               "-artifact_prefix=" + art + "/"]
        if t in SCRIPT_TARGETS:
            seed_interpreter(corpus)
            cmd.append("-dict=" + dictionary)
        log = open(os.path.join(args.build, "fuzz_%s.log" % t), "w")
        procs.append((t, subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT), log))
    for t, p, log in procs:
        p.wait()
        log.close()
        with open(log.name, errors="replace") as f:
            text = f.read()
        runs = re.search(r"^stat::number_of_executed_units: *(\d+)", text, re.M)
        rate = re.search(r"^stat::average_exec_per_sec: *(\d+)", text, re.M)
        cov = re.findall(r" cov: (\d+) ft: (\d+) ", text)
        print("fuzz %-14s %s%s%s%s" % (t, "ok" if p.returncode == 0 else "FAILED",
                                       " %s runs" % runs.group(1) if runs else "",
                                       " (%s/s)" % rate.group(1) if rate else "",
                                       ", cov %s ft %s" % cov[-1] if cov else ""))
        if p.returncode != 0:
            failed.append(t)
            sys.stderr.write(text[-3000:])
    if failed:
        print("fuzz faults in: " + ", ".join(failed) + " (inputs in %s/artifacts)" % args.build)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
