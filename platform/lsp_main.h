// rgs --lsp: the language server on standard input and output.
#pragma once

// Serves an editor until it sends exit or closes the stream; the process status.
int RunLanguageServer();
