#!/usr/bin/env python3
"""rgs beside its web build, five small interpreters and C floors on the same five workloads.

Each workload (bench/workloads/NAME/, @N@ standing for the iteration count) is written out for
every tool into a scratch folder. Each tool's output is checked once, then its runs are timed
(hyperfine -N when installed, else a timer of our own) and one table gives the medians, the
spread, ns per iteration, a rate in rgs statements per second and rgs's time over each tool's.
The web build runs beside native rgs when it is built (make web): rgs-node.js under Node.js,
and the page in headless Chromium, timed inside the page. For rgs and the web build an empty
script's time (the start and end of a run) is taken out, and a second table sets the web
build's time per iteration beside native rgs's; a third does the same once warm, from a run
at 4n less the run at n.
A benchmark, not a test: it prints figures and judges nothing. bench/README.md says more.
"""
import argparse
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
WORKLOADS_DIR = os.path.join(BENCH, "workloads")
sys.path.insert(0, BENCH)
import page_timer  # noqa: E402


class Workload:
    """n: the iteration count; statements: rgs statements run per iteration (for the rate);
    marker, first5, body and jumps(n): what the C reading floor reads, as the rgs script's
    jumps do; expect(n): texts the output must hold."""

    def __init__(self, n, statements, rate, marker, body, jumps, expect, first5=False, filler=0):
        self.n, self.statements, self.rate = n, statements, rate
        self.marker, self.body, self.jumps, self.first5 = marker, body, jumps, first5
        self.expect, self.filler = expect, filler


WORKLOADS = {
    "count": Workload(1_000_000, 3, "stmt", "LBLtop", 3, lambda n: n, lambda n: [str(n)]),
    "forloop": Workload(1_000_000, 4, "stmt", "FORa", 4, lambda n: n - 1, lambda n: [str(n)],
                        first5=True),
    "bigscript": Workload(2000, 3, "byte", "LBLstart", 3, lambda n: n + 1, lambda n: [str(n)],
                          filler=5000),
    "output": Workload(50_000, 3, "line", "FORa", 3, lambda n: n - 1,
                       lambda n: ["The quick brown fox jumps over the lazy dog", str(n)], first5=True),
    "strings": Workload(200_000, 9, "stmt", "LBLtop", 9, lambda n: n,
                        lambda n: [str(n), "hello world again"]),
}

WEB = ["rgs-node", "rgs-page"]  # the web build: rgs-node.js under Node.js, the page in Chromium
RGS = ["rgs"] + WEB  # every build of rgs, each running the rgs script
PEERS = ["yabasic", "bwbasic", "brandy", "python3", "bash"]
FLOORS = ["c-native", "c-reread-stdio", "c-reread-read", "c-reread-pread", "c-reread-mmap",
          "c-reread-memmem"]
SOURCE = {"rgs": "rgs.rgs", "yabasic": "yabasic.yab", "bwbasic": "bwbasic.bas",
          "brandy": "brandy.bas", "python3": "python.py", "bash": "bash.sh"}
EMPTY = b"STOP\r\n"  # a run that only starts and ends
SCALES = [2, 5, 10, 20, 50, 100, 200, 500, 1000]

# bigscript's never-run lines, five kinds in turn, in each tool's own words ({k}: the line's
# number among them; {line}: its BASIC line number).
FILLER = {
    "rgs": ["SET 5 {k}.25", "INC 6 1",
            "REM filler line {k:05d}: never executed, only read by the label search",
            "DISPLAY this line is skipped by every jump", "ADDREG 5 6"],
    "python3": ["    r5 = {k}.25", "    r6 += 1",
                "    # filler line {k:05d}: never executed, only read by the parser",
                '    print("this line is skipped by every jump")', "    r5 += r6"],
    "bash": ["r5={k}", "((r6 += 1))", "# filler line {k:05d}: never executed, only read by the parser",
             'echo "this line is skipped by every jump"', "((r5 += r6))"],
    "yabasic": ["r5 = {k}.25", "r6 = r6 + 1",
                "rem filler line {k:05d}: never executed, only read by the parser",
                'print "this line is skipped by every jump"', "r5 = r5 + r6"],
    "bwbasic": ["{line} R5 = {k}.25", "{line} R6 = R6 + 1", "{line} REM filler line {k:05d}: never executed",
                '{line} PRINT "this line is skipped by every jump"', "{line} R5 = R5 + R6"],
    "brandy": ["{line} r5 = {k}.25", "{line} r6 = r6 + 1", "{line} REM filler line {k:05d}: never executed",
               '{line} PRINT "this line is skipped by every jump"', "{line} r5 = r5 + r6"],
}


class Scratch:
    """The scratch folder: each workload's programs, the C floors' binaries."""

    def __init__(self, folder):
        self.folder = folder
        self.c = {}

    def program(self, workload, tool, n):
        """Writes the workload's program for tool at n iterations; returns its path."""
        w = WORKLOADS[workload]
        tool = "rgs" if tool in RGS else tool
        with open(os.path.join(WORKLOADS_DIR, workload, SOURCE[tool]), "rb") as f:
            text = f.read().decode("latin-1")
        end = "\r\n" if tool == "rgs" else "\n"  # rgs's own lines end at CR
        text = text.replace("\r\n", "\n").replace("@N@", str(n))
        if "@FILLER@" in text:
            kinds = FILLER[tool]
            text = text.replace("@FILLER@", "\n".join(
                kinds[k % len(kinds)].format(k=k, line=100 + k) for k in range(w.filler)))
        folder = os.path.join(self.folder, workload)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, SOURCE[tool] if n == w.n else f"{n}-{SOURCE[tool]}")
        with open(path, "wb") as f:
            f.write(text.replace("\n", end).encode("latin-1"))
        return path

    def empty(self):
        path = os.path.join(self.folder, "empty.rgs")
        with open(path, "wb") as f:
            f.write(EMPTY)
        return path

    def build_c(self):
        cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
        if not cc:
            return False
        for name in ("native", "reread", "parts"):
            self.c[name] = os.path.join(self.folder, name)
            subprocess.run([cc, "-O2", "-o", self.c[name], os.path.join(BENCH, "c", name + ".c")],
                           check=True)
        return True


def bytes_to_marker(path, marker):
    """What one search of the script reads: from its start to the end of the marker's line."""
    with open(path, "rb") as f:
        data = f.read()
    return data.index(b"\r\n" + marker.encode() + b"\r\n") + len(marker) + 4


class Runner:
    """Runs and times each tool on a workload at n iterations: a program by its command
    line, the page in the browser."""

    def __init__(self, scratch, rgs, python, web_dir, node, page):
        self.scratch, self.rgs, self.python = scratch, rgs, python
        self.web_dir, self.node, self.page = web_dir, node, page

    def applies(self, tool, workload):
        return not (tool == "c-native" and workload == "bigscript")  # compiled code reads no script

    def argv(self, tool, workload, n, script=None):
        """The command line (for the page: what it runs, to show)."""
        w, s = WORKLOADS[workload], self.scratch
        if tool == "c-native":
            return [s.c["native"], workload, str(n)]
        if tool.startswith("c-reread-"):
            argv = [s.c["reread"], tool[len("c-reread-"):], s.program(workload, "rgs", n),
                    w.marker, str(w.body), str(w.jumps(n))]
            return argv + (["first5"] if w.first5 else [])
        program = script or s.program(workload, tool, n)
        if tool in RGS:  # in the script's folder, by the name a user would type
            name = os.path.basename(program)
            return {"rgs": [self.rgs, name], "rgs-node": [self.node, os.path.join(self.web_dir, "rgs-node.js"), name],
                    "rgs-page": ["page", program]}[tool]
        return {"python3": [self.python, program], "brandy": ["brandy", "-quit", program]}.get(
            tool, [tool, program])

    def run(self, tool, workload, n, script=None):
        """One run: (seconds, status, output)."""
        cwd = os.path.dirname(script) if script else os.path.join(self.scratch.folder, workload)
        argv = self.argv(tool, workload, n, script)
        if tool != "rgs-page":
            return run_once(argv, cwd)
        with open(argv[1], "rb") as f:
            return self.page.run(f.read())

    def times(self, tool, workload, n, runs, warmup, hyperfine, script=None):
        """The seconds of `runs` runs, after `warmup` untimed ones."""
        if tool == "rgs-page":
            for _ in range(warmup):
                self.run(tool, workload, n, script)
            return [self.run(tool, workload, n, script)[0] for _ in range(runs)]
        cwd = os.path.dirname(script) if script else os.path.join(self.scratch.folder, workload)
        return timings(self.argv(tool, workload, n, script), cwd, runs, warmup, hyperfine, self.scratch.folder)

    def beside_empty(self, tool, workload, n, runs, longer=None):
        """The seconds of `runs` runs, each after a run of an empty script (its start and
        end), and those: one after the other, so that both see the same load. With
        `longer`, a run at that many iterations follows each pair, and its seconds too."""
        empty = self.scratch.empty()
        self.run(tool, workload, 0, empty)
        self.run(tool, workload, n)
        times, empties, longers = [], [], []
        for _ in range(runs):
            empties.append(self.run(tool, workload, 0, empty)[0])
            times.append(self.run(tool, workload, n)[0])
            if longer:
                longers.append(self.run(tool, workload, longer)[0])
        return times, empties, longers


def run_once(argv, cwd, timeout=120):
    """One run, stdin from /dev/null, stdout to a file: (seconds, status, output)."""
    out_path, spool = os.path.join(cwd, ".out"), os.path.join(cwd, "brandy.out")
    if os.path.exists(spool):
        os.remove(spool)
    with open(os.devnull, "rb") as null, open(out_path, "wb") as out:
        # A blocking wait, woken by the child's end: a wait with a timeout polls in sleeps,
        # which would round every time to their steps.
        t0 = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, stdin=null, stdout=out, stderr=subprocess.STDOUT)
        alarm = threading.Timer(timeout, child.kill)
        alarm.start()
        status = child.wait()
        elapsed = time.perf_counter() - t0
        if not alarm.is_alive():
            status = "timeout"
        alarm.cancel()
    with open(out_path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    if os.path.exists(spool):  # brandy's screen is a window: it spools what it prints
        with open(spool, "rb") as f:
            text += f.read().decode("utf-8", "replace")
    return elapsed, status, text


def timings(argv, cwd, runs, warmup, hyperfine, scratch):
    """The wall-clock seconds of runs runs, after warmup untimed ones."""
    if hyperfine:
        report = os.path.join(scratch, "hyperfine.json")
        with open(os.devnull, "rb") as null:
            subprocess.run(["hyperfine", "-N", "--style", "none", "-i", "--runs", str(runs),
                            "--warmup", str(warmup), "--export-json", report, shlex.join(argv)],
                           cwd=cwd, stdin=null, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=True)
        with open(report) as f:
            return json.load(f)["results"][0]["times"]
    for _ in range(warmup):
        run_once(argv, cwd)
    return [run_once(argv, cwd)[0] for _ in range(runs)]


def printed_right(workload, tool, n, status, text):
    """Whether a run ended well and printed the workload's results, each as a word of its own."""
    w = WORKLOADS[workload]
    expect = [f"jumps={w.jumps(n)}"] if tool.startswith("c-reread-") else w.expect(n)
    return status == 0 and all(re.search(r"(?<![\w.])" + re.escape(e) + r"(?![\w.])", text)
                               for e in expect)


def measure(workload, tool, runner, args, hyperfine):
    """Checks and times one tool on one workload: a result, or None when it does not apply.

    A run that would outlast the limit (--rgs-limit for rgs and its web build, --slow-limit
    for the rest) is timed at n/k iterations and its time multiplied by k: every workload's
    cost grows with n, except bigscript's for an interpreter that reads its program once,
    never scaled."""
    w = WORKLOADS[workload]
    if not runner.applies(tool, workload):
        return None
    limit = args.rgs_limit if tool in RGS else args.slow_limit
    scale = 1
    if not (workload == "bigscript" and tool in PEERS):
        guess = runner.run(tool, workload, w.n // 10)[0] * 10
        if guess > limit:
            scale = next((k for k in SCALES if guess / k <= limit / 2), SCALES[-1])
    n = w.n // scale
    first, status, text = runner.run(tool, workload, n)
    result = dict(workload=workload, tool=tool, n=n, scale=scale, argv=runner.argv(tool, workload, n),
                  status=status)
    if not printed_right(workload, tool, n, status, text):
        result.update(ok=False, note=f"exit {status}, output ends {text[-200:]!r}")
        return result
    # Short runs are cheap and noisy: more of them.
    runs = max(args.runs, 20 if first < 0.1 else 10 if first < 0.5 else 0)
    if tool in RGS:
        # The run at 4n less the run at n leaves 3n iterations of a warm loop: start, end
        # and the first use of the loop's code (an engine compiles a function when it is
        # first called, and its optimised form once it has run a while) cancel.
        longer = 4 * n if workload != "bigscript" else None
        times, empties, longers = runner.beside_empty(tool, workload, n, runs, longer)
        result["empty"] = statistics.median(empties)
        if longers:
            result["warm"] = (statistics.median(longers) - statistics.median(times)) / (3 * n) * 1e9
    else:
        times = runner.times(tool, workload, n, runs, 1 if first < 1 else 0, hyperfine)
    result.update(ok=True, times=times, run_median=statistics.median(times),
                  median=statistics.median(times) * scale)
    if workload == "bigscript":
        # At n = 1 the program starts, loads, searches twice and ends: the rest is the jumps.
        result["base"] = statistics.median(runner.times(tool, workload, 1, max(runs, 10), 1, hyperfine))
    return result


def check(workloads, tools, runner):
    """Each tool once on each workload at a few iterations: 1 when one prints the wrong thing."""
    failed = 0
    for workload in workloads:
        n = max(10, WORKLOADS[workload].n // 1000)
        for tool in tools:
            if not runner.applies(tool, workload):
                continue
            _, status, text = runner.run(tool, workload, n)
            good = printed_right(workload, tool, n, status, text)
            failed += not good
            print(f"  {workload:<10} {tool:<16} {'ok' if good else f'FAILED (exit {status}): {text[-200:]!r}'}")
    return 1 if failed else 0


def rate(value):
    for unit, size in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if value >= size:
            return f"{value / size:.2f} {unit}"
    return f"{value:.1f} "


def rate_text(workload, r, scratch):
    w = WORKLOADS[workload]
    if w.rate == "stmt":
        return f"{rate(w.statements * w.n / r['median'])}stmt/s"
    if w.rate == "line":
        return f"{rate(2 * w.n / r['median'])}lines/s"
    if r["tool"] in PEERS:
        return "- (loads once)"
    searched = w.jumps(w.n) * bytes_to_marker(scratch.program(workload, "rgs", w.n), w.marker)
    return f"{r['median'] / searched * 1e9:.3f} ns/B"


def report(results, workloads, scratch):
    head = (f"{'workload':<10} {'tool':<20} {'median s':>10} {'spread':>7} {'ns/iter':>9}  "
            f"{'rate':<16} {'rgs/tool':>8}")
    print(head)
    print("-" * len(head))
    ratios = []
    for workload in workloads:
        w = WORKLOADS[workload]
        rows = [r for r in results if r["workload"] == workload]
        rgs = next((r for r in rows if r["tool"] == "rgs" and r["ok"]), None)
        for r in rows:
            if not r["ok"]:
                print(f"{workload:<10} {r['tool']:<20} {'FAILED':>10}  {r['note'][:70]}")
                continue
            spread = (max(r["times"]) - min(r["times"])) / r["run_median"] * 100
            tool = r["tool"] + (f" (n/{r['scale']})" if r["scale"] > 1 else "")
            ratio = f"{rgs['median'] / r['median']:8.2f}" if rgs else ""
            print(f"{workload:<10} {tool:<20} {r['median']:10.4f} {spread:6.1f}% "
                  f"{r['median'] / w.n * 1e9:9.0f}  {rate_text(workload, r, scratch):<16} {ratio:>8}")
        if workload == "bigscript":
            searched = bytes_to_marker(scratch.program(workload, "rgs", w.n), w.marker)
            print(f"  a search reads {searched} bytes ({w.filler} filler lines); "
                  "a jump = (median - median at n = 1) / (jumps - 2):")
            for r in rows:
                if r["ok"] and "base" in r:
                    jump = (r["run_median"] - r["base"]) / (w.jumps(r["n"]) - w.jumps(1))
                    print(f"    {r['tool']:<18} n = 1: {r['base']:8.4f} s   jump {jump * 1e6:9.2f} us"
                          f"   {jump / searched * 1e9:7.3f} ns/B")
        if rgs:
            peers = [r for r in rows if r["ok"] and r["tool"] in PEERS]
            floors = {r["tool"]: r for r in rows if r["ok"] and r["tool"] in FLOORS}
            ratios.append((workload, rgs, min(peers, key=lambda r: r["median"], default=None), floors))
        print()
    print("spread: (max - min) / median of the timed runs.  ns/iter: median / n (bigscript: per "
          "loop, output: per\ntwo-line iteration).  (n/k): timed at n/k iterations, the time "
          "multiplied by k.")
    lines = []
    for workload, rgs, fastest, floors in ratios:
        parts = [f"fastest peer ({fastest['tool']}) {rgs['median'] / fastest['median']:.2f}"] if fastest else []
        parts += [f"{name[2:]} {rgs['median'] / floors[name]['median']:.1f}" for name in FLOORS if name in floors]
        if parts:
            lines.append(f"  {workload:<10} " + ", ".join(parts))
    if lines:
        print("\nrgs's time over the others' (below 1: rgs is faster)")
        print("\n".join(lines))


def report_web(results, workloads):
    """Each build's time per iteration beside native rgs's: net of an empty script's time,
    and once warm."""
    builds = [t for t in RGS if any(r["tool"] == t and r["ok"] for r in results)]
    if not builds:
        return
    empty = {t: statistics.median(r["empty"] for r in results if r["tool"] == t and r["ok"]) for t in builds}
    print("\nper iteration, net of an empty script's run (its median: " +
          ", ".join(f"{t} {empty[t] * 1000:.1f} ms" for t in builds) + "), and over native rgs's:")
    per_iteration_table(results, workloads, builds, lambda r: (r["run_median"] - r["empty"]) / r["n"] * 1e9)
    print("  (each run of a workload came right after an empty one, to see the same load)")
    print("\nper iteration once warm: the median at 4n less the median at n, over 3n, and over native rgs's:")
    per_iteration_table(results, workloads, builds, lambda r: r.get("warm"))


def per_iteration_table(results, workloads, builds, ns):
    """A row of ns(result) per workload for each build, and each over native rgs's; a
    workload with no figure for any build is left out."""
    print(f"  {'workload':<10}" + "".join(f" {t + ' ns':>14} {'':>6}" for t in builds))
    for workload in workloads:
        cost = {r["tool"]: ns(r) for r in results
                if r["workload"] == workload and r["tool"] in builds and r["ok"] and ns(r) is not None}
        if not cost:
            continue
        line = f"  {workload:<10}"
        for t in builds:
            if t not in cost:
                line += f" {'-':>14} {'':>6}"
                continue
            ratio = f"x{cost[t] / cost['rgs']:.2f}" if "rgs" in cost and t != "rgs" and cost["rgs"] > 0 else ""
            line += f" {cost[t]:14.1f} {ratio:>6}"
        print(line)


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "an unknown cpu"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("rgs", nargs="?", help="the rgs to time beside the others")
    ap.add_argument("--only", help="workloads, comma-separated: " + ",".join(WORKLOADS))
    ap.add_argument("--tools", help="tools, comma-separated: " + ",".join(RGS + PEERS + FLOORS))
    ap.add_argument("--runs", type=int, default=5, help="timed runs at least (short runs get more)")
    ap.add_argument("--slow-limit", type=float, default=1.5,
                    help="seconds a peer's or floor's run may take before it runs n/k iterations")
    ap.add_argument("--rgs-limit", type=float, default=10.0, help="the same limit for rgs and its web build")
    ap.add_argument("--no-hyperfine", action="store_true", help="time with our own timer")
    ap.add_argument("--no-parts", action="store_true", help="leave out the cost of the pieces")
    ap.add_argument("--keep", action="store_true", help="keep the scratch folder")
    ap.add_argument("--json", help="the results into this JSON file too")
    ap.add_argument("--check", action="store_true",
                    help="time nothing: run each tool once on each workload at a few iterations "
                         "and check what it prints (status 1 when one fails)")
    ap.add_argument("--web", default=os.path.join(os.path.dirname(BENCH), "build-web"),
                    help="the web build's folder (make web builds build-web)")
    ap.add_argument("--no-web", action="store_true", help="leave the web build out")
    ap.add_argument("--chromium", help="the Chromium to time the page in (default: from PATH)")
    args = ap.parse_args()

    rgs = None
    if args.rgs:
        rgs = os.path.abspath(args.rgs) if "/" in args.rgs else shutil.which(args.rgs)
        if not (rgs and os.access(rgs, os.X_OK)):
            sys.exit(f"{args.rgs} is not a program")
    workloads = args.only.split(",") if args.only else list(WORKLOADS)
    unknown = [w for w in workloads if w not in WORKLOADS]
    if unknown:
        sys.exit(f"no workload {', '.join(unknown)}: there are {', '.join(WORKLOADS)}")
    hyperfine = bool(shutil.which("hyperfine")) and not args.no_hyperfine
    python = subprocess.run(["python3", "-c", "import sys; print(sys.executable)"],
                            capture_output=True, text=True).stdout.strip() or "python3"
    os.environ["SDL_VIDEODRIVER"] = "dummy"  # brandy opens no window

    scratch = Scratch(tempfile.mkdtemp(prefix="rgs-bench."))
    page = None
    try:
        have_c = scratch.build_c()
        tools = (["rgs"] if rgs else []) + web_tools(args) + PEERS + (FLOORS if have_c else [])
        if args.tools:
            tools = [t for t in tools if t in args.tools.split(",")]
        absent = [t for t in tools if t in PEERS and not shutil.which(t)]
        tools = [t for t in tools if t not in absent]
        if absent:
            print(f"not installed, left out: {', '.join(absent)} (bench/run.sh --install adds them)")
        if "rgs-page" in tools:
            try:
                page = page_timer.Page(args.web, args.chromium)
            except (ImportError, RuntimeError) as e:
                print(f"the page is left out: {e}")
                tools.remove("rgs-page")
        runner = Runner(scratch, rgs, python, args.web, shutil.which("node") or shutil.which("nodejs"), page)
        if args.check:
            sys.exit(check(workloads, tools, runner))
        print(f"timer: {'hyperfine -N' if hyperfine else 'our own'}, median of at least {args.runs} "
              f"runs; scratch {scratch.folder}")
        print(f"cpu: {cpu_name()}, {os.cpu_count()} cores; load {os.getloadavg()[0]:.2f}\n")
        started = time.time()
        results = []
        for workload in workloads:
            for tool in tools:
                r = measure(workload, tool, runner, args, hyperfine)
                if r is None:
                    continue
                results.append(r)
                shown = f"{r['median']:9.4f} s" if r["ok"] else f"FAILED (exit {r['status']})"
                scaled = f"  (from n/{r['scale']})" if r["ok"] and r["scale"] > 1 else ""
                print(f"  {workload:<10} {tool:<16} {shown}{scaled}", flush=True)
        elapsed = time.time() - started
        print()
        report(results, workloads, scratch)
        report_web(results, workloads)
        for r in results:
            if not r["ok"]:
                print(f"\nFAILED {r['workload']} {r['tool']}: {shlex.join(r['argv'])}\n  {r['note']}")
        if have_c and not args.no_parts:
            print("\nthe cost of a statement's and a jump's pieces on this machine (bench/c/parts.c):",
                  flush=True)
            subprocess.run([scratch.c["parts"]], cwd=scratch.folder, check=False)
        print(f"\nbenchmark time {elapsed:.0f} s")
        if args.json:
            with open(args.json, "w") as f:
                json.dump(dict(results=results, elapsed=elapsed), f, indent=1, default=str)
    finally:
        if page:
            page.close()
        if args.keep:
            print(f"kept {scratch.folder}")
        else:
            shutil.rmtree(scratch.folder, ignore_errors=True)


def web_tools(args):
    """The web build's tools that can run here: rgs-node.js with Node.js, the page with Chromium."""
    if args.no_web:
        return []
    tools = []
    if os.path.exists(os.path.join(args.web, "rgs-node.js")) and (shutil.which("node") or shutil.which("nodejs")):
        tools.append("rgs-node")
    if os.path.exists(os.path.join(args.web, "index.html")) and (args.chromium or page_timer.chromium_path()):
        tools.append("rgs-page")
    return tools


if __name__ == "__main__":
    main()
