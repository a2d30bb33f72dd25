"""The web build's page in headless Chromium, each run timed inside the page.

Chromium (Debian's, from PATH) starts once with a profile of its own and is driven over the
DevTools protocol (Debian's python3-websocket). A run puts a script into the page's address,
as a link to it would, and is timed with the page's own clock from that change to the run's
end, which the page reports on its status line. The page builds a fresh module for every
run, so a run's time holds that start as Node's does: subtract an empty script's time.
"""
import base64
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


# Sets the address, then waits for a new run to end: resolves with the milliseconds from the
# change to the end, the run's status and the screen's text.
RUN = """
new Promise(function (resolve) {
  var before = window.rgsRun, t0 = 0;
  var watch = new MutationObserver(function () {
    var r = window.rgsRun;
    if (!r || r === before || r.ended === null) return;
    var ms = performance.now() - t0;
    watch.disconnect();
    var screen = document.getElementById("screen");
    resolve([ms, r.ended, screen ? screen.textContent : document.body.innerText]);
  });
  watch.observe(document.body, {subtree: true, childList: true, characterData: true});
  t0 = performance.now();
  location.hash = HASH;
})
"""


class Page:
    def __init__(self, web_dir, chromium=None):
        import websocket  # Debian's python3-websocket; without it there is no page column

        index = os.path.join(os.path.abspath(web_dir), "index.html")
        if not os.path.exists(index):
            raise RuntimeError(f"no {index}: make web builds the page")
        chromium = chromium or chromium_path()
        if not chromium:
            raise RuntimeError("chromium is not installed")
        self.profile = tempfile.mkdtemp(prefix="rgs-bench-chromium.")
        argv = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile,
                "--remote-debugging-port=0", "about:blank"]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        try:
            port = self._port()
            # Chromium goes on writing to standard error: read on, so that it never waits.
            threading.Thread(target=self.proc.stderr.read, daemon=True).start()
            pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
            target = next(p for p in pages if p.get("type") == "page")
            self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=600)
            self.next_id = 0
            self.runs = 0
            self.call("Page.navigate", url="file://" + index)
            deadline = time.monotonic() + 60
            while self.eval("document.readyState") != "complete" or not self.eval("!!window.RgsModule"):
                if time.monotonic() > deadline:
                    raise RuntimeError("the page did not load")
                time.sleep(0.05)
        except BaseException:
            self.close()
            raise

    def _port(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            if not line and self.proc.poll() is not None:
                break
            found = re.search(r"DevTools listening on ws://[^:]+:(\d+)/", line)
            if found:
                return int(found.group(1))
        raise RuntimeError("chromium gave no DevTools address")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == self.next_id:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"the page: {r['exceptionDetails']}")
        return r["result"].get("value")

    def run(self, script):
        """Runs the script's bytes: (seconds, status, the screen's text)."""
        self.runs += 1
        b64 = base64.urlsafe_b64encode(script).decode().rstrip("=")
        # A name of its own for each run, so that the address always changes.
        address = f"#run={b64}&name=RUN{self.runs}.RGS"
        ms, status, screen = self.eval(RUN.replace("HASH", json.dumps(address)))
        return ms / 1000, status, screen

    def close(self):
        if getattr(self, "ws", None):
            self.ws.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
