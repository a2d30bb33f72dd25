#!/usr/bin/env python3
"""The page as a playground in headless Chromium, with real input events over the DevTools
protocol: one window at every size, typing in the editor and the checker's diagnostics,
Ctrl+Enter runs the text as the native rgs does, a run's error marks its line, Stop silences
the tones, the text outlives a reload, the address follows the editor without a history
entry a keystroke, and a copied link runs the same script with the same keys.
Usage: playground_test.py --rgs build/rgs --web build-web [--chromium /usr/bin/chromium]
"""
import base64
import os
import sys

from page_input_test import AUDIO_WATCH, click
from page_test import load, native_screen, page_url, png_pixels, press
from pagelib import Checks, Chromium, arguments, index_url

SIZES = [(1280, 800, 1, False), (1366, 768, 1, False), (1024, 600, 1, False), (1920, 1080, 1, False),
         (390, 844, 3, True), (844, 390, 3, True)]

BOXES = ("(() => { const out = {}; for (const id of ['frame', 'run', 'stop', 'restart', 'status', 'editor-pane'])"
         " { const r = document.getElementById(id).getBoundingClientRect();"
         " out[id] = [r.left, r.top, r.right, r.bottom]; }"
         " out.page = [document.documentElement.scrollWidth, document.documentElement.scrollHeight];"
         " return out; })()")


def type_text(b, text):
    for ch in text:
        press(b, "Enter" if ch == "\n" else ch)


def focus_editor(b):
    click(b, "#editor .cm-content")


def main():
    a = arguments()
    index = index_url(a.web)
    check = Checks()

    b = Chromium(a.chromium)
    try:
        b.call("Page.enable")
        b.call("Runtime.enable")
        b.call("Page.addScriptToEvaluateOnNewDocument", source=AUDIO_WATCH)
        b.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
        demo = open(os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                 "examples", "demo.rgs"), "rb").read()

        # 1. One window at every size: the whole console, the run controls and the run state
        # in view with nothing to scroll, and the console at whole device pixels a font pixel
        # where it fits; the screenshot shows its text.
        for w, h, dpr, mobile in SIZES:
            b.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=dpr, mobile=mobile)
            b.call("Emulation.setTouchEmulationEnabled", enabled=mobile)
            load(b, page_url(a.web, demo))
            b.wait_for("window.rgsRun.state === 'key'", f"the demo's menu at {w}x{h}")
            boxes = b.eval(BOXES)
            for name, box in boxes.items():
                if name == "page":
                    continue
                left, top, right, bottom = box
                inside = left >= 0 and top >= 0 and right <= w + 0.5 and bottom <= h + 0.5
                if name == "editor-pane" and h > w:
                    inside = top < h  # on a phone held upright the editor may go on below
                check(inside, f"{w}x{h}: #{name} at {[round(v) for v in (left, top, right, bottom)]} is not in view")
            check(boxes["page"][0] <= w and boxes["page"][1] <= h, f"{w}x{h}: the page scrolls: {boxes['page']}")
            inner = (boxes["frame"][2] - boxes["frame"][0] - 6) * dpr
            if not mobile:
                check(round(inner) % 640 == 0, f"{w}x{h}: the console is {inner} device pixels wide, not crisp")
            shot = base64.b64decode(b.call("Page.captureScreenshot", format="png")["data"])
            sw, sh, bpp, rows = png_pixels(shot)
            x0, y0, x1, y1 = (int(v * dpr) for v in boxes["frame"])
            lit = sum(1 for y in range(y0 + 6, min(sh, y1 - 6), 3) for x in range(x0 + 6, min(sw, x1 - 6), 3)
                      if rows[y][x * bpp] > 128)
            check(lit > 50, f"{w}x{h}: the screenshot shows no text in the console ({lit} lit pixels)")
        b.call("Emulation.setTouchEmulationEnabled", enabled=False)
        b.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)

        # 2. Typing in the editor: the checker's findings under the words they are about,
        # highlighting by the command table, one history entry for all the typing and the
        # address holding the text.
        b.call("Page.navigate", url="about:blank")
        b.call("Page.navigate", url=index)
        b.wait_for("document.readyState === 'complete'", "the bare page")
        b.eval("localStorage.clear()")
        b.call("Page.navigate", url="about:blank")
        b.call("Page.navigate", url=index)
        b.wait_for("!!(window.rgsChecker && document.querySelector('#editor .cm-content'))", "the editor and the checker")
        check(b.eval("window.rgsEditor.text()") == "" and b.eval("location.hash") == "", "a fresh page shows a script")
        focus_editor(b)
        press(b, "a", ctrl=True)
        entries = b.eval("history.length")
        text = "DISPLAY hi\nFOOBAR x\nIF 1 5 nowhere\nSET 1 2\nDISPNUM 1\nSTOP"
        type_text(b, text)
        b.wait_for("window.rgsEditor.diagnostics().map(d => d.line).join() === '2,3'", "the diagnostics")
        diags = b.eval("window.rgsEditor.diagnostics()")
        lines = {d["line"]: d for d in diags}
        check(2 in lines and "unknown command word" in lines[2]["message"] and (lines[2]["from"], lines[2]["to"]) == (0, 6),
              f"no diagnostic on FOOBAR: {diags}")
        check(3 in lines and "has no line LBLnowhere" in lines[3]["message"] and (lines[3]["from"], lines[3]["to"]) == (7, 14),
              f"no diagnostic on the label nowhere: {diags}")
        styles = b.eval("[...document.querySelectorAll('#editor .cm-line')].slice(0, 3).map(l =>"
                        " [...l.querySelectorAll('span')].map(s => s.className + ':' + s.textContent))")
        check("rgs-command:DISPLAY" in styles[0] and "rgs-text:hi" in styles[0], f"highlighting: {styles[0]}")
        check(any(s.startswith("rgs-remark") for s in styles[1]), f"an unknown word's line is no remark: {styles[1]}")
        check("rgs-register:1" in styles[2] and "rgs-number:5" in styles[2] and "rgs-label:nowhere" in str(styles[2]),
              f"IF's operands: {styles[2]}")
        hashed = "#run=" + base64.urlsafe_b64encode(text.encode()).decode().rstrip("=")
        b.wait_for(f"location.hash === {hashed!r}", "the address to hold the editor's text")
        check(b.eval("history.length") == entries, "typing added history entries")

        # 3. Ctrl+Enter runs it, as the native rgs runs the same text.
        press(b, "Enter", ctrl=True)
        b.wait_for("window.rgsRun && window.rgsRun.ended !== null", "the typed script's run")
        want, status = native_screen(a.rgs, text.encode(), b"")
        check(b.screen() == want and b.eval("window.rgsRun.ended") == status,
              f"Ctrl+Enter: #screen differs\n{b.screen()}\n--- expected\n{want}")
        check("ended (STOP, status 0)" in b.eval("document.getElementById('status').textContent"), "the run state at the end")

        # 4. Reload keeps the text; the bare page shows the text kept.
        b.call("Page.reload")
        b.wait_for("window.rgsEditor && window.rgsEditor.text() !== ''", "the text after a reload")
        check(b.eval("window.rgsEditor.text()") == text, "a reload lost the text")
        b.call("Page.navigate", url=index)
        b.wait_for("window.rgsEditor && window.rgsEditor.text() !== ''", "the kept text on the bare page")
        check(b.eval("window.rgsEditor.text()") == text and b.eval("!window.rgsRun"), "the bare page: the kept text")

        # 5. A run-time error marks the line its report names, and the run state names it.
        focus_editor(b)
        press(b, "a", ctrl=True)
        type_text(b, "SET 1 1\nDISPLAY x\nDIV 1 0\nSTOP")
        b.eval("document.getElementById('run').click()")
        b.wait_for("window.rgsRun.state === 'debugger'", "the error's report")
        b.wait_for("window.rgsEditor.diagnostics().some(d => d.severity === 'error')", "the error's marker")
        marks = [d for d in b.eval("window.rgsEditor.diagnostics()") if d["severity"] == "error"]
        check(len(marks) == 1 and marks[0]["line"] == 3 and "Division by zero" in marks[0]["message"],
              f"the error's marker: {marks}")
        state = b.eval("document.getElementById('status').textContent")
        check("in the debugger" in state and "error 11 in line 3" in state, f"the run state: {state}")

        # 6. Stop during queued tones: the console stays, no tone is left scheduled.
        focus_editor(b)
        press(b, "a", ctrl=True)
        type_text(b, "DISPLAY tones\n" + "BEEP\n" * 12 + "STOP")
        b.eval("document.getElementById('run').click()")
        click(b, "#frame")
        b.wait_for("window.rgsAudioWatch.oscillators.length >= 4", "tones to be queued")
        old = b.eval("window.rgsOld = window.rgsRun, 1")
        click(b, "#stop")
        at = b.eval("window.rgsAudioWatch.oscillators[0].node.context.currentTime")
        silent = b.eval("window.rgsAudioWatch.oscillators.map(o => window.rgsAudioWatch.silentFrom(o))")
        check(all(t is not None and t <= at + 0.05 for t in silent), f"Stop: tones sound on after {at}: {silent}")
        unit = b.eval("(performance.now() - window.rgsOld.epochMs) / (2048 / 1193.182)")
        ends = b.eval("window.rgsToneLog.map(t => t.end)")
        check(ends and max(ends) <= unit, f"Stop: tones scheduled past it: {ends} after {unit}")
        check(b.screen().startswith("tones") and b.eval("window.rgsOld.ended") == 130, "Stop: the console or the state")
        click(b, "#restart")
        b.wait_for("window.rgsRun !== window.rgsOld && window.rgsRun.state === 'running'", "Restart")
        click(b, "#stop")

        # 7. An example opens in the editor and runs; the address holds it, with a history
        # entry of its own.
        entries = b.eval("history.length")
        b.eval("(() => { const m = document.getElementById('examples');"
               " m.value = [...m.options].find(o => o.textContent === 'DEMO.RGS').value;"
               " m.dispatchEvent(new Event('change')); })()")
        b.wait_for("window.rgsRun.name === 'DEMO.RGS' && window.rgsRun.state === 'key'", "the example's run")
        shown = b.eval("window.rgsEditor.text()")
        check("LBLmenu" in shown and "\u2554" in shown and shown.count("\n") == len(demo.splitlines()),
              "the example (code page 437 bytes) is not in the editor as its characters")
        check(b.eval("history.length") == entries + 1 and "name=DEMO.RGS" in b.eval("location.hash"),
              "the address does not hold the example")

        # 8. Copy link in a new page: an opened script's own bytes (CR LF, code page 437), its
        # name and its keys, run as the native rgs runs them.
        script = b"DISPLAY \xc9\xcd\xbb\r\nGETSTR a Name\r\nDISPSTR a\r\nGETKEY 1 More\r\nDISPNUM 1\r\nSTOP\r\n"
        keys = b"bob\r"
        load(b, page_url(a.web, script, keys, name="LINK.RGS"))
        b.wait_for("window.rgsRun.state === 'key'", "the linked script's GETKEY")
        click(b, "#link")
        b.wait_for("document.getElementById('status').textContent.includes('copied')", "the link to be copied")
        link = b.eval("navigator.clipboard.readText()")
        b.call("Page.navigate", url="about:blank")
        b.call("Page.navigate", url=link)
        b.wait_for("window.rgsRun && window.rgsRun.state === 'key'", "the copied link's run")
        press(b, "x")
        b.wait_for("window.rgsRun.ended !== null", "the copied link's run to end")
        want, status = native_screen(a.rgs, script, keys + b"x", "LINK.RGS")
        check(b.screen() == want and b.eval("window.rgsRun.ended") == status and b.eval("window.rgsRun.name") == "LINK.RGS",
              f"the copied link: #screen differs\n{b.screen()}\n--- expected\n{want}")

        # 9. Copy screen puts the 25 rows on the clipboard.
        click(b, "#copy-screen")
        b.wait_for("document.getElementById('status').textContent.includes('copied')", "the screen to be copied")
        copied = b.eval("navigator.clipboard.readText()")
        check(copied.rstrip("\n") == want.rstrip("\n"), f"Copy screen: {copied!r}")
    finally:
        b.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
