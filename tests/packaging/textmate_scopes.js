// The TextMate grammar run by the tokenizer VS Code uses: prints, as JSON, the innermost
// scope of every character of every line of each script given.
//   node textmate_scopes.js GRAMMAR SCRIPT...
'use strict';
const fs = require('fs');
const path = require('path');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

// Lines as rgs reads them: CR LF ends when the file has carriage returns, else LF.
function scriptLines(file) {
  const text = fs.readFileSync(file, 'latin1');
  const lines = text.split(text.includes('\r') ? /\r\n?/ : /\n/);
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

async function main() {
  const [grammarPath, ...scripts] = process.argv.slice(2);
  const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
  });
  const grammar = await registry.loadGrammar('source.rgs');
  const result = {};
  for (const script of scripts) {
    let state = textmate.INITIAL;
    result[script] = scriptLines(script).map((line) => {
      const { tokens, ruleStack } = grammar.tokenizeLine(line, state);
      state = ruleStack;
      const scopes = new Array(line.length);
      for (const t of tokens) {
        for (let i = t.startIndex; i < Math.min(t.endIndex, line.length); i++) scopes[i] = t.scopes[t.scopes.length - 1];
      }
      return scopes;
    });
  }
  process.stdout.write(JSON.stringify(result));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
