// Start-up shared by the program and the web edition: from the command line to the first statement.
#include "run/startup.h"

#include <cstdlib>

#include "console/console.h"
#include "console/keyboard.h"
#include "core/cycle.h"
#include "contract/errors.h"
#include "core/script.h"
#include "core/state.h"
#include "core/trace.h"
#include "diagnostics/report.h"
#include "contract/host.h"
#include "run/finish.h"
#include "run/wav_timeline.h"

namespace {

// The run's output files, in the order the checks name them.
OutputFile outputs[] = {{"--wav", {}, false}, {"--trace", {}, false}};
OutputFile& wav_output = outputs[0];
OutputFile& trace_output = outputs[1];
constexpr size_t kOutputCount = sizeof outputs / sizeof outputs[0];

// The outputs are written only once they are known not to be the script.
void CheckOutputsAgainst(const std::string& path) {
  std::string problem = host.outputs_check_script(outputs, kOutputCount, path);
  if (!problem.empty()) UsageError(problem, false);
}

// Opens the outputs; a failure now is still a usage error, ended cleanly by HostExit.
void StartOutputs() {
  std::string problem;
  std::FILE* wav = host.output_open(wav_output, problem);
  std::FILE* trace = problem.empty() ? host.output_open(trace_output, problem) : nullptr;
  if (!problem.empty()) {
    if (wav) std::fclose(wav);
    UsageError(problem, false);
  }
  // A headless run renders its WAV on the script's own timeline, so that it depends on the
  // script and its keys alone; in a terminal it follows the wall clock, as the speaker does.
  if (wav && host.display_headless()) WavTimelineStart(wav, wav_output.path.c_str());
  else host.sound_start(wav, wav_output.path.c_str());
  if (trace) TraceOpen(trace, trace_output.path.c_str());
}

// A FIFO or a device keeps CR line ends whatever its bytes, so one written with LF line
// ends runs as a single long line: the user is told why, and what to do instead.
std::string StreamNote() {
  return ScriptFileName() +
         " is not a regular file: it is read with CR line ends, so its line feeds stay inside "
         "the lines; save it as a file to run it with LF line ends";
}

}  // namespace

// Found before the run starts or, for a script typed at the prompt, once its name is known.
void UsageError(const std::string& problem, bool see_help) {
  std::fprintf(stderr, "rgs: %s%s\n", problem.c_str(), see_help ? " (see rgs --help)" : "");
  host.outputs_discard(outputs, kOutputCount);
  HostExit(2);
}

Options StartupArgs(int argc, char** argv) {
  Options o = ParseArgs(argc, argv);
  wav_output.path = o.wav;
  trace_output.path = o.trace;
  switch (o.action) {
    case ArgsAction::kHelp:
      std::fputs(UsageText(), stdout);
      EndPrinted(0);
    case ArgsAction::kVersion:
      PrintVersion();
      EndPrinted(0);
    case ArgsAction::kUsageError:
      UsageError(o.problem, true);
    case ArgsAction::kRun:
      break;
  }
  return o;
}

void StartupScriptArgument(const Options& opt) {
  // A usage error found here leaves nothing written and no thread running.
  if (std::string problem = host.outputs_check(outputs, kOutputCount); !problem.empty()) UsageError(problem, false);
  if (opt.script) {
    ScriptPath = ArgumentScriptPath(opt.script);
    CheckOutputsAgainst(ScriptPath);
    // Said now, before a terminal's window is drawn over standard error.
    if (ScriptOpenAhead()) std::fprintf(stderr, "rgs: %s\n", StreamNote().c_str());
  }
}

void StartupRun(const Options& opt) {
  if (!opt.script) {
    for (const char* p = "FILENAME?"; *p; ++p) PutChar(static_cast<uint8_t>(*p));
    std::string line = ReadLine();
    NewLine();
    ScriptPath = DefaultExtension(TextField(line));
    ScriptPathTyped = true;
    CheckOutputsAgainst(ScriptFileName());
    if (ScriptOpenAhead()) host.note(StreamNote());
  }
  StartOutputs();
  try {
    ScriptOpen();
  } catch (const RunError& e) {
    if (Tracing()) TraceError(e.code);
    ReportValues v;
    v.code = e.code;
    PrintReportLines(v);
    ReportCannotOpen(e.code);
    HostExit(1);
  }
  StatementCycle({opt.errors_exit ? ErrorReportThenExit : ErrorReportThenDebugger, Debugger});
}
