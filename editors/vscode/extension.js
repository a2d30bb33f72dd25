// The rgs extension: its grammar is declared in package.json; this starts rgs --lsp as the
// language server for RGS scripts, through vscode-languageclient.
'use strict';
const vscode = require('vscode');

let client;

function activate(context) {
  let lsp;
  try {
    lsp = require('vscode-languageclient/node');
  } catch (e) {
    // A copy of the folder without its node_modules (as /usr/share/rgs/vscode is): the
    // grammar works, the language server needs the packaged extension.
    vscode.window.showInformationMessage(
      'rgs: highlighting only; install the rgs .vsix (make vsix) for the language server.');
    return;
  }
  const command = vscode.workspace.getConfiguration('rgs').get('path') || 'rgs';
  const server = { command, args: ['--lsp'], transport: lsp.TransportKind.stdio };
  client = new lsp.LanguageClient('rgs', 'RGS language server', { run: server, debug: server },
                                  { documentSelector: [{ language: 'rgs' }] });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
