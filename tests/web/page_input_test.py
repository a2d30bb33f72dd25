#!/usr/bin/env python3
"""The page's keyboard, touch, clipboard, focus, sound, screen-reader and address cases in
headless Chromium, with real input events sent over the DevTools protocol.

Keys are sent as the browsers of each system send them (AltGr on Windows as Ctrl+Alt, on
Linux as a plain key with AltGraph state, Option on macOS as Alt, dead keys); a phone's
soft keyboard as touch events, "Unidentified" key presses and inserted text; Web Audio is
watched from inside the page, so every oscillator's start, stop, gain and connection is
known. Each typed case is compared with the native rgs run on the same key bytes.
Usage: page_input_test.py --rgs build/rgs --web build-web [--chromium /usr/bin/chromium]
"""
import sys

from page_test import load, native_screen, page_url, press
from pagelib import Checks, Chromium, arguments, index_url

# Records what the page does with Web Audio: each oscillator's start and stop times, the
# gain automation on its way out, and when any node on its way was disconnected.
AUDIO_WATCH = r"""
(() => {
  const AC = window.AudioContext;
  if (!AC) return;
  const log = window.rgsAudioWatch = {oscillators: [], disconnects: new Map()};
  const downstream = new Map();  // node -> nodes it is connected to
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (to, ...rest) {
    if (!downstream.has(this)) downstream.set(this, []);
    downstream.get(this).push(to);
    return connect.call(this, to, ...rest);
  };
  const disconnect = AudioNode.prototype.disconnect;
  AudioNode.prototype.disconnect = function (...args) {
    log.disconnects.set(this, this.context.currentTime);
    return disconnect.apply(this, args);
  };
  const zeroAt = new Map();  // AudioParam -> earliest time it is set to 0
  const setValueAtTime = AudioParam.prototype.setValueAtTime;
  AudioParam.prototype.setValueAtTime = function (v, t) {
    if (v === 0) zeroAt.set(this, Math.min(t, zeroAt.has(this) ? zeroAt.get(this) : Infinity));
    return setValueAtTime.call(this, v, t);
  };
  const create = AC.prototype.createOscillator;
  AC.prototype.createOscillator = function () {
    const osc = create.call(this);
    const entry = {starts: [], stops: []};
    log.oscillators.push(entry);
    const start = osc.start, stop = osc.stop;
    osc.start = function (t) { entry.starts.push(t); return start.call(this, t); };
    osc.stop = function (t) { entry.stops.push(t); return stop.call(this, t); };
    entry.node = osc;
    return osc;
  };
  // The time from which an oscillator is silent: its stop, a zero on a gain on its way, or
  // a node on its way cut off.
  log.silentFrom = (entry) => {
    let t = entry.stops.length ? Math.min(...entry.stops) : Infinity;
    const walk = (node, seen) => {
      if (seen.has(node)) return;
      seen.add(node);
      if (log.disconnects.has(node)) t = Math.min(t, log.disconnects.get(node));
      if (node instanceof GainNode && zeroAt.has(node.gain)) t = Math.min(t, zeroAt.get(node.gain));
      for (const next of downstream.get(node) || []) walk(next, seen);
    };
    walk(entry.node, new Set());
    return t;
  };
})();
"""


def key_event(b, kind, key, code="", vk=0, text="", mods=0):
    b.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=vk,
           text=text, unmodifiedText=text, modifiers=mods)


def char_key(b, key, code, vk, mods=0, text=None):
    """A key that makes one character, as the browser reports it with its modifiers."""
    text = key if text is None else text
    key_event(b, "keyDown", key, code, vk, text, mods)
    key_event(b, "keyUp", key, code, vk, "", mods)


# The ways layouts make characters, as each system's browser reports them.
def windows_altgr(b, key, code, vk):
    """Windows: AltGr is Ctrl+Alt, with a Control press first."""
    key_event(b, "rawKeyDown", "Control", "ControlLeft", 17, mods=2)
    key_event(b, "rawKeyDown", "AltGraph", "AltRight", 18, mods=3)
    char_key(b, key, code, vk, mods=3)
    key_event(b, "keyUp", "AltGraph", "AltRight", 18, mods=2)
    key_event(b, "keyUp", "Control", "ControlLeft", 17)


def linux_altgr(b, key, code, vk):
    """Linux: AltGr is its own modifier, which the key event does not count as Alt."""
    key_event(b, "rawKeyDown", "AltGraph", "AltRight", 225)
    char_key(b, key, code, vk)
    key_event(b, "keyUp", "AltGraph", "AltRight", 225)


def mac_option(b, key, code, vk):
    """macOS: Option is Alt, and the key is the character it makes."""
    key_event(b, "rawKeyDown", "Alt", "AltLeft", 18, mods=1)
    char_key(b, key, code, vk, mods=1)
    key_event(b, "keyUp", "Alt", "AltLeft", 18)


def dead_then(b, key, code, vk):
    """A dead key (the acute accent), then the key it combines with."""
    key_event(b, "rawKeyDown", "Dead", "Equal", 221)
    key_event(b, "keyUp", "Dead", "Equal", 221)
    char_key(b, key, code, vk)


def type_plain(b, text):
    for ch in text:
        press(b, ch)


def tap(b, selector):
    """A finger's tap on the element's middle."""
    x, y = b.eval(f"(() => {{ const r = document.querySelector({selector!r}).getBoundingClientRect();"
                  " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    b.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def click(b, selector, button="left"):
    x, y = b.eval(f"(() => {{ const r = document.querySelector({selector!r}).getBoundingClientRect();"
                  " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    b.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button=button, clickCount=1)
    b.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button=button, clickCount=1)


def main():
    a = arguments()
    check = Checks()

    def same(b, want, what):
        check(b.screen() == want, f"{what}: #screen differs\n{b.screen()}\n--- expected\n{want}")

    b = Chromium(a.chromium)
    exceptions = []
    try:
        b.call("Page.enable")
        b.call("Runtime.enable")
        b.call("Page.addScriptToEvaluateOnNewDocument", source=AUDIO_WATCH)
        b.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
        real_recv = b.ws.recv

        def recv():
            msg = real_recv()
            if '"Runtime.exceptionThrown"' in msg:
                exceptions.append(msg)
            return msg
        b.ws.recv = recv
        waiting = "window.rgsRun && window.rgsRun.state === '{}'"

        # 1. Every layout's characters reach a GETSTR field: AltGr+Q and AltGr+8 on Windows
        # and Linux, Option+L on a German and a US Mac, a dead key and e, AltGr+E's euro sign
        # (no code: dropped); Alt alone with a letter is the PC Alt code.
        script = b"GETSTR a Mail\nDISPSTR a\nGETKEY a Alt\nDISPSTR a\nSTOP\n"
        load(b, page_url(a.web, script))
        b.wait_for(waiting.format("line"), "the GETSTR field")
        type_plain(b, "ann")
        windows_altgr(b, "@", "KeyQ", 81)
        linux_altgr(b, "@", "KeyQ", 81)
        windows_altgr(b, "[", "Digit8", 56)
        linux_altgr(b, "[", "Digit8", 56)
        mac_option(b, "@", "KeyL", 76)
        mac_option(b, "\u00ac", "KeyL", 76)
        dead_then(b, "\u00e9", "KeyE", 69)
        windows_altgr(b, "\u20ac", "KeyE", 69)
        type_plain(b, "x.org")
        press(b, "Enter")
        b.wait_for(waiting.format("key"), "the GETKEY")
        key_event(b, "rawKeyDown", "Alt", "AltLeft", 18, mods=1)
        key_event(b, "rawKeyDown", "q", "KeyQ", 81, mods=1)
        key_event(b, "keyUp", "q", "KeyQ", 81, mods=1)
        key_event(b, "keyUp", "Alt", "AltLeft", 18)
        b.wait_for("window.rgsRun.ended !== null", "the layouts' run to end")
        want, _ = native_screen(a.rgs, script, "ann@@[[@\u00ac\u00e9x.org\rq".encode())
        got = b.screen().split("\n")
        check(got[1] == "ann@@[[@\u00ac\u00e9x.org", f"layouts: the field read {got[1]!r}")
        check(got[3] == " \u25ba", f"Alt+Q: GETKEY read {got[3]!r}, not code 0 with 16")
        check(want.split("\n")[1] == got[1], "layouts: the native run on the same characters differs")

        # 2. Keys belong to the console only while it has focus and a script runs.
        b.eval("window.rgsKeys = []; window.addEventListener('keydown', e => rgsKeys.push([e.key, e.defaultPrevented]))")
        focused = "document.activeElement && document.activeElement.id"
        check(b.eval(focused) == "frame", "after the run the console lost its focus")
        for key, mods in [("f", 2), ("PageDown", 0), (" ", 0), ("Tab", 0)]:
            vk = {"Tab": 9, "PageDown": 34, " ": 32}[key] if key in ("Tab", "PageDown", " ") else ord(key.upper())
            key_event(b, "rawKeyDown", key, "", vk, mods=mods)
            key_event(b, "keyUp", key, "", vk, mods=mods)
        kept = b.eval("rgsKeys")
        check(all(not prevented for _, prevented in kept) and len(kept) == 4,
              f"with no script running the page kept keys: {kept}")
        check(b.eval(focused) != "frame", "Tab did not move the focus out of the console")

        script = b"GETSTR a Name\nDISPSTR a\nSTOP\n"
        load(b, page_url(a.web, script))
        b.wait_for(waiting.format("line"), "the prompt")
        check(b.eval(focused) == "frame", "a run from the address: the console has no focus")
        check(b.eval("getComputedStyle(document.getElementById('frame')).outlineStyle") != "none",
              "the focused console shows no focus ring")
        check("Ctrl+]" in b.eval("document.getElementById('hint').textContent"), "no hint that Ctrl+] leaves")
        press(b, "a")
        key_event(b, "rawKeyDown", "]", "BracketRight", 221, mods=2)
        key_event(b, "keyUp", "]", "BracketRight", 221, mods=2)
        check(b.eval(focused) != "frame", "Ctrl+] left the focus in the console")
        press(b, "b")  # not the script's now
        click(b, "#link")
        press(b, "Enter")  # to the button, not the script
        check(b.eval("window.rgsRun.typed.length === 0 && window.rgsRun.state === 'line'"), "a key reached the script unfocused")
        click(b, "#frame")
        type_plain(b, "c")
        press(b, "Enter")
        b.wait_for("window.rgsRun.ended !== null", "the focus run to end")
        same(b, native_screen(a.rgs, script, b"ac\r")[0], "focus")

        # 3. Paste: Ctrl+V and Shift+Insert type the clipboard's text as headless keys are
        # read (a line end is Enter); Ctrl+V is no key of its own.
        b.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
        script = b"GETSTR a One\nDISPSTR a\nGETSTR b Two\nDISPSTR b\nGETSTR c Three\nDISPSTR c\nSTOP\n"
        load(b, page_url(a.web, script))
        b.wait_for(waiting.format("line"), "the first field")
        b.eval("navigator.clipboard.writeText('ann@x.org \u2665\u20ac\\r\\nsecond\\n')")
        b.call("Input.dispatchKeyEvent", type="rawKeyDown", key="v", code="KeyV", windowsVirtualKeyCode=86,
               modifiers=2, commands=["paste"])
        key_event(b, "keyUp", "v", "KeyV", 86, mods=2)
        b.wait_for("window.rgsRun.state === 'line' && document.getElementById('screen').textContent.includes('Three')",
                   "the pasted lines")
        b.call("Input.dispatchKeyEvent", type="rawKeyDown", key="Insert", code="Insert", windowsVirtualKeyCode=45,
               modifiers=8, commands=["paste"])
        press(b, "Enter")
        b.wait_for("window.rgsRun.ended !== null", "the pasted run to end")
        same(b, native_screen(a.rgs, script, "ann@x.org \u2665\u20ac\r\nsecond\nann@x.org \u2665\u20ac\r\nsecond\n\r".encode())[0],
             "paste")

        # 4. A phone: a tap focuses the text input (its soft keyboard), an Android keyboard's
        # "Unidentified" presses and inserted text are typed, a composed character (a dead
        # key composing, as macOS does) comes once, and the buttons give Enter, Backspace,
        # the arrows, Ctrl+S and Ctrl+C.
        b.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True)
        b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        script = (b"GETSTR a Name\nDISPSTR a\nGETKEY 1 Key\nDISPNUM 1\nGETSTR b More\nDISPSTR b\n"
                  b"GETSTR c Last\nSTOP\n")
        load(b, page_url(a.web, script))
        b.wait_for(waiting.format("line"), "the phone's prompt")
        tap(b, "#frame")
        check(b.eval(focused) == "typing", "a tap on the console did not focus the text input")
        for ch in "hix":
            key_event(b, "rawKeyDown", "Unidentified", "", 229)
            b.call("Input.insertText", text=ch)
            key_event(b, "keyUp", "Unidentified", "", 229)
        tap(b, "#touch-keys [data-key=Backspace]")
        b.call("Input.imeSetComposition", text="\u00b4", selectionStart=1, selectionEnd=1)
        b.call("Input.insertText", text="\u00e9")
        check(b.eval(focused) == "typing", "a button took the focus from the text input")
        check(b.eval("document.querySelector('#touch-keys').offsetParent !== null"), "no buttons on a touch screen")
        tap(b, "#touch-keys [data-key=Enter]")
        b.wait_for(waiting.format("key"), "the phone's GETKEY")
        tap(b, "#touch-keys [data-key=Left]")
        b.wait_for(waiting.format("line"), "the phone's second field")
        tap(b, "#touch-keys [data-key='Ctrl+S']")
        key_event(b, "rawKeyDown", "Unidentified", "", 229)
        b.call("Input.insertText", text="z")
        tap(b, "#touch-keys [data-key=Enter]")
        b.wait_for(waiting.format("debugger"), "the debugger from the button")
        b.call("Input.insertText", text="g")
        tap(b, "#touch-keys [data-key=Enter]")
        b.wait_for(waiting.format("line") + " && document.getElementById('screen').textContent.includes('Last')",
                   "the last field")
        tap(b, "#touch-keys [data-key='Ctrl+C']")
        b.wait_for("window.rgsRun.ended !== null", "Ctrl+C from the button")
        check(b.eval("window.rgsRun.ended") == 130, "the Ctrl+C button: status")
        same(b, native_screen(a.rgs, script, "hix\x7f\u00e9\r\x1b[Dz\r\x13g\r".encode())[0], "a phone's keys")
        b.call("Emulation.setTouchEmulationEnabled", enabled=False)
        b.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)

        # 5. Sound: one oscillator a tone, started and stopped once; Ctrl+C silences every
        # queued tone at once, and so does the start of another run.
        beeps = b"BEEP\n" * 20 + b"STOP\n"
        for how in ["Ctrl+C", "another run"]:
            load(b, page_url(a.web, beeps))
            old = b.eval("window.rgsOld = window.rgsRun, 1")
            click(b, "#frame")  # the click that lets the page sound
            b.wait_for("window.rgsAudioWatch.oscillators.length >= 6", f"tones to be queued ({how})")
            if how == "Ctrl+C":
                press(b, "c", ctrl=True)
                b.wait_for("window.rgsRun.ended === 130", "Ctrl+C to end the tones' run")
            else:
                b.eval("location.hash = '#run=' + btoa('GETKEY 1 Key\\nSTOP\\n')")
                b.wait_for("window.rgsRun.bytes.length === 18", "the other run")
            at = b.eval("(() => { const w = window.rgsAudioWatch;"
                        " const ctx = w.oscillators[0].node.context; return ctx.currentTime; })()")
            oscs = b.eval("window.rgsAudioWatch.oscillators.map(o => [o.starts.length, o.stops.length,"
                          " window.rgsAudioWatch.silentFrom(o)])")
            check(all(s == 1 and t == 1 for s, t, _ in oscs), f"{how}: oscillators not started and stopped once: {oscs}")
            check(len(oscs) <= 20, f"{how}: {len(oscs)} oscillators for 20 tones")
            loud = [f for _, _, f in oscs if f is None or f > at + 0.05]
            check(not loud, f"{how}: {len(loud)} oscillators sound on after {at:.3f}: {loud}")
            unit = b.eval("(performance.now() - window.rgsOld.epochMs) / (2048 / 1193.182)")
            log = b.eval("window.rgsToneLog.map(t => t.end)")
            check(how != "Ctrl+C" or (log and max(log) <= unit), f"{how}: tones logged past the end: {log}")

        # 6. Screen readers: #screen is not live; a live region of its own tells the row the
        # script waits on, and each report.
        script = b"DISPLAY Your name?\nGETSTR a >\nSET 1 1\nDIV 1 0\nSTOP\n"
        load(b, page_url(a.web, script))
        b.wait_for(waiting.format("line"), "the reader's prompt")
        check(b.eval("document.getElementById('screen').getAttribute('aria-live')") is None, "#screen is live")
        check(b.eval("document.getElementById('said').getAttribute('aria-live')") == "polite", "no live region")
        check(b.eval("document.getElementById('said').textContent").endswith(">?"), "the waiting row was not told: "
              + repr(b.eval("document.getElementById('said').textContent")))
        press(b, "x")
        press(b, "Enter")
        b.wait_for(waiting.format("debugger"), "the report")
        said = b.eval("document.getElementById('said').textContent")
        check("Error 11 in line 4: Division by zero" in said, f"the report was not told: {said!r}")

        # 7. Addresses: a broken one gives the page's message; &name= is only a name, shown by
        # the debugger, whatever it holds (a dropped file's name too); Back to the page
        # without a script stops the run.
        index = index_url(a.web)
        for bad in ["#run=%E0%A4%A", "#run=RElTUExBWQ&keys=%zz", "#run=@@@"]:
            b.call("Page.navigate", url="about:blank")
            b.call("Page.navigate", url=index + bad)
            b.wait_for("document.readyState === 'complete' && document.getElementById('status').textContent !== ''",
                       "the page's message")
            check("cannot be read" in b.eval("document.getElementById('status').textContent"),
                  f"{bad}: " + b.eval("document.getElementById('status').textContent"))
            check(b.eval("!window.rgsRun"), f"{bad}: something ran")
        script = b"DISPLAY hi\nDIV 1 0\nSTOP\n"
        for name in ["what?.rgs", "a*b.rgs", "/.."]:
            load(b, page_url(a.web, script, name=name))
            b.wait_for(waiting.format("debugger"), f"the run named {name}")
            check(f"FILE:{name}!DEBUG!MODE:>?" in b.screen() and "Error 64" not in b.screen()
                  and "Division by zero" in b.screen(), f"named {name}: {b.screen()[:200]!r}")
        b.eval("(() => { const dt = new DataTransfer(); dt.items.add(new File(['DISPLAY dropped\\nDIV 1 0\\n'], 'a*b.rgs'));"
               " document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true})); })()")
        b.wait_for("window.rgsRun.name === 'a*b.rgs' && window.rgsRun.state === 'debugger'", "the dropped a*b.rgs")
        check("FILE:a*b.rgs!DEBUG" in b.screen(), "a dropped a*b.rgs: " + repr(b.screen()[:100]))
        b.call("Page.navigate", url=index)
        b.wait_for("document.readyState === 'complete'", "the bare page")
        b.eval("location.hash = '#run=' + btoa('GETKEY 1 Key\\nSTOP\\n')")
        b.wait_for(waiting.format("key"), "the run from the new address")
        b.eval("window.rgsBack = window.rgsRun; history.back()")
        b.wait_for("window.rgsBack.dead === true", "Back to stop the run")
        check(not exceptions, f"uncaught exceptions: {exceptions[:2]}")
    finally:
        b.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
