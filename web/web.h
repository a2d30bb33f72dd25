// The web host's pieces: a browser page or Node.js, the interpreter blocking through Asyncify.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "contract/host.h"

// True in a browser page, false under Node.js (chosen once at start-up).
extern bool web_page;

// Key input: the bytes of headless input (standard input under Node.js, the address's
// keys in a page), then in a page the keys typed on the keyboard.
void WebKeysStart();
Key WebKeyWait();
bool WebKeyPoll(Key& key);
bool WebAttention();  // the look at a statement boundary
// In a page: takes the Ctrl+S and Ctrl+C typed meanwhile; true when a Ctrl+S came (the
// debugger is then asked for at the next statement boundary).
bool WebTypedControls();

// Under Node.js: SIGINT, SIGTERM and SIGHUP are noted as they come (the waits under way
// end), and WebSignals ends the run by the one noted.
void WebSignalsStart();
void WebSignals();

// Time: the page's clock in nanoseconds, and waits that let the page go on.
int64_t WebNowNs();
void WebDelay(int64_t ns);
// Waits up to `ns`; in a page a key press ends the wait early. Keeps the page alive.
void WebWait(int64_t ns);

// The speaker: the tone queue on the page's clock, sounded through Web Audio in a page.
void WebToneQueue(int hz, int ticks);
void WebToneStop();
// The end of the run: waits for the last tone (when `wait`) and writes the WAV file asked
// for (when `keep`); a failed write ends the run with status 5.
void WebSoundFinish(bool wait, bool keep);
void WebSoundStart(std::FILE* wav, const char* wav_path);

// The display: the transcript under Node.js, the page's console in a page.
void WebDisplaySync();
void WebNote(std::string_view line);

// Change detection for the held script, by the file's stamp.
int WebWatchOpen(const std::string& name, bool* reported, std::string* resolved);
void WebWatchHold(int file, std::string_view bytes);
bool WebWatchHeldValid();
void WebWatchSync();
