// The page's script editor: line numbers, the highlighting by the interpreter's own command
// table, and the checker's findings (and a run's error) as diagnostics under the lines.
import {EditorState, Compartment, Prec} from "@codemirror/state";
import {EditorView, keymap, lineNumbers, drawSelection, highlightActiveLine,
        highlightActiveLineGutter} from "@codemirror/view";
import {defaultKeymap, history, historyKeymap} from "@codemirror/commands";
import {StreamLanguage, HighlightStyle, syntaxHighlighting} from "@codemirror/language";
import {linter, lintGutter, forceLinting, forEachDiagnostic} from "@codemirror/lint";
import {tags} from "@lezer/highlight";

// What each operand role looks like; a word that does not look so is left plain.
const ROLE = {
  N: [/^[0-9]$/, "register"],
  S: [/^[abc]$/i, "register"],
  R: [/^[0-9abc]$/i, "register"],
  I: [/^(10|[0-9])$/, "register"],
  V: [/^-?(\d+\.?\d*|\.\d+)$/, "number"],
  L: [/^/, "label"],
};

// The command table as rgs_commands() gives it: rows of word, roles, marker word, rule.
function parseTable(text) {
  const table = {words: new Map(), prefixes: [], markers: []};
  for (const row of text.split("\n")) {
    if (!row) continue;
    const [word, roles, marker, rule] = row.split("\t");
    const entry = {roles: roles.replace("T", ""), text: roles.includes("T")};
    if (word.endsWith("*")) table.prefixes.push([word.slice(0, -1), entry]);
    else table.words.set(word, entry);
    if (marker && !table.markers.some(m => m[0] === marker)) table.markers.push([marker, rule]);
  }
  return table;
}

// A line is read as the statement cycle reads it: its first word (in any letter case) picks
// the command, whose operand roles style the words after it; a line whose first word is no
// command is a remark. A marker line (the whole line a jump compares) is styled as one.
function rgsLanguage(table) {
  const commandOf = word => {
    const w = word.toUpperCase();
    if (table.words.has(w)) return table.words.get(w);
    for (const [p, e] of table.prefixes) if (w.startsWith(p)) return e;
    return null;
  };
  return StreamLanguage.define({
    name: "rgs",
    startState: () => ({cmd: null, word: 0}),
    token(stream, state) {
      if (stream.sol()) {
        state.cmd = null;
        state.word = 0;
        const line = stream.string;
        for (const [m, rule] of table.markers)
          if (rule === "W" && line.startsWith(m) && /^[^ ]+$/.test(line.slice(m.length))) {
            stream.skipToEnd();
            return "marker";
          }
      }
      if (stream.eatSpace()) return null;
      if (state.word === 0) {
        const atStart = stream.column() === 0;
        stream.match(/^[^ ]+/);
        const word = stream.current();
        state.cmd = commandOf(word);
        state.word = 1;
        if (!state.cmd) {
          stream.skipToEnd();
          return "remark";
        }
        // A FOR line written as NEXT looks for it (from the first column, in capitals) is
        // also the marker of its loop.
        const loop = table.markers.find(([m, rule]) => rule === "5" && word.startsWith(m));
        return atStart && loop ? "marker" : "command";
      }
      const k = state.word - 1;
      state.word++;
      if (k >= state.cmd.roles.length) {
        if (state.cmd.text) {
          stream.skipToEnd();
          return "text";
        }
        stream.match(/^[^ ]+/);
        return null;
      }
      stream.match(/^[^ ]+/);
      const role = state.cmd.roles[k], word = stream.current();
      if (role === "O") return /^[abc]$/i.test(word) ? "register" : "text";
      const [look, style] = ROLE[role];
      return look.test(word) ? style : null;
    },
    tokenTable: {
      command: tags.keyword, marker: tags.definition(tags.labelName), label: tags.labelName,
      register: tags.variableName, number: tags.number, text: tags.string, remark: tags.comment,
    },
  });
}

const highlight = HighlightStyle.define([
  {tag: tags.keyword, class: "rgs-command"},
  {tag: tags.definition(tags.labelName), class: "rgs-marker"},
  {tag: tags.labelName, class: "rgs-label"},
  {tag: tags.variableName, class: "rgs-register"},
  {tag: tags.number, class: "rgs-number"},
  {tag: tags.string, class: "rgs-text"},
  {tag: tags.comment, class: "rgs-remark"},
]);

// The span of the statement's word `word` (0 the first) in a line: words are split at
// blanks, as the cycle splits the normalised text; -1 or a missing word is the whole line.
function wordSpan(text, word) {
  if (word >= 0) {
    const re = /[^ ]+/g;
    let m, k = 0;
    while ((m = re.exec(text))) if (k++ === word) return [m.index, m.index + m[0].length];
  }
  return [0, text.length];
}

// Findings as {line, word, text, severity}, the lines numbered from 1.
function diagnosticsOf(doc, findings) {
  return findings.map(f => {
    const line = doc.line(Math.max(1, Math.min(doc.lines, f.line)));
    const [from, to] = wordSpan(line.text, f.word);
    return {from: line.from + from, to: line.from + to, severity: f.severity || "warning",
            message: f.text, source: f.source};
  });
}

// Makes the editor in `parent`: `check(text)` gives the findings of a text, `onChange()`
// is told of each edit, `onRun()` runs the text (Ctrl+Enter).
export function create({parent, doc, check, onChange, onRun, label}) {
  const language = new Compartment();
  let opening = false;  // a text put in whole, not typed
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc,
      extensions: [
        Prec.highest(keymap.of([{key: "Mod-Enter", run: () => { onRun(); return true; }}])),
        lineNumbers(), highlightActiveLineGutter(), history(), drawSelection(), highlightActiveLine(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        language.of([]), syntaxHighlighting(highlight),
        linter(v => diagnosticsOf(v.state.doc, check(v.state.doc.toString())), {delay: 250}),
        lintGutter(),
        EditorView.updateListener.of(u => { if (u.docChanged && !opening) onChange(); }),
        EditorView.contentAttributes.of({"aria-label": label || "the script", spellcheck: "false",
                                         autocorrect: "off", autocapitalize: "off"}),
      ],
    }),
  });
  return {
    view,
    text: () => view.state.doc.toString(),
    // Replaces the whole text (an opened script); not an edit of the user's.
    setText(text) {
      opening = true;
      try {
        view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: text}});
      } finally {
        opening = false;
      }
    },
    setCommands(tableText) {
      view.dispatch({effects: language.reconfigure(rgsLanguage(parseTable(tableText)))});
    },
    relint: () => forceLinting(view),
    // The diagnostics shown: {line, from, to (columns), severity, message}.
    diagnostics() {
      const out = [];
      forEachDiagnostic(view.state, (d, from, to) => {
        const line = view.state.doc.lineAt(from);
        out.push({line: line.number, from: from - line.from, to: to - line.from,
                  severity: d.severity, message: d.message});
      });
      return out;
    },
    focus: () => view.focus(),
  };
}
