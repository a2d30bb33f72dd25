// The page of the web edition: the console drawn in the page's own font, keys from the
// keyboard, a phone's soft keyboard and the clipboard, tones through Web Audio, and the
// ways a script reaches the page.
(function () {
  "use strict";
  var ROWS = 25, COLS = 80, CW = 8, CH = 16;
  var UNIT_MS = 2048 / 1193.182;  // one player unit (1/32 of a timer tick) in milliseconds
  var TYPED_DEBUG = 0x10000, TYPED_INTERRUPT = 0x20000;

  var font = Uint8Array.from(atob(RGS_FONT), function (c) { return c.charCodeAt(0); });
  // Typed characters become their code page 437 codes; one without a code is dropped.
  var codeOf = {};
  for (var c = 255; c >= 32; c--) if (c !== 127) codeOf[RGS_GLYPHS[c]] = c;

  var frame = document.getElementById("frame");
  var screenText = document.getElementById("screen");
  var canvas = document.getElementById("console");
  var typing = document.getElementById("typing");
  var hint = document.getElementById("hint");
  var said = document.getElementById("said");
  var statusLine = document.getElementById("status");
  var ctx2d = canvas.getContext("2d");
  var image = ctx2d.createImageData(COLS * CW, CH);

  // ---- the console: only the rows that changed are drawn and rewritten ----
  var drawnRows = [];
  function draw(cells, width, row, col, cursor) {
    var cw = width === 40 ? 2 : 1;  // a 40-column screen draws each cell twice as wide
    var px = image.data;
    for (var r = 0; r < ROWS; r++) {
      var codes = cells.subarray(r * COLS, r * COLS + width);
      var mark = cursor && r === row - 1 ? col : 0;
      var key = width + ":" + mark + ":" + codes.join(",");
      if (drawnRows[r] === key) continue;
      drawnRows[r] = key;
      for (var x = 0; x < COLS * CW; x++) {
        var cell = Math.floor(x / (CW * cw));
        var code = cell < width ? codes[cell] : 32;
        var bit = Math.floor((x % (CW * cw)) / cw);
        for (var y = 0; y < CH; y++) {
          var on = (font[code * CH + y] >> (7 - bit)) & 1;
          if (mark && cell === mark - 1 && y >= 14) on = 1;
          var i = (y * COLS * CW + x) * 4;
          var v = on ? 0xC0 : 0;
          px[i] = v; px[i + 1] = v; px[i + 2] = v; px[i + 3] = 255;
        }
      }
      ctx2d.putImageData(image, 0, r * CH);
    }
  }

  // #screen holds a text node a row; a row that holds the user's selection keeps its text
  // until the selection goes, so a selection made while the screen changes stays.
  var rowNodes = [];
  for (var r = 0; r < ROWS; r++) {
    var span = document.createElement("span");
    span.textContent = r + 1 < ROWS ? "\n" : "";
    screenText.appendChild(span);
    rowNodes.push(span);
  }
  var shownText = null, rowsHeld = false;
  function selected(node) {
    var sel = window.getSelection();
    if (!sel || sel.isCollapsed) return false;
    for (var i = 0; i < sel.rangeCount; i++) if (sel.getRangeAt(i).intersectsNode(node)) return true;
    return false;
  }
  function showText(text) {
    if (text === shownText && !rowsHeld) return;  // every row holds its text already
    shownText = text;
    var lines = text.split("\n");
    rowsHeld = false;
    for (var r = 0; r < ROWS; r++) {
      var want = (lines[r] || "") + (r + 1 < ROWS ? "\n" : "");
      if (rowNodes[r].textContent === want) continue;
      if (selected(rowNodes[r])) rowsHeld = true;
      else rowNodes[r].textContent = want;
    }
  }
  document.addEventListener("selectionchange", function () {
    if (rowsHeld) showText(shownText);
  });
  function screenRows() {
    return rowNodes.map(function (n) { return n.textContent.replace(/\n$/, ""); });
  }

  // ---- what a screen reader is told: the row a script waits on, and each report ----
  var lastSaid = "";
  function say(text) {
    if (!text || text === lastSaid) return;
    lastSaid = text;
    var p = document.createElement("p");
    p.textContent = text;
    said.appendChild(p);
    while (said.childNodes.length > 3) said.removeChild(said.firstChild);
  }

  // ---- sound: one oscillator a tone, every tone of a run through the run's own gain ----
  var audio = null;  // made at the first click or key press, as browsers require
  var bus = null;    // the current run's gain: cut off, it silences the run at once
  var scheduled = {};  // key "hz:start" -> {hz, start, end, osc, gain, logged}
  var toneLog = [];    // every tone as it was last scheduled, for tests: {hz, start, end}
  var epochMs = 0;

  function startAudio() {
    if (audio) return;
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    audio = new AC();
    for (var k in scheduled) sound(scheduled[k]);
  }
  function audioTime(unit) {
    return audio.currentTime + (epochMs + unit * UNIT_MS - performance.now()) / 1000;
  }
  function nowUnit() { return (performance.now() - epochMs) / UNIT_MS; }
  // The tone's oscillator, started and stopped once at its times; a later cut silences its
  // own gain from then on.
  function sound(t) {
    if (!audio || t.hz <= 0 || t.osc) return;
    var end = audioTime(t.end);
    if (end <= audio.currentTime) return;
    if (!bus) {
      bus = audio.createGain();
      bus.gain.value = 0.08;
      bus.connect(audio.destination);
    }
    var osc = audio.createOscillator(), gain = audio.createGain();
    osc.type = "square";
    osc.frequency.value = t.hz;
    osc.connect(gain).connect(bus);
    osc.start(Math.max(audio.currentTime, audioTime(t.start)));
    osc.stop(end);
    t.osc = osc;
    t.gain = gain;
  }
  function cut(t, unit) {
    if (unit >= t.end) return;
    t.end = unit;
    t.logged.end = unit;
    if (t.gain) t.gain.gain.setValueAtTime(0, Math.max(audio.currentTime, audioTime(unit)));
  }
  function forget(k) {
    var t = scheduled[k];
    cut(t, t.start);
    toneLog.splice(toneLog.indexOf(t.logged), 1);
    delete scheduled[k];
  }
  // From unit `from` on, `list` is what will sound: a tone that goes on as it was keeps
  // its oscillator, one that ends sooner is cut there, and what was scheduled from there
  // otherwise goes. A tone that sounds longer than it was to is sounded anew from `from`.
  function tones(epoch, from, list) {
    epochMs = epoch;
    var want = {};
    list.forEach(function (s) { want[s.hz + ":" + s.start] = s; });
    for (var k in scheduled) {
      var t = scheduled[k], s = want[k];
      if (s && s.end <= t.end) {
        cut(t, s.end);
        delete want[k];
      } else if (t.start >= from) {
        forget(k);
      } else {
        cut(t, from);
        delete scheduled[k];  // over, or cut and sounded anew below
      }
    }
    for (var key in want) {
      var w = want[key];
      var n = {hz: w.hz, start: Math.max(w.start, from), end: w.end};
      n.logged = {hz: n.hz, start: n.start, end: n.end};
      toneLog.push(n.logged);
      scheduled[key] = n;
      sound(n);
    }
  }
  // Stop, Ctrl+C, the end of a run and the start of another: every tone falls silent now.
  function silence() {
    var now = nowUnit();
    for (var k in scheduled) {
      var t = scheduled[k];
      if (t.start >= now) toneLog.splice(toneLog.indexOf(t.logged), 1);
      else if (t.end > now) t.logged.end = Math.floor(now);
    }
    scheduled = {};
    if (bus) {
      bus.disconnect();
      bus = null;
    }
  }
  window.rgsToneLog = toneLog;

  // ---- a run, and its state beside the console ----
  var run = null;
  var STATE_TEXT = {running: "running", key: "waiting for a key", line: "waiting for a line",
                    debugger: "in the debugger (g goes on, Ctrl+C ends)"};

  function errorText(e) {
    return "error " + e.code + " in line " + e.line + (e.text ? ": " + e.text : "");
  }
  function endedText(status) {
    return status === 0 ? "ended (STOP, status 0)"
        : status === 130 ? "ended by Ctrl+C or Stop (status 130)"
        : "ended (status " + status + ")";
  }
  function showState(r) {
    var text = r.ended !== null ? endedText(r.ended) : STATE_TEXT[r.state];
    if (r.error) text += r.ended !== null || r.state === "debugger" ? ", after " + errorText(r.error) : "";
    statusLine.textContent = r.name + ": " + text + ".";
    statusLine.classList.toggle("error", !!r.error);
    statusLine.dataset.state = r.ended !== null ? "ended" : r.state;
    showHint();
  }
  function setState(r, state) {
    r.state = state;
    if (r === run) showState(r);
  }
  function running() { return !!run && run.ended === null; }

  // Ends the run where it stands, as Ctrl+C does: the console stays as it is, every tone
  // falls silent, and the run's waits never end.
  function stop() {
    if (!run) return;
    var r = run;
    run = null;
    r.dead = true;
    silence();
    if (r.ended === null) {
      r.ended = 130;
      showState(r);
    }
  }

  function start(bytes, name, keys) {
    stop();
    toneLog.length = 0;
    var r = {dead: false, typed: [], keys: keys || new Uint8Array(0), keyPos: 0, wake: null,
             bytes: bytes, name: name, ended: null, state: "running", error: null, row: 0};
    run = r;
    window.rgsRun = r;
    setState(r, "running");
    var page = {
      takeKeyBytes: function (heap, ptr, max) {
        var n = Math.min(max, r.keys.length - r.keyPos);
        heap.set(r.keys.subarray(r.keyPos, r.keyPos + n), ptr);
        r.keyPos += n;
        return n;
      },
      takeTyped: function (controls) {
        if (!controls) return r.typed.length ? r.typed.shift() : -1;
        for (var i = 0; i < r.typed.length; i++)
          if (r.typed[i] >= TYPED_DEBUG) return r.typed.splice(i, 1)[0];
        return -1;
      },
      wait: function (ms) {
        return new Promise(function (resolve) {
          if (r.dead) return;
          var done = function () {
            if (r.dead) return;
            r.wake = null;
            clearTimeout(timer);
            if (r.state !== "running") setState(r, "running");
            resolve();
          };
          var timer = null;
          if (ms === 0) {
            var ch = new MessageChannel();
            ch.port1.onmessage = done;
            ch.port2.postMessage(0);
            return;
          }
          r.wake = done;
          if (r.typed.length) return done();
          if (ms > 0) timer = setTimeout(done, ms);
        });
      },
      awaiting: function (kind) {
        if (r.dead) return;
        setState(r, kind);
        say(screenRows()[r.row - 1] || "");
      },
      show: function (text, cells, width, row, col, cursor) {
        if (r.dead) return;
        r.row = row;
        showText(text);
        draw(cells, width, row, col, cursor);
      },
      tones: function (epoch, from, list) {
        if (r.dead) return;
        r.epochMs = epoch;
        tones(epoch, from, list);
      },
      ended: function (status) {
        if (r.dead) return;
        r.ended = status;
        silence();
        showState(r);
      },
      // A report's line: "NAME:LINE: error CODE: TEXT".
      note: function (line) {
        var m = /^.*:(\d+): error (\d+)(?:: (.*))?$/.exec(line);
        if (!m || r.dead) return;
        r.error = {line: +m[1], code: +m[2], text: m[3] || ""};
        say("Error " + m[2] + " in line " + m[1] + (m[3] ? ": " + m[3] : ""));
        if (r.onError) r.onError(r.error);
      },
    };
    RgsModule({rgsPage: page, print: function () {}, printErr: function () {}}).then(function (m) {
      if (r.dead) return;
      m.FS.writeFile("/rgs-page-script", bytes);
      m.callMain(["--", name]);  // a name such as "-x.rgs" is the script's, not an option
    });
  }

  function type(entry) {
    if (!running()) return;
    run.typed.push(entry);
    if (run.wake) run.wake();
  }

  // Text typed as headless key bytes are read: a line end is Enter (CR LF once), Backspace
  // and DEL are Backspace, Ctrl+C and Ctrl+S act as typed; a character is its code page
  // 437 code, and one without a code is dropped.
  function typeText(text) {
    var afterCr = false;
    for (var ch of text) {
      var u = ch.codePointAt(0);
      if (u === 10 && afterCr) { afterCr = false; continue; }
      afterCr = u === 13;
      if (u === 13 || u === 10) type(13);
      else if (u === 127 || u === 8) type(8);
      else if (u === 3) type(TYPED_INTERRUPT);
      else if (u === 19) type(TYPED_DEBUG);
      else if (u < 32) type(u);
      else if (codeOf[ch] !== undefined) type(codeOf[ch]);
    }
  }

  // ---- keys: the PC codes of the key table ----
  var EXTENDED = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62,
    F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133, F12: 134, Clear: 76,
  };
  var PLAIN = {Backspace: 8, Enter: 13, Escape: 27};
  // A cursor or function key with Shift, Ctrl or Alt has an extended code of its own on the
  // PC keyboard (as the terminal's modified sequences give): [Shift, Ctrl, Alt].
  var MODIFIED = {
    72: [72, 141, 152], 80: [80, 145, 160], 75: [75, 115, 155], 77: [77, 116, 157],
    71: [71, 119, 151], 79: [79, 117, 159], 73: [73, 132, 153], 81: [81, 118, 161],
    82: [82, 146, 162], 83: [83, 147, 163], 133: [135, 137, 139], 134: [136, 138, 140],
  };
  // Alt with a letter or digit: the PC keyboard's rows.
  var ALT_ROWS = "qwertyuiop....asdfghjkl.....zxcvbnm";
  function altCode(key) {
    var k = key.toLowerCase();
    if (k >= "1" && k <= "9") return 120 + k.charCodeAt(0) - 49;
    if (k === "0") return 129;
    return 16 + ALT_ROWS.indexOf(k);
  }
  // Alt wins over Ctrl, Ctrl over Shift; F1-F10 go to 84-93, 94-103 and 104-113.
  function withModifiers(ext, e) {
    var alt = e.altKey || e.metaKey, ctrl = e.ctrlKey, shift = e.shiftKey;  // Meta counts as Alt
    if (ext >= 59 && ext <= 68) return (alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + ext - 59;
    var m = MODIFIED[ext];
    return !m ? ext : alt ? m[2] : ctrl ? m[1] : shift ? m[0] : ext;
  }

  // The key's entry for the script; null for a key that is dropped, undefined for one the
  // browser keeps (it does what the browser does).
  function keyEntry(e) {
    var key = e.key, ctrl = e.ctrlKey, meta = e.metaKey;
    var altGraph = e.getModifierState && e.getModifierState("AltGraph");
    var alt = e.altKey && !altGraph;
    // Ctrl+V and Shift+Insert paste: the paste event types the text.
    if ((ctrl && !alt && !meta && /^v$/i.test(key)) || (e.shiftKey && !ctrl && !alt && key === "Insert")) return undefined;
    if (EXTENDED[key] !== undefined) return withModifiers(EXTENDED[key], e) << 8;
    if (meta) return undefined;  // Command's shortcuts with other keys are the browser's
    if (key === "Tab") return e.shiftKey ? 15 << 8 : 9;
    if (PLAIN[key] !== undefined) return PLAIN[key];
    if (alt && !ctrl && /^[a-z0-9]$/i.test(key)) return altCode(key) << 8;
    if (ctrl && !alt && /^[a-z]$/i.test(key)) {
      var letter = key.toUpperCase();
      if (letter === "C" && String(window.getSelection())) return undefined;  // the browser copies it
      if (letter === "S") return TYPED_DEBUG;
      if (letter === "C") return TYPED_INTERRUPT;
      return letter.charCodeAt(0) - 64;
    }
    // One printable character, whatever made it (AltGr, Option, Shift, a dead key).
    if ([...key].length === 1) return codeOf[key] !== undefined ? codeOf[key] : null;
    return undefined;
  }

  function consoleFocused() { return frame.contains(document.activeElement); }
  // Ctrl+] hands the focus on to what follows the console, so that no keyboard is trapped.
  function leave() {
    if (editor && !panes.classList.contains("no-editor")) editor.focus();
    else document.getElementById("run").focus();
  }
  function showHint() {
    var focused = consoleFocused();
    frame.classList.toggle("live", focused && running());
    hint.textContent = !running() ? (focused ? "No script runs: keys are the browser's." : "")
        : focused ? "Keys go to the script. Ctrl+] leaves the console."
        : "Click or tap the console to type into the script.";
  }

  frame.addEventListener("keydown", function (e) {
    startAudio();
    if (e.ctrlKey && !e.altKey && !e.metaKey && (e.key === "]" || e.code === "BracketRight")) {
      e.preventDefault();
      leave();
      return;
    }
    if (!running() || e.isComposing || e.key === "Process" || e.key === "Unidentified" || e.key === "Dead")
      return;  // not the script's, or text that the input events bring
    var entry = keyEntry(e);
    if (entry === undefined) return;
    e.preventDefault();
    if (entry !== null) type(entry);
  });

  // The text input a soft keyboard types into (and where an input method composes): what
  // it gains is typed, what it loses is Backspace, and it is emptied between compositions.
  // Only the characters that are keys count. A soft keyboard's composition is typed as it
  // grows (a phone composes whole words); a desktop's (a dead key and its letter) once done.
  var composing = false, sent = "";
  function keysOf(text) {
    return [...text].filter(function (ch) { return ch < " " || codeOf[ch] !== undefined; }).join("");
  }
  function takeInput(e) {
    if (composing && !document.body.classList.contains("touch") && !frame.classList.contains("touched")) return;
    var v = keysOf(typing.value), same = 0;
    while (same < v.length && same < sent.length && v[same] === sent[same]) same++;
    var gone = [...sent.slice(same)].length;
    if (running()) {
      for (var i = 0; i < gone; i++) type(8);
      typeText(v.slice(same));
      if (!gone && v.length === same && e && e.inputType === "deleteContentBackward") type(8);
    }
    sent = v;
    if (!composing) typing.value = sent = "";
  }
  typing.addEventListener("input", function (e) {
    if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") {
      typing.value = sent = "";
      type(13);
      return;
    }
    takeInput(e);
  });
  typing.addEventListener("compositionstart", function () { composing = true; });
  typing.addEventListener("compositionend", function () {
    composing = false;
    takeInput(null);
  });
  document.addEventListener("paste", function (e) {
    if (!consoleFocused() || !running()) return;
    e.preventDefault();
    typeText(e.clipboardData ? e.clipboardData.getData("text/plain") : "");
  });

  // A tap brings up the soft keyboard through the text input; a mouse focuses the console
  // itself, so that the screen's text can be selected.
  frame.addEventListener("pointerdown", function (e) {
    startAudio();
    if (e.pointerType === "touch" || e.pointerType === "pen") frame.classList.add("touched");
    if (e.button === 2 && !String(window.getSelection())) {
      // The context menu opens over the text input, so it offers Paste.
      var box = frame.getBoundingClientRect();
      typing.style.left = (e.clientX - box.left - 4) + "px";
      typing.style.top = (e.clientY - box.top - 4) + "px";
      typing.classList.add("under-pointer");
      typing.focus({preventScroll: true});
    }
  });
  var lastPointer = "mouse";
  frame.addEventListener("pointerup", function (e) { lastPointer = e.pointerType; });
  frame.addEventListener("click", function () {
    if (lastPointer === "touch" || lastPointer === "pen") typing.focus({preventScroll: true});
  });
  typing.addEventListener("blur", function () { typing.classList.remove("under-pointer"); });
  frame.addEventListener("focusin", showHint);
  frame.addEventListener("focusout", function () { setTimeout(showHint, 0); });
  document.addEventListener("pointerdown", startAudio);
  if (window.matchMedia && matchMedia("(pointer: coarse)").matches) document.body.classList.add("touch");

  // Buttons for what soft keyboards lack.
  var TOUCH_KEYS = {Enter: 13, Esc: 27, Backspace: 8, Tab: 9, Up: 72 << 8, Down: 80 << 8,
                    Left: 75 << 8, Right: 77 << 8, "Ctrl+S": TYPED_DEBUG, "Ctrl+C": TYPED_INTERRUPT};
  document.querySelectorAll("#touch-keys button").forEach(function (b) {
    // The focus stays where it is, and with it a soft keyboard.
    b.addEventListener("pointerdown", function (e) { e.preventDefault(); });
    b.addEventListener("mousedown", function (e) { e.preventDefault(); });
    b.addEventListener("click", function () {
      startAudio();
      type(TOUCH_KEYS[b.dataset.key]);
    });
  });

  // ---- one window: the console scaled to the space it has ----
  var panes = document.getElementById("panes");
  var runPane = document.getElementById("run-pane");
  var header = document.querySelector("header");
  var controls = document.getElementById("controls");
  var touchKeys = document.getElementById("touch-keys");
  var EDITOR_MIN = 300;  // the editor's least width beside the console
  // The scale at which the console fits w x h: a whole number of device pixels per font
  // pixel, so the glyphs stay crisp, unless that is much smaller than the space allows.
  function scaleFor(w, h, least) {
    var fit = Math.min(w / (COLS * CW), h / (ROWS * CH));
    var dpr = window.devicePixelRatio || 1;
    var whole = Math.floor(fit * dpr) / dpr;
    return whole > 0 && whole >= fit * least ? whole : fit;
  }
  function layout() {
    var border = 2 * 3, gap = 8, pad = 8;
    var width = document.documentElement.clientWidth, height = window.innerHeight;
    var below = controls.offsetHeight + 5 + hint.offsetHeight + 3 +
        (touchKeys.offsetParent ? touchKeys.offsetHeight + 4 : 0);
    var tall = height - header.offsetHeight - 2 * 6 - below - border - 2;
    var withEditor = !panes.classList.contains("no-editor");
    var whole = width - 2 * pad - border;
    var beside = whole - (withEditor ? EDITOR_MIN + gap : 0);
    // Beside the console the editor takes what a crisp console leaves; below it, when
    // beside would make the console much smaller.
    var narrow = withEditor && scaleFor(beside, tall, 0) < scaleFor(whole, tall * 0.62, 0) * 0.9;
    panes.classList.toggle("narrow", narrow);
    var s = narrow ? scaleFor(whole, tall - (withEditor ? Math.max(110, tall * 0.3) : 0), 0.75)
                   : scaleFor(beside, tall, withEditor ? 0.6 : 0.75);
    var cw = Math.floor(COLS * CW * s), ch = Math.floor(ROWS * CH * s);
    frame.style.width = cw + "px";
    frame.style.height = ch + "px";
    runPane.style.width = narrow ? "" : cw + border + "px";
    fitText();
  }
  // The screen's text lies over the drawing in the same cells, so it can be selected.
  function fitText() {
    var w = parseFloat(frame.style.width) || canvas.getBoundingClientRect().width;
    screenText.style.fontSize = (w / COLS / 0.6) + "px";
    screenText.style.lineHeight = (w / COLS * 2) + "px";
  }
  window.addEventListener("resize", layout);

  // ---- the script shown: where it came from, its bytes, and whether it was edited ----
  function bytesOf(text) { return new TextEncoder().encode(text); }
  function fromBase64(b64) {
    b64 = b64.replace(/-/g, "+").replace(/_/g, "/").replace(/\s/g, "");
    while (b64.length % 4) b64 += "=";
    return Uint8Array.from(atob(b64), function (ch) { return ch.charCodeAt(0); });
  }
  function toBase64Url(bytes) {
    var s = "";
    for (var i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }
  // An opened script's text for the editor: UTF-8 where it is that throughout, else each
  // byte its code page 437 character (line ends and tabs as they are).
  function textOf(bytes) {
    try {
      return new TextDecoder("utf-8", {fatal: true}).decode(bytes);
    } catch (err) {
      var out = "";
      for (var i = 0; i < bytes.length; i++) {
        var b = bytes[i];
        out += b === 9 || b === 10 || b === 13 ? String.fromCharCode(b) : RGS_GLYPHS[b];
      }
      return out;
    }
  }

  // shown: {name, keys, original (the opened bytes, or null), edited}
  var shown = {name: "SCRIPT.RGS", keys: new Uint8Array(0), original: null, edited: true};
  var STORE = "rgs.playground";
  // What runs: the opened bytes until the text is edited, then the text (the editor's
  // unless given) as UTF-8, LF ends.
  function scriptBytes(text) {
    if (!shown.edited && shown.original) return shown.original;
    return bytesOf(text !== undefined ? text : editor ? editor.text() : "");
  }
  function addressOf() {
    var bytes = scriptBytes();
    if (!bytes.length && shown.name === "SCRIPT.RGS") return location.pathname + location.search;
    return "#run=" + toBase64Url(bytes) + (shown.keys.length ? "&keys=" + toBase64Url(shown.keys) : "") +
        (shown.name !== "SCRIPT.RGS" ? "&name=" + encodeURIComponent(shown.name) : "");
  }
  // The address holds the script shown: a new entry for an opened script, the same entry
  // rewritten while it is edited.
  function keepAddress(push) {
    var want = addressOf();
    if (want === location.hash) return;
    if (push) history.pushState(null, "", want);
    else history.replaceState(null, "", want);
  }
  function keepStored() {
    try {
      localStorage.setItem(STORE, JSON.stringify({
        text: editor ? editor.text() : "", name: shown.name, keys: toBase64Url(shown.keys),
        original: shown.original && !shown.edited ? toBase64Url(shown.original) : null}));
    } catch (err) { /* storage full or refused: the address still holds the script */ }
  }
  var keepTimer = null;
  function edited() {
    shown.edited = true;
    runError = null;
    clearTimeout(keepTimer);
    keepTimer = setTimeout(function () {
      keepAddress(false);
      keepStored();
    }, 300);
  }
  // Shows an opened script in the editor and runs it.
  function open(bytes, name, keys, how) {
    shown = {name: name || "SCRIPT.RGS", keys: keys || new Uint8Array(0), original: bytes, edited: false};
    runError = null;
    pendingText = textOf(bytes);
    if (editor) editor.setText(pendingText);
    if (how !== "address") keepAddress(true);
    keepStored();
    runShown();
  }

  function runShown() {
    start(scriptBytes(), shown.name, shown.keys.length ? shown.keys : null);
    var r = run;
    r.text = editor ? editor.text() : pendingText;
    r.onError = function (e) {
      // The marker goes on the line while the editor shows the text that ran.
      if (editor && editor.text() === r.text && run === r) {
        runError = e;
        editor.relint();
      }
    };
    frame.focus({preventScroll: true});
    startAudio();
  }
  function restart() {
    var last = run || window.rgsRun;
    if (!last) return runShown();
    start(last.bytes, last.name, last.keys.length ? last.keys : null);
    run.text = last.text;
    run.onError = last.onError;
    frame.focus({preventScroll: true});
  }

  // ---- the editor, and the checker that marks its lines ----
  var editor = null, pendingText = "", runError = null, checker = null;
  function findings(text) {
    var out = [];
    if (checker) {
      var bytes = scriptBytes(text);
      var ptr = checker._malloc(bytes.length + 1);
      checker.HEAPU8.set(bytes, ptr);
      var answer = checker.UTF8ToString(checker._rgs_check(ptr, bytes.length));
      checker._free(ptr);
      answer.split("\n").forEach(function (row) {
        var f = row.split("\t");
        if (f.length < 3) return;
        var hintText = /^hint: /.test(f[2]);
        out.push({line: +f[0], word: +f[1], text: f[2].replace(/^hint: /, ""),
                  severity: hintText ? "hint" : "warning", source: "rgs --check"});
      });
    }
    if (runError)
      out.push({line: runError.line, word: -1, severity: "error", source: "the run",
                text: "Error " + runError.code + (runError.text ? ": " + runError.text : "")});
    return out;
  }
  if (window.RgsEditor) {
    editor = RgsEditor.create({
      parent: document.getElementById("editor"), doc: "", label: "the script's text",
      check: findings, onChange: edited, onRun: function () { runShown(); },
    });
    window.rgsEditor = editor;
  }
  // The checker, and the command table for the highlighting, from an instance of the
  // interpreter's own module that runs nothing.
  RgsModule({print: function () {}, printErr: function () {}}).then(function (m) {
    checker = m;
    window.rgsChecker = m;
    if (editor) {
      editor.setCommands(m.UTF8ToString(m._rgs_commands()));
      editor.relint();
    }
  });

  // ---- where a script comes from ----
  // The address's parts: {script, keyBytes, name}; throws when it cannot be decoded.
  function addressParts(hash) {
    var p = {};
    hash.replace(/^#/, "").split("&").forEach(function (part) {
      var i = part.indexOf("=");
      if (i > 0) p[part.slice(0, i)] = decodeURIComponent(part.slice(i + 1));
    });
    if (p.run !== undefined) p.script = fromBase64(p.run);
    if (p.keys !== undefined) p.keyBytes = fromBase64(p.keys);
    return p;
  }
  function fromAddress() {
    var p;
    try {
      p = addressParts(location.hash);
    } catch (err) {
      stop();
      statusLine.textContent = "This address cannot be read: its script or keys are not in base64 " +
          "(or a % escape is broken), so nothing runs.";
      statusLine.classList.add("error");
      return true;
    }
    if (!p.script) {
      stop();  // Back to an address without a script
      return false;
    }
    open(p.script, p.name, p.keyBytes, "address");
    return true;
  }
  window.addEventListener("hashchange", function () {
    if (location.hash && location.hash === addressOf()) return;  // the one shown
    fromAddress();
  });

  var menu = document.getElementById("examples");
  RGS_EXAMPLES.forEach(function (ex, i) {
    var o = document.createElement("option");
    o.value = i;
    o.textContent = ex.name;
    menu.appendChild(o);
  });
  menu.addEventListener("change", function () {
    if (menu.value === "") return;
    var ex = RGS_EXAMPLES[menu.value];
    open(fromBase64(ex.b64), ex.name, null);
  });

  function openFile(file) {
    file.arrayBuffer().then(function (buf) { open(new Uint8Array(buf), file.name, null); });
  }
  var fileInput = document.getElementById("file");
  document.getElementById("open").addEventListener("click", function () { fileInput.click(); });
  fileInput.addEventListener("change", function (e) {
    if (e.target.files.length) openFile(e.target.files[0]);
    fileInput.value = "";  // the same file again, edited on disk, is read anew
  });
  ["dragover", "dragenter"].forEach(function (ev) {
    document.addEventListener(ev, function (e) { e.preventDefault(); document.body.classList.add("dragging"); });
  });
  document.addEventListener("dragleave", function (e) {
    if (!e.relatedTarget) document.body.classList.remove("dragging");
  });
  document.addEventListener("drop", function (e) {
    e.preventDefault();
    document.body.classList.remove("dragging");
    if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0]);
    else if (e.dataTransfer.getData("text")) open(bytesOf(e.dataTransfer.getData("text")), "SCRIPT.RGS", null);
  });

  // ---- the buttons ----
  document.getElementById("run").addEventListener("click", function () { runShown(); });
  document.getElementById("stop").addEventListener("click", function () { stop(); });
  document.getElementById("restart").addEventListener("click", restart);
  // Ctrl+Enter runs the editor's text, except in the console while a script takes its keys.
  document.addEventListener("keydown", function (e) {
    if (e.key === "Enter" && (e.ctrlKey || e.metaKey) && !e.defaultPrevented && !(consoleFocused() && running())) {
      e.preventDefault();
      runShown();
    }
  });
  var toggle = document.getElementById("toggle-editor");
  toggle.addEventListener("click", function () {
    var hide = !panes.classList.contains("no-editor");
    panes.classList.toggle("no-editor", hide);
    toggle.setAttribute("aria-pressed", hide ? "false" : "true");
    layout();
  });

  function tell(text) {
    var keep = statusLine.textContent;
    statusLine.textContent = text;
    setTimeout(function () { if (statusLine.textContent === text) statusLine.textContent = keep; }, 2500);
  }
  function copy(text, what) {
    var done = function () { tell(what + " copied."); };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(text).then(done, function () { tell(what + ": the browser refused the clipboard."); });
    else tell(what + ": this browser has no clipboard for the page.");
  }
  // The link carries the script (its opened bytes until edited), its name and its keys.
  document.getElementById("link").addEventListener("click", function () {
    clearTimeout(keepTimer);
    keepAddress(false);
    keepStored();
    copy(location.href, "The link to this script");
  });
  document.getElementById("copy-screen").addEventListener("click", function () {
    copy(screenRows().join("\n").replace(/\n+$/, "") + "\n", "The screen");
  });

  draw(new Uint8Array(ROWS * COLS).fill(32), 80, 1, 1, false);
  layout();
  if (!fromAddress() && !statusLine.textContent) {
    // Opened without a script in the address: the text kept from last time, not run.
    var kept = null;
    try {
      kept = JSON.parse(localStorage.getItem(STORE) || "null");
    } catch (err) { /* nothing kept */ }
    if (kept && editor) {
      shown = {name: kept.name || "SCRIPT.RGS", keys: kept.keys ? fromBase64(kept.keys) : new Uint8Array(0),
               original: kept.original ? fromBase64(kept.original) : null, edited: !kept.original};
      editor.setText(kept.text || "");
      keepAddress(false);
    }
    statusLine.textContent = "Write a script and run it (Ctrl+Enter), or choose an example.";
  }
})();
