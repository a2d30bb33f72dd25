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
import sys
import time

# The page tests' driver of Chromium (started with a profile of its own, over DevTools).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from pagelib import Chromium, chromium_path, index_url  # noqa: E402,F401 (chromium_path for side_by_side)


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


class Page(Chromium):
    def __init__(self, web_dir, chromium=None):
        import websocket  # noqa: F401 (Debian's python3-websocket; without it there is no page column)

        index = os.path.join(os.path.abspath(web_dir), "index.html")
        if not os.path.exists(index):
            raise RuntimeError(f"no {index}: make web builds the page")
        chromium = chromium or chromium_path()
        if not chromium:
            raise RuntimeError("chromium is not installed")
        super().__init__(chromium, prefix="rgs-bench-chromium.", timeout=600)
        try:
            self.runs = 0
            self.call("Page.navigate", url=index_url(web_dir))
            deadline = time.monotonic() + 60
            while self.eval("document.readyState") != "complete" or not self.eval("!!window.RgsModule"):
                if time.monotonic() > deadline:
                    raise RuntimeError("the page did not load")
                time.sleep(0.05)
        except BaseException:
            self.close()
            raise

    def run(self, script):
        """Runs the script's bytes: (seconds, status, the screen's text)."""
        self.runs += 1
        b64 = base64.urlsafe_b64encode(script).decode().rstrip("=")
        # A name of its own for each run, so that the address always changes.
        address = f"#run={b64}&name=RUN{self.runs}.RGS"
        ms, status, screen = self.eval(RUN.replace("HASH", json.dumps(address)))
        return ms / 1000, status, screen
