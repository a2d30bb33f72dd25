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
#include "platform/outputs.h"

namespace {

// The outputs are written only once they are known not to be the script.
void CheckOutputsAgainst(const std::string& path) {
  std::string problem = OutputsCheckScript(path);
  if (!problem.empty()) UsageError(problem, false);
}

// Opens the outputs; a failure now is still a usage error, ended cleanly by HostExit.
void StartOutputs(const Startup& s) {
  std::string problem;
  std::FILE* wav = OutputOpen(wav_output, problem);
  std::FILE* trace = problem.empty() ? OutputOpen(trace_output, problem) : nullptr;
  if (!problem.empty()) {
    if (wav) std::fclose(wav);
    UsageError(problem, false);
  }
  s.sound_start(wav, wav_output.path.c_str());
  if (trace) TraceOpen(trace, trace_output.path.c_str());
}

[[noreturn]] void End(const Startup& s, int status) {
  s.end(status);
  std::abort();  // an end that came back: the host's start-up table is wrong
}

}  // namespace

// Found before the run starts or, for a script typed at the prompt, once its name is known.
void UsageError(const std::string& problem, bool see_help) {
  std::fprintf(stderr, "rgs: %s%s\n", problem.c_str(), see_help ? " (see rgs --help)" : "");
  OutputsDiscard();
  HostExit(2);
}

Options StartupArgs(int argc, char** argv, const Startup& s) {
  Options o = ParseArgs(argc, argv);
  wav_output.path = o.wav;
  trace_output.path = o.trace;
  switch (o.action) {
    case ArgsAction::kHelp:
      std::fputs(UsageText(), stdout);
      End(s, 0);
    case ArgsAction::kVersion:
      s.version();
      End(s, 0);
    case ArgsAction::kUsageError:
      UsageError(o.problem, true);
    case ArgsAction::kRun:
      break;
  }
  return o;
}

void StartupScriptArgument(const Options& opt) {
  // A usage error found here leaves nothing written and no thread running.
  if (std::string problem = OutputsCheck(); !problem.empty()) UsageError(problem, false);
  if (opt.script) {
    ScriptPath = ArgumentScriptPath(opt.script);
    CheckOutputsAgainst(ScriptPath);
  }
}

void StartupRun(const Options& opt, const Startup& s) {
  if (!opt.script) {
    for (const char* p = "FILENAME?"; *p; ++p) PutChar(static_cast<uint8_t>(*p));
    std::string line = ReadLine();
    NewLine();
    ScriptPath = DefaultExtension(TextField(line));
    ScriptPathTyped = true;
    CheckOutputsAgainst(ScriptFileName());
  }
  StartOutputs(s);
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
  StatementCycle({ErrorReportThenDebugger, Debugger});
}
