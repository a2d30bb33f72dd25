"""What the page's tests and bench/page_timer.py share: a headless browser with a profile of
its own, driven over a WebSocket by numbered commands (Chromium over the DevTools protocol;
Firefox's WebDriver BiDi builds on the same start, commands and end), and the tests' command
line and tally of failures.

websocket (Debian's python3-websocket) is imported only when a browser is connected, so that
a benchmark without it can still ask whether Chromium is there.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request


def chromium_path():
    return shutil.which("chromium") or shutil.which("chromium-browser")


def index_url(web):
    """The page of the web build's folder `web`, from the file system."""
    return "file://" + os.path.join(os.path.abspath(web), "index.html")


class Remote:
    """A browser process and the WebSocket it is driven over. A subclass starts it (through
    launch and connect) and evaluates expressions in the page in its protocol's way."""
    proc = ws = profile = None

    def launch(self, argv, listening, what, env=None):
        """Starts the browser and reads its standard error up to the line that tells where
        it listens: the first group of the pattern `listening`."""
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True, env=env)
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            if not line and self.proc.poll() is not None:
                raise RuntimeError(f"{what} did not start")
            found = re.search(listening, line)
            if found:
                # It goes on writing to standard error: read on, so that it never waits.
                threading.Thread(target=self.proc.stderr.read, daemon=True).start()
                return found.group(1)
        raise RuntimeError(f"{what} gave no address to connect to")

    def connect(self, address, timeout, **options):
        import websocket  # Debian's python3-websocket

        self.ws = websocket.create_connection(address, timeout=timeout, **options)
        self.next_id = 0

    def call(self, method, **params):
        """Sends a command and returns its result; events that come before it are dropped."""
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == self.next_id:
                if "error" in msg:
                    told = f": {msg['message']}" if "message" in msg else ""
                    raise RuntimeError(f"{method}: {msg['error']}{told}")
                return msg.get("result", {})

    def wait_for(self, expr, what, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.eval(expr):
                return
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}; the screen:\n{self.screen()}")

    def screen(self):
        return self.eval("document.getElementById('screen').textContent")

    def close(self):
        try:
            if self.ws:
                self.ws.close()
        finally:
            if self.proc and self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()
            if self.profile:
                shutil.rmtree(self.profile, ignore_errors=True)


class Chromium(Remote):
    """Headless Chromium on about:blank, driven over the DevTools protocol."""

    def __init__(self, chromium, prefix="rgs-chromium-", timeout=60):
        self.profile = tempfile.mkdtemp(prefix=prefix)
        argv = [chromium, "--headless", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--no-default-browser-check", "--user-data-dir=" + self.profile,
                "--remote-debugging-port=0", "about:blank"]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        try:
            port = self.launch(argv, r"DevTools listening on ws://[^:]+:(\d+)/", "chromium")
            pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
            page = next(p for p in pages if p.get("type") == "page")
            self.connect(page["webSocketDebuggerUrl"], timeout)
        except BaseException:
            self.close()
            raise

    def eval(self, expr):
        r = self.call("Runtime.evaluate", expression=expr, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expr}: {r['exceptionDetails']}")
        return r["result"].get("value")


def arguments(browser="chromium", default=None):
    """The page tests' command line: the native rgs, the web build and the browser."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--rgs", required=True, help="the native rgs, for the expected screens")
    ap.add_argument("--web", required=True, help="the web build's folder")
    ap.add_argument("--" + browser, default=default or chromium_path() or "/usr/bin/chromium")
    a = ap.parse_args()
    a.rgs = os.path.abspath(a.rgs)
    return a


class Checks:
    """A test's failed checks, each told as it is found; the cases go on after one."""

    def __init__(self):
        self.failures = []

    def __call__(self, cond, what):
        if not cond:
            self.failures.append(what)
            print("FAIL:", what)

    def status(self):
        """Tells the tally; the test's exit status."""
        print(f"{len(self.failures)} failed" if self.failures else "all passed")
        return 1 if self.failures else 0
