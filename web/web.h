// The web host's pieces: a browser page or Node.js, the interpreter blocking through Asyncify.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "contract/host.h"
#include "run/transcript.h"

// True in a browser page, false under Node.js (chosen once at start-up).
extern bool web_page;

// Key input: the bytes of headless input (standard input under Node.js, the address's
// keys in a page) for the input core, then in a page the keys typed on the keyboard.
// WebKeysStart describes the bytes to the host table and starts the input core.
void WebKeysStart();
long WebKeyRead(uint8_t* buf, size_t n, int wait_ms);
int WebKeyTyped(bool controls);

// Under Node.js: SIGINT, SIGTERM and SIGHUP are noted as they come (the waits under way
// end), and WebSignals ends the run by the one noted.
void WebSignalsStart();
void WebSignals();

// Time: the page's clock in nanoseconds, and waits that let the page go on.
int64_t WebNowNs();
// Waits up to `ns` (-1: until a key press); in a page a key press ends the wait early,
// under Node.js a signal. Keeps the page alive; 0 just gives its events a turn.
void WebWait(int64_t ns);

// The speaker: the tone queue on the page's clock, sounded through Web Audio in a page.
void WebToneQueue(int hz, int ticks);
void WebToneStop();
// The end of the run: waits for the last tone (when `wait`) and writes the WAV file asked
// for (when `keep`); a failed write ends the run with status 5.
void WebSoundFinish(bool wait, bool keep);
void WebSoundStart(std::FILE* wav, const char* wav_path);

// The display: the transcript under Node.js, the page's console in a page; at the end
// the page's last frame or the transcript's final screen; standard output for the
// transcript.
void WebDisplaySync();
// In a page: a report's line, which a headless run writes on standard error.
void WebNote(std::string_view line);
// In a page, before a wait for the next key: tells the page whether a key, a line or the
// debugger's answer is awaited.
void WebAwaiting();
void WebDisplayFinish();
long WebOutWrite(const char* p, size_t n, bool ending);

// Change detection for the held script, by the file's stamp.
int WebWatchOpen(const std::string& name, bool* reported, std::string* resolved);
void WebWatchHold(int file, std::string_view bytes);
bool WebWatchHeldValid();
void WebWatchSync();
