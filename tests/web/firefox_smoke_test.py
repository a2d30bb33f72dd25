#!/usr/bin/env python3
"""The page's smoke cases in Firefox (Debian's firefox-esr, headless), driven over its
WebDriver BiDi remote protocol with real input events: a script and keys from the address,
keys typed on the console, a script typed in the editor with the checker's diagnostic and
run with Ctrl+Enter, each screen compared with the native rgs run's.
Usage: firefox_smoke_test.py --rgs build/rgs --web build-web [--firefox /usr/bin/firefox-esr]
"""
import json
import os
import shutil
import sys
import tempfile

from page_test import decode_keys, native_screen, page_url
from pagelib import Checks, Remote, arguments, index_url

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# WebDriver's codes for keys that are not characters.
KEYS = {"Enter": "\ue007", "Escape": "\ue00c", "Backspace": "\ue003", "F1": "\ue031", "F10": "\ue03a",
        "F12": "\ue03c", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "Home": "\ue011", "Control": "\ue009"}


class Firefox(Remote):
    """Headless Firefox on about:blank, driven over WebDriver BiDi."""

    def __init__(self, firefox):
        self.profile = tempfile.mkdtemp(prefix="rgs-firefox-")
        env = dict(os.environ, HOME=self.profile, MOZ_CRASHREPORTER_DISABLE="1")
        try:
            address = self.launch([firefox, "--headless", "--no-remote", "--profile", self.profile,
                                   "--remote-debugging-port", "0", "about:blank"],
                                  r"WebDriver BiDi listening on (ws://\S+)", "firefox", env=env)
            # No Origin header: the remote agent refuses connections from web pages.
            self.connect(address + "/session", 60, suppress_origin=True)
            self.call("session.new", capabilities={})
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        except BaseException:
            self.close()
            raise

    def eval(self, expr):
        r = self.call("script.evaluate", expression=f"JSON.stringify({expr})", awaitPromise=True,
                      target={"context": self.context})
        if r.get("type") != "success":
            raise RuntimeError(f"{expr}: {r.get('exceptionDetails')}")
        value = r["result"].get("value")
        return None if value is None else json.loads(value)

    def load(self, url):
        self.call("browsingContext.navigate", context=self.context, url="about:blank", wait="complete")
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def keys(self, names, ctrl=False):
        """Each key pressed and let go, as real key events."""
        actions = [{"type": "keyDown", "value": KEYS["Control"]}] if ctrl else []
        for n in names:
            v = KEYS.get(n, n)
            actions += [{"type": "keyDown", "value": v}, {"type": "keyUp", "value": v}]
        if ctrl:
            actions.append({"type": "keyUp", "value": KEYS["Control"]})
        self.call("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def click(self, selector):
        x, y = self.eval(f"(() => {{ const r = document.querySelector({selector!r}).getBoundingClientRect();"
                         " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")
        self.call("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y}, {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}])


def main():
    a = arguments("firefox", shutil.which("firefox-esr") or shutil.which("firefox") or "/usr/bin/firefox-esr")
    check = Checks()

    f = Firefox(a.firefox)
    try:
        f.call("browsingContext.setViewport", context=f.context, viewport={"width": 1280, "height": 800})
        # 1. The golden key case from the address, every key from the address.
        case = os.path.join(ROOT, "tests", "scripts", "input", "getkey")
        script = open(case + ".rgs", "rb").read()
        keys = decode_keys(open(case + ".keys", encoding="utf-8").read())
        want, status = native_screen(a.rgs, script, keys)
        f.load(page_url(a.web, script, keys))
        f.wait_for("window.rgsRun && window.rgsRun.ended !== null", "the address's run to end")
        check(f.screen() == want and f.eval("window.rgsRun.ended") == status,
              f"the address's script and keys: #screen differs\n{f.screen()}\n--- expected\n{want}")

        # 2. The same keys typed on the console.
        f.load(page_url(a.web, script))
        f.wait_for("document.getElementById('screen').textContent.includes('Press a key')", "the prompt")
        f.click("#frame")
        f.keys(["A", "Enter", "F1", "F1", "ArrowLeft", "Escape", "Backspace", "ArrowUp", "x", "F12", "F1",
                "F10", "Home", "Escape", "x", "g", "Enter", "\u00e9", "Escape"])
        f.wait_for("window.rgsRun.ended !== null", "the typed run to end")
        check(f.screen() == want, f"typed keys: #screen differs\n{f.screen()}\n--- expected\n{want}")

        # 3. A script typed in the editor: the checker's diagnostic, then Ctrl+Enter runs it.
        index = index_url(a.web)
        f.load(index)
        f.eval("localStorage.clear()")
        f.load(index)
        f.wait_for("!!(window.rgsChecker && window.rgsEditor)", "the editor and the checker")
        f.click("#editor .cm-content")
        text = "DISPLAY hi\nFOOBAR x\nSET 1 7\nDISPNUM 1\nSTOP"
        f.keys([KEYS["Enter"] if ch == "\n" else ch for ch in text])
        f.wait_for("window.rgsEditor.text().endsWith('STOP') && window.rgsEditor.diagnostics().length === 1"
                   " && window.rgsEditor.diagnostics()[0].line === 2", "the diagnostic")
        diags = f.eval("window.rgsEditor.diagnostics()")
        check(diags[0]["line"] == 2 and "unknown command word" in diags[0]["message"], f"the diagnostic: {diags}")
        f.keys(["Enter"], ctrl=True)
        f.wait_for("window.rgsRun && window.rgsRun.ended !== null", "the editor's run to end")
        want, _ = native_screen(a.rgs, text.encode(), b"")
        check(f.screen() == want, f"Ctrl+Enter: #screen differs\n{f.screen()}\n--- expected\n{want}")
    finally:
        f.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
