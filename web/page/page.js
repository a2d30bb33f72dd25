// The page of the web edition: the console drawn in the page's own font, keys from the
// keyboard, tones through Web Audio, and the ways a script reaches the page.
(function () {
  "use strict";
  var ROWS = 25, COLS = 80, CW = 8, CH = 16;
  var UNIT_MS = 2048 / 1193.182;  // one player unit (1/32 of a timer tick) in milliseconds

  var font = Uint8Array.from(atob(RGS_FONT), function (c) { return c.charCodeAt(0); });
  // Typed characters become their code page 437 codes; one without a code is dropped.
  var codeOf = {};
  for (var c = 255; c >= 32; c--) if (c !== 127) codeOf[RGS_GLYPHS[c]] = c;

  var screenText = document.getElementById("screen");
  var canvas = document.getElementById("console");
  var ctx2d = canvas.getContext("2d");
  var image = ctx2d.createImageData(COLS * CW, ROWS * CH);
  var statusLine = document.getElementById("status");

  // ---- the console ----
  function draw(cells, width, row, col, cursor) {
    var cw = width === 40 ? 2 : 1;  // a 40-column screen draws each cell twice as wide
    var px = image.data;
    for (var r = 0; r < ROWS; r++) {
      for (var x = 0; x < COLS * CW; x++) {
        var cell = Math.floor(x / (CW * cw));
        var code = cell < width ? cells[r * COLS + cell] : 32;
        var bit = Math.floor((x % (CW * cw)) / cw);
        for (var y = 0; y < CH; y++) {
          var on = (font[code * CH + y] >> (7 - bit)) & 1;
          if (cursor && r === row - 1 && cell === col - 1 && y >= 14) on = 1;
          var i = ((r * CH + y) * COLS * CW + x) * 4;
          var v = on ? 0xC0 : 0;
          px[i] = v; px[i + 1] = v; px[i + 2] = v; px[i + 3] = 255;
        }
      }
    }
    ctx2d.putImageData(image, 0, 0);
  }

  // ---- sound ----
  var audio = null;  // made at the first click or key press, as browsers require
  var scheduled = {};  // key "hz:start" -> {hz, start, end, node}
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
  function sound(t) {
    if (!audio || t.hz <= 0) return;
    var end = audioTime(t.end);
    if (end <= audio.currentTime) return;
    var osc = audio.createOscillator(), gain = audio.createGain();
    osc.type = "square";
    osc.frequency.value = t.hz;
    gain.gain.value = 0.08;
    osc.connect(gain).connect(audio.destination);
    osc.start(Math.max(audio.currentTime, audioTime(t.start)));
    osc.stop(end);
    t.node = osc;
  }
  function cut(t, unit) {
    t.end = unit;
    if (t.node) t.node.stop(Math.max(audio.currentTime, audioTime(unit)));
    if (t.logged) t.logged.end = unit;
  }
  // From unit `from` on, `list` is what will sound: what was scheduled from there goes.
  function tones(epoch, from, list) {
    epochMs = epoch;
    for (var k in scheduled) {
      var t = scheduled[k];
      if (t.start >= from) {
        cut(t, t.start);
        if (t.logged) toneLog.splice(toneLog.indexOf(t.logged), 1);
        delete scheduled[k];
      } else if (t.end > from) {
        cut(t, from);
      }
    }
    list.forEach(function (s) {
      var key = s.hz + ":" + s.start;
      var old = scheduled[key];
      if (old && old.end === from && s.end > from) {
        // The sounding tone goes on as it was.
        old.end = s.end;
        if (old.node) old.node.stop(audioTime(s.end));
        if (old.logged) old.logged.end = s.end;
        return;
      }
      var t = {hz: s.hz, start: s.start, end: s.end};
      t.logged = {hz: s.hz, start: s.start, end: s.end};
      toneLog.push(t.logged);
      scheduled[key] = t;
      sound(t);
    });
  }
  window.rgsToneLog = toneLog;

  // ---- a run ----
  var run = null;
  var TYPED_DEBUG = 0x10000, TYPED_INTERRUPT = 0x20000;

  function start(bytes, name, keys) {
    if (run) run.dead = true;  // its waits never end: the old run is dropped
    for (var k in scheduled) cut(scheduled[k], -1);
    scheduled = {};
    toneLog.length = 0;
    var r = {dead: false, typed: [], keys: keys || new Uint8Array(0), keyPos: 0, wake: null,
             bytes: bytes, name: name, ended: null};
    run = r;
    window.rgsRun = r;
    statusLine.textContent = "Running " + name + ".";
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
      show: function (text, cells, width, row, col, cursor) {
        if (r.dead) return;
        if (screenText.textContent !== text) screenText.textContent = text;
        draw(cells, width, row, col, cursor);
      },
      tones: function (epoch, from, list) { if (!r.dead) tones(epoch, from, list); },
      ended: function (status) {
        if (r.dead) return;
        r.ended = status;
        statusLine.textContent = status === 0 ? name + " has ended (STOP)."
            : status === 130 ? name + " was ended by Ctrl+C."
            : name + " has ended (status " + status + ").";
      },
    };
    RgsModule({rgsPage: page, print: function () {}, printErr: function () {}}).then(function (m) {
      if (r.dead) return;
      m.FS.writeFile("/" + name, bytes);
      m.callMain(["--", name]);  // a name such as "-x.rgs" is the script's, not an option
    });
  }

  function type(entry) {
    if (!run || run.ended !== null) return;
    run.typed.push(entry);
    if (run.wake) run.wake();
  }

  // ---- keys: the PC codes of the key table ----
  var EXTENDED = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62,
    F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133, F12: 134, Clear: 76,
  };
  var PLAIN = {Backspace: 8, Enter: 13, Escape: 27, Tab: 9};
  // A cursor or function key with Shift, Ctrl or Alt has an extended code of its own on the
  // PC keyboard (as the terminal's modified sequences give): [Shift, Ctrl, Alt].
  var MODIFIED = {
    72: [72, 141, 152], 80: [80, 145, 160], 75: [75, 115, 155], 77: [77, 116, 157],
    71: [71, 119, 151], 79: [79, 117, 159], 73: [73, 132, 153], 81: [81, 118, 161],
    82: [82, 146, 162], 83: [83, 147, 163], 133: [135, 137, 139], 134: [136, 138, 140],
  };
  // Alt wins over Ctrl, Ctrl over Shift; F1-F10 go to 84-93, 94-103 and 104-113.
  function withModifiers(ext, e) {
    var alt = e.altKey || e.metaKey, ctrl = e.ctrlKey, shift = e.shiftKey;
    if (ext >= 59 && ext <= 68) return (alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + ext - 59;
    var m = MODIFIED[ext];
    return !m ? ext : alt ? m[2] : ctrl ? m[1] : shift ? m[0] : ext;
  }

  document.addEventListener("keydown", function (e) {
    if (e.target.closest && e.target.closest("textarea, input, select, button, a")) return;
    startAudio();
    var entry = null;
    if (EXTENDED[e.key] !== undefined) {
      entry = withModifiers(EXTENDED[e.key], e) << 8;
    } else if (e.ctrlKey && !e.altKey && !e.metaKey && e.key.length === 1) {
      var letter = e.key.toUpperCase();
      if (letter === "C" && String(window.getSelection())) return;  // the browser copies it
      if (letter === "S") entry = TYPED_DEBUG;
      else if (letter === "C") entry = TYPED_INTERRUPT;
      else if (letter >= "A" && letter <= "Z") entry = letter.charCodeAt(0) - 64;
    } else if (e.altKey || e.metaKey) {
      return;
    } else if (e.key === "Tab" && e.shiftKey) {
      entry = 15 << 8;
    } else if (PLAIN[e.key] !== undefined) {
      entry = PLAIN[e.key];
    } else if (e.key.length === 1 && codeOf[e.key] !== undefined) {
      entry = codeOf[e.key];
    } else if ([...e.key].length === 1) {
      e.preventDefault();  // a character without a code is dropped
      return;
    }
    if (entry === null) return;
    e.preventDefault();
    type(entry);
  });
  document.addEventListener("pointerdown", startAudio);
  // The screen's text lies over the drawing in the same cells, so it can be selected.
  function fitText() {
    var w = canvas.getBoundingClientRect().width;
    screenText.style.fontSize = (w / COLS / 0.6) + "px";
    screenText.style.lineHeight = (w / COLS * 2) + "px";
  }
  window.addEventListener("resize", fitText);
  fitText();

  // ---- where a script comes from ----
  function bytesOf(text) { return new TextEncoder().encode(text); }
  function fromBase64(b64) {
    b64 = b64.replace(/-/g, "+").replace(/_/g, "/").replace(/\s/g, "");
    while (b64.length % 4) b64 += "=";
    return Uint8Array.from(atob(b64), function (ch) { return ch.charCodeAt(0); });
  }
  function toBase64Url(bytes) {
    var s = "";
    for (var i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
    return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }
  // A name the page's file system can hold: no folders.
  function cleanName(name) {
    name = (name || "").replace(/[\/\\\0]/g, "_");
    return name && name !== "." && name !== ".." ? name : "SCRIPT.RGS";
  }

  function runBytes(bytes, name, keys) {
    start(bytes, cleanName(name), keys);
    document.activeElement && document.activeElement.blur && document.activeElement.blur();
  }

  function runFromAddress() {
    var hash = location.hash.replace(/^#/, "");
    if (!hash) return false;
    var p = {};
    hash.split("&").forEach(function (part) {
      var i = part.indexOf("=");
      if (i > 0) p[part.slice(0, i)] = decodeURIComponent(part.slice(i + 1));
    });
    if (!p.run) return false;
    try {
      runBytes(fromBase64(p.run), p.name || "SCRIPT.RGS", p.keys ? fromBase64(p.keys) : null);
    } catch (err) {
      statusLine.textContent = "The address does not hold a script in base64.";
    }
    return true;
  }
  window.addEventListener("hashchange", runFromAddress);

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
    runBytes(fromBase64(ex.b64), ex.name, null);
    startAudio();
  });

  function runFile(file) {
    file.arrayBuffer().then(function (buf) { runBytes(new Uint8Array(buf), file.name, null); });
  }
  document.getElementById("file").addEventListener("change", function (e) {
    if (e.target.files.length) runFile(e.target.files[0]);
  });
  var drop = document.getElementById("drop");
  ["dragover", "dragenter"].forEach(function (ev) {
    document.addEventListener(ev, function (e) { e.preventDefault(); drop.classList.add("over"); });
  });
  document.addEventListener("dragleave", function () { drop.classList.remove("over"); });
  document.addEventListener("drop", function (e) {
    e.preventDefault();
    drop.classList.remove("over");
    if (e.dataTransfer.files.length) runFile(e.dataTransfer.files[0]);
    else if (e.dataTransfer.getData("text")) runBytes(bytesOf(e.dataTransfer.getData("text")), "SCRIPT.RGS", null);
  });
  document.getElementById("paste-run").addEventListener("click", function () {
    var text = document.getElementById("paste").value;
    if (text) runBytes(bytesOf(text), "SCRIPT.RGS", null);
    startAudio();
  });

  document.getElementById("link").addEventListener("click", function () {
    if (!run) {
      statusLine.textContent = "Run a script first: the link carries it.";
      return;
    }
    var hash = "#run=" + toBase64Url(run.bytes) +
        (run.name !== "SCRIPT.RGS" ? "&name=" + encodeURIComponent(run.name) : "");
    history.replaceState(null, "", hash);
    var done = function () { statusLine.textContent = "The link to this script is in the address bar and copied."; };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(location.href).then(done, function () {
        statusLine.textContent = "The link to this script is in the address bar.";
      });
    else statusLine.textContent = "The link to this script is in the address bar.";
  });

  draw(new Uint8Array(ROWS * COLS).fill(32), 80, 1, 1, false);
  if (!runFromAddress()) statusLine.textContent = "Choose an example, open or drop a file, or paste a script.";
})();
