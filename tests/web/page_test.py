#!/usr/bin/env python3
"""The web page in headless Chromium, driven through the DevTools protocol.

Each case loads build-web/index.html from the file system with a script in the address,
and compares the page's #screen with the final screen of the native rgs run on the same
script and key bytes. Keys are typed as real key events; the tones the page schedules are
read back; a screenshot of the console must show text.
Usage: page_test.py --rgs build/rgs --web build-web [--chromium /usr/bin/chromium]
"""
import base64
import functools
import http.server
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

from pagelib import Checks, Chromium, arguments, index_url

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


# Real key events: (key, code, virtual key code, text).
NAMED = {
    "Enter": ("Enter", "Enter", 13, "\r"), "Escape": ("Escape", "Escape", 27, ""),
    "Backspace": ("Backspace", "Backspace", 8, ""), "F1": ("F1", "F1", 112, ""),
    "F10": ("F10", "F10", 121, ""), "F12": ("F12", "F12", 123, ""),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, ""), "ArrowUp": ("ArrowUp", "ArrowUp", 38, ""),
    "Home": ("Home", "Home", 36, ""), "PageDown": ("PageDown", "PageDown", 34, ""),
    "Delete": ("Delete", "Delete", 46, ""),
}


def press(b, name, ctrl=False, mods=0):
    """A key pressed and let go; `mods` the DevTools bits: Alt 1, Ctrl 2, Meta 4, Shift 8."""
    if name in NAMED:
        key, code, vk, text = NAMED[name]
    else:
        key, code, vk, text = name, "Key" + name.upper() if name.isalpha() else "", ord(name.upper()), name
    mods |= 2 if ctrl else 0
    if mods:
        text = ""
    b.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", key=key, code=code,
           windowsVirtualKeyCode=vk, text=text, unmodifiedText=text, modifiers=mods)
    b.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=vk,
           modifiers=mods)


def native_screen(rgs, script, keys, name="SCRIPT.RGS", shell=True):
    """The final screen of the native headless run, as #screen holds it (without SHELL in
    its environment where `shell` is false, as the page has no command interpreter)."""
    env = dict(os.environ)
    if not shell:
        env.pop("SHELL", None)
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, name)
        with open(path, "wb") as f:
            f.write(script)
        keys_path = os.path.join(d, "keys")
        with open(keys_path, "wb") as f:
            f.write(keys)
        with open(keys_path, "rb") as k:
            p = subprocess.run([rgs, "--", name], stdin=k, capture_output=True, cwd=d, env=env, timeout=60)
    lines = p.stdout.decode("utf-8").split("\n")[:-1]
    return "\n".join(lines[-25:]), p.returncode


def page_url(web, script, keys=b"", name=None, base=None, script_b64=None, keys_b64=None):
    """The page with the script in the address (URL-safe base64) and the keys (standard),
    from the file system or from `base`, the address of the web folder on a server."""
    base = base or "file://" + os.path.abspath(web)
    url = base + "/index.html#run=" + (script_b64 or base64.urlsafe_b64encode(script).decode().rstrip("="))
    if keys:
        url += "&keys=" + (keys_b64 or base64.b64encode(keys).decode())
    if name:
        url += "&name=" + urllib.parse.quote(name)
    return url


def serve(folder):
    """A static web server for `folder` on a free port, in a thread: its address."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def load(b, url):
    b.call("Page.navigate", url="about:blank")
    b.call("Page.navigate", url=url)
    b.wait_for("!!window.rgsRun", "the run to start")


def decode_keys(text):
    sys.path.insert(0, os.path.join(ROOT, "tests"))
    from run_golden import decode_keys as decode
    return decode(text)


def png_pixels(data):
    """Width, height and rows of RGB(A) bytes of an 8-bit PNG without interlace."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    assert depth == 8 and colour in (2, 6)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            c = prev[i - bpp] if i >= bpp else 0
            up = prev[i]
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + up) & 255
            elif f == 3:
                line[i] = (line[i] + (a + up) // 2) & 255
            elif f == 4:
                p = a + up - c
                pa, pb, pc = abs(p - a), abs(p - up), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else up if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def main():
    a = arguments()
    check = Checks()
    b = Chromium(a.chromium)
    try:
        b.call("Page.enable")
        b.call("Runtime.enable")
        b.call("Emulation.setDeviceMetricsOverride", width=1300, height=1000, deviceScaleFactor=1, mobile=False)

        # 1. Script and keys from the address: the golden key case, every key from the address.
        case = os.path.join(ROOT, "tests", "scripts", "input", "getkey")
        script = open(case + ".rgs", "rb").read()
        keys = decode_keys(open(case + ".keys", encoding="utf-8").read())
        want, status = native_screen(a.rgs, script, keys)
        load(b, page_url(a.web, script, keys))
        b.wait_for("window.rgsRun.ended !== null", "the address's run to end")
        check(b.screen() == want, "the address's script and keys: #screen differs from the transcript\n"
              + b.screen() + "\n--- expected\n" + want)
        check(b.eval("window.rgsRun.ended") == status, "the address's run: status")

        # The screenshot of that screen: lit and dark pixels in the console.
        shot = base64.b64decode(b.call("Page.captureScreenshot", format="png")["data"])
        rect = b.eval("(() => { const r = document.getElementById('console').getBoundingClientRect();"
                      " return [r.left, r.top, r.width, r.height]; })()")
        w, h, bpp, rows = png_pixels(shot)
        x0, y0, cw, ch = (int(v) for v in rect)
        lit = dark = 0
        for y in range(y0 + 2, min(h, y0 + ch - 2), 2):
            row = rows[y]
            for x in range(x0 + 2, min(w, x0 + cw - 2), 2):
                v = row[x * bpp]
                lit += v > 128
                dark += v < 32
        total = lit + dark
        check(total > 0 and 0.005 < lit / total < 0.5, f"the screenshot: {lit} lit and {dark} dark pixels")

        # 2. The same keys typed as real key events, with arrows, F1 and Backspace.
        load(b, page_url(a.web, script))
        typed = ["A", "Enter", "F1", "F1", "ArrowLeft", "Escape", "Backspace", "ArrowUp",
                 "x", "F12", "F1", "F10", "Home", "Escape", "x", "g", "Enter", "é", "Escape"]
        b.wait_for("document.getElementById('screen').textContent.includes('Press a key')", "the prompt")
        for k in typed:
            press(b, k)
        b.wait_for("window.rgsRun.ended !== null", "the typed run to end")
        check(b.screen() == want, "typed keys: #screen differs from the transcript\n" + b.screen()
              + "\n--- expected\n" + want)

        # 2b. Cursor and function keys with Shift, Ctrl or Alt: the codes the terminal's
        # modified sequences give.
        modified = [("F1", 8, b"\x1b[1;2P"), ("ArrowLeft", 2, b"\x1b[1;5D"), ("F12", 1, b"\x1b[24;3~"),
                    ("Home", 2, b"\x1b[1;5H"), ("ArrowUp", 8, b"\x1b[1;2A"), ("PageDown", 2, b"\x1b[6;5~"),
                    ("F10", 1, b"\x1b[21;3~"), ("Delete", 1, b"\x1b[3;3~"), ("F10", 4, b"\x1b[21;9~")]
        script = b"GETKEY a Key\nDISPSTR a\n" * len(modified) + b"STOP\n"
        want, _ = native_screen(a.rgs, script, b"".join(seq for _, _, seq in modified))
        load(b, page_url(a.web, script))
        b.wait_for("document.getElementById('screen').textContent.includes('Key')", "the prompt")
        for name, mods, _ in modified:
            press(b, name, mods=mods)
        b.wait_for("window.rgsRun.ended !== null", "the modified keys' run to end")
        check(b.screen() == want, "modified keys: #screen differs\n" + b.screen() + "\n--- expected\n" + want)

        # 3. Ctrl+S while a key is awaited: the debugger opens after that key, as headless
        # input with the Ctrl+S byte just after it does, and G goes on. The prompt shows the
        # name from the address.
        script = b"GETKEY 1 Key\nDISPNUM 1\nDISPLAY after\nSTOP\n"
        want, _ = native_screen(a.rgs, script, b"a\x13G\r", "CTRLS.RGS")
        load(b, page_url(a.web, script, name="CTRLS.RGS"))
        b.wait_for("document.getElementById('screen').textContent.includes('Key')", "the prompt")
        press(b, "s", ctrl=True)
        press(b, "a")
        b.wait_for("document.getElementById('screen').textContent.includes('DEBUG')", "the debugger")
        press(b, "G")
        press(b, "Enter")
        b.wait_for("window.rgsRun.ended !== null", "the Ctrl+S run to end")
        check(b.screen() == want, "Ctrl+S: #screen differs\n" + b.screen() + "\n--- expected\n" + want)

        # 4. Tones: BEEP is 400 Hz for 10 ticks, ALERT 467, 533 and 600 Hz for 6 each, back to
        # back, and the end of the run waits for them.
        started = time.monotonic()
        load(b, page_url(a.web, b"BEEP\nALERT\nSTOP\n"))
        b.wait_for("window.rgsRun.ended !== null", "the tones' run to end")
        # Before any click or key press they keep their timing in silence: 896 units of
        # 1/32 tick (1.54 s) pass before the run ends.
        took = time.monotonic() - started
        check(took >= 896 * 2048 / 1193182, f"the run ended {took:.3f} s after it started, before its tones")
        tones = b.eval("window.rgsToneLog.map(t => [t.hz, t.start, t.end])")
        hz = [t[0] for t in tones]
        lengths = [t[2] - t[1] for t in tones]
        check(hz == [400, 467, 533, 600], f"tone frequencies {hz}")
        check(lengths == [320, 192, 192, 192], f"tone lengths in 1/32 ticks {lengths}")
        check(all(tones[i][1] == tones[i - 1][2] for i in range(1, len(tones))), f"tones back to back {tones}")

        # 6. The menu of examples and the editor's text: each runs as it does natively (the
        # demo until it waits for its first key).
        demo = open(os.path.join(ROOT, "examples", "demo.rgs"), "rb").read()
        want, _ = native_screen(a.rgs, demo, b"")
        b.call("Page.navigate", url=index_url(a.web))
        b.wait_for("document.readyState === 'complete' && document.getElementById('examples').options.length > 1",
                   "the page without a script")
        b.eval("(() => { const m = document.getElementById('examples');"
               " m.value = [...m.options].find(o => o.textContent === 'DEMO.RGS').value;"
               " m.dispatchEvent(new Event('change')); })()")
        b.wait_for("document.getElementById('screen').textContent.includes('Choose')", "the demo's menu")
        check(b.screen() == want, "the examples menu: #screen differs\n" + b.screen() + "\n--- expected\n" + want)
        b.eval("document.querySelector('#editor .cm-content').focus()")
        press(b, "a", ctrl=True)
        for ch in "DISPLAY pasted \u00e9\nSTOP":
            press(b, "Enter" if ch == "\n" else ch)
        b.eval("document.getElementById('run').click()")
        b.wait_for("window.rgsRun.ended === 0", "the pasted script to end")
        check(b.screen().startswith("pasted \u00e9\n"), "the editor's script: " + repr(b.screen()[:30]))

        # 5. Ctrl+C with text selected on the screen leaves it to the browser (a copy) and the
        # run goes on; with nothing selected it ends the run (status 130).
        load(b, page_url(a.web, b"GETKEY 1 Key\nDISPNUM 1\nGETKEY 1 More\nSTOP\n"))
        b.wait_for("document.getElementById('screen').textContent.includes('Key')", "the prompt")
        b.eval("(() => { const r = document.createRange();"
               " r.selectNodeContents(document.getElementById('screen'));"
               " const s = getSelection(); s.removeAllRanges(); s.addRange(r); })()")
        press(b, "c", ctrl=True)
        press(b, "x")
        # The rows under the selection keep their text while it lasts, then catch up.
        b.wait_for("window.rgsRun.state === 'key' && window.rgsRun.typed.length === 0", "the next GETKEY")
        check(b.eval("String(getSelection())").startswith("Key"), "the selection went as the screen changed")
        check("More" not in b.screen(), "a selected row was rewritten")
        b.eval("getSelection().removeAllRanges()")
        b.wait_for("document.getElementById('screen').textContent.includes('More')", "the next prompt")
        check(b.eval("window.rgsRun.ended") is None, "Ctrl+C with a selection ended the run")
        check("120" in b.screen(), "Ctrl+C with a selection: the key after it was not read")
        b.eval("getSelection().removeAllRanges()")
        press(b, "c", ctrl=True)
        b.wait_for("window.rgsRun.ended !== null", "Ctrl+C to end the run")
        check(b.eval("window.rgsRun.ended") == 130, "Ctrl+C: status")

        # 7. The cursor drawn while a line is typed: where the model has it, also while a
        # scroll is owed after the last column of row 24 or 25 was written (then row 24,
        # column 1, as in the terminal). Its mark is the cell's two bottom pixel lines.
        lit = ("((r, c) => { const d = document.getElementById('console').getContext('2d')"
               ".getImageData((c - 1) * 8, (r - 1) * 16 + 14, 8, 2).data;"
               " for (let i = 0; i < d.length; i += 4) if (d[i] < 128) return false; return true; })")
        for where, script, cell in [
                ("owed from row 24", b"CURPOS 3 24\nGETSTR 1 " + b"p" * 76 + b"\nSTOP\n", (24, 1)),
                ("owed from row 25", b"CURPOS 3 25\nGETSTR 1 " + b"p" * 76 + b"\nSTOP\n", (24, 1)),
                ("on row 25", b"CURPOS 3 25\nGETSTR 1 " + b"p" * 10 + b"\nSTOP\n", (25, 15))]:
            load(b, page_url(a.web, script))
            try:
                b.wait_for(f"{lit}({cell[0]}, {cell[1]})", f"the cursor at {cell}", seconds=20)
            except AssertionError:
                check(False, f"the cursor {where}: not drawn at row {cell[0]}, column {cell[1]}")
                continue
            for other in [(24, 1), (25, 1)]:
                check(other == cell or not b.eval(f"{lit}({other[0]}, {other[1]})"),
                      f"the cursor {where}: also drawn at row {other[0]}, column {other[1]}")

        # 8. The address from a static server, the script in the standard alphabet (with its
        # padding) and the keys in the URL-safe one; a name that reads as an option is still
        # the script's name.
        server, base = serve(a.web)
        try:
            script = b"DISPLAY a\xfb\xef\xbe\xff\xff\nGETSTR a Name\nDISPSTR a\nX\nSTOP\n"
            keys = b"\xfb\xef\xbe\xff\xff\r\x13G\r"
            script_b64, keys_b64 = base64.b64encode(script).decode(), base64.urlsafe_b64encode(keys).decode()
            assert set("+/=") <= set(script_b64) and set("-_") <= set(keys_b64), (script_b64, keys_b64)
            for name in ["SCRIPT.RGS", "--columns", "-x.rgs"]:
                want, status = native_screen(a.rgs, script, keys, name)
                load(b, page_url(a.web, script, keys, name=None if name == "SCRIPT.RGS" else name, base=base,
                                 script_b64=script_b64, keys_b64=keys_b64.rstrip("=")))
                b.wait_for("window.rgsRun.ended !== null", f"the served run named {name} to end")
                check(b.screen() == want and b.eval("window.rgsRun.ended") == status,
                      f"from a server, named {name}: #screen differs\n" + b.screen() + "\n--- expected\n" + want)
        finally:
            server.shutdown()
            server.server_close()

        # 9. A script opened from a file and one dropped on the page run under their own
        # names; EXEC raises error 5, as without a shell. Dropped text runs as SCRIPT.RGS.
        exec_script = b"DISPLAY before\nEXEC echo hi\nDISPLAY after\nSTOP\n"
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "OPENED.RGS")
            with open(path, "wb") as f:
                f.write(exec_script)
            want, _ = native_screen(a.rgs, exec_script, b"G\r", "OPENED.RGS", shell=False)
            b.call("Page.navigate", url=index_url(a.web))
            b.wait_for("document.readyState === 'complete'", "the page without a script")
            node = b.call("DOM.querySelector", nodeId=b.call("DOM.getDocument")["root"]["nodeId"],
                          selector="#file")["nodeId"]
            b.call("DOM.setFileInputFiles", files=[path], nodeId=node)
            b.wait_for("document.getElementById('screen').textContent.includes('DEBUG')", "the opened file's report")
            press(b, "G")
            press(b, "Enter")
            b.wait_for("window.rgsRun && window.rgsRun.ended !== null", "the opened file's run to end")
            check(b.screen() == want and "FILE:OPENED.RGS!" in want,
                  "an opened file: #screen differs\n" + b.screen() + "\n--- expected\n" + want)
        for what, item, name in [("file", "dt.items.add(new File(['DISPLAY dropped\\nSTOP\\n'], 'DROP.RGS'))", "DROP.RGS"),
                                 ("text", "dt.setData('text/plain', 'DISPLAY dropped\\nSTOP\\n')", "SCRIPT.RGS")]:
            b.eval("(() => { const dt = new DataTransfer(); " + item + ";"
                   " document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true})); })()")
            b.wait_for(f"window.rgsRun && window.rgsRun.name === '{name}' && window.rgsRun.ended === 0",
                       f"the dropped {what} to run")
            check(b.screen().startswith("dropped\n"), f"a dropped {what}: " + repr(b.screen()[:30]))
    finally:
        b.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
