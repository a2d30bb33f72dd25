// Micro-benchmarks of the statement cycle's pieces: reading numbers, number text, words, printing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/console.h"
#include "core/cycle.h"
#include "core/decoded_line.h"
#include "core/number_reader.h"
#include "core/script.h"
#include "core/state.h"
#include "core/words.h"
#include "numeric/number_text.h"
#include "platform/posix_host.h"

namespace {

void BM_ReadNumberInteger(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(ReadNumber("1000000"));
}
BENCHMARK(BM_ReadNumberInteger);

void BM_ReadNumberFraction(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(ReadNumber("3.14159"));
}
BENCHMARK(BM_ReadNumberFraction);

void BM_NumberTextInteger(benchmark::State& st) {
  float v = 123456.0f;
  for (auto _ : st) benchmark::DoNotOptimize(NumberText(v));
}
BENCHMARK(BM_NumberTextInteger);

void BM_NumberTextFraction(benchmark::State& st) {
  float v = 0.1f;
  for (auto _ : st) benchmark::DoNotOptimize(NumberText(v));
}
BENCHMARK(BM_NumberTextFraction);

void BM_Normalise(benchmark::State& st) {
  std::string text;
  for (auto _ : st) {
    text.assign("   IF  1   1000000 done");
    Normalise(text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Normalise);

// A line decoded once, as the cycle runs a script held in memory: its words and numbers.
void BM_DecodedWords(benchmark::State& st) {
  DecodedLine code;
  DecodeLine("IF 1 1000000 done", code);
  for (auto _ : st) {
    StatementText = Statement{code.text.data(), code.len, code.length_with_blank, &code};
    benchmark::DoNotOptimize(WordOf(2));
    benchmark::DoNotOptimize(NumberWord(3));
    benchmark::DoNotOptimize(WordOf(4));
  }
}
BENCHMARK(BM_DecodedWords);

void BM_DecodeLine(benchmark::State& st) {
  for (auto _ : st) {
    DecodedLine code;
    DecodeLine("ADDREG 2 1", code);
    benchmark::DoNotOptimize(code.handler);
  }
}
BENCHMARK(BM_DecodeLine);

void BM_PrintLine(benchmark::State& st) {
  ConsoleInit(80, 1, 1);
  for (auto _ : st) {
    PrintText("The quick brown fox jumps over the lazy dog");
    NewLine();
  }
}
BENCHMARK(BM_PrintLine);

// A remembered jump into a script held in memory that has not changed: the check that
// the name still names it, with the stat checks of a run's start (a tick every few
// milliseconds) and with the kernel's watches of a longer run.
void JumpHeld(benchmark::State& st, const char* watch_after_ms) {
  char folder[] = "/tmp/rgs_bench_XXXXXX";
  if (!mkdtemp(folder)) return;
  ScriptPath = std::string(folder) + "/jump.rgs";
  std::ofstream(ScriptPath) << "LBLtop\r\nGOTO top\r\n";
  setenv("RGS_WATCH_AFTER_MS", watch_after_ms, 1);
  ScriptOpen();
  long n = 0;
  for (auto _ : st) n += ScriptJumpHeld(1);
  st.counters["reread"] = static_cast<double>(st.iterations() - n);
  ScriptClose();
  unlink(ScriptPath.c_str());
  rmdir(folder);
}
BENCHMARK_CAPTURE(JumpHeld, watched, "0");

// The benchmarks never end a run: the platform's services, with an exit that just exits.
[[noreturn]] void BenchExit(int status) { std::exit(status); }
struct Install {
  Install() {
    host = PosixHost();
    host.exit = BenchExit;
  }
} install;

}  // namespace

BENCHMARK_MAIN();
