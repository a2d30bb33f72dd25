// Starting the command interpreter: fork, exec and wait, with exec failures sent back by pipe.
#include "platform/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/command_text.h"
#include "contract/cp437.h"
#include "platform/signals.h"

namespace {

// The error code for the reason the program could not be started.
ErrorCode StartError(int err, const char* shell) {
  switch (err) {
    case ENOENT: {
      // A missing directory on the way is "path not found", a missing file "file not found".
      std::string dir = shell;
      size_t slash = dir.rfind('/');
      if (slash == std::string::npos) return ErrorCode::kFileNotFound;
      dir.resize(slash == 0 ? 1 : slash);
      struct stat st;
      return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ErrorCode::kFileNotFound : ErrorCode::kPathNotFound;
    }
    case ENOTDIR: return ErrorCode::kPathNotFound;
    case EMFILE: case ENFILE: return ErrorCode::kTooManyFiles;
    case ENOMEM: case E2BIG: case EAGAIN: return ErrorCode::kOutOfMemory;
    case ENOEXEC: case ELIBBAD: return ErrorCode::kInternalError;
    case ETXTBSY: return ErrorCode::kPermissionDenied;
    case EIO: return ErrorCode::kDiskMediaError;
    default: return ErrorCode::kPathFileAccess;  // access refused, and any other reason
  }
}

// Reads what the command writes until the shell has ended and the pipe holds nothing
// more: a command it left running in the background may keep the pipe open, but cannot
// hold the run. Then reaps the shell.
void Capture(pid_t pid, int out, TextSink sink) {
  // The shell's end is seen through a process descriptor where the kernel has them;
  // elsewhere the pipe is polled in short slices.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  CommandText text;
  bool ended = false, open = true;
  char buf[65536];
  while (open) {
    // The signal self-pipe too: SIGTERM or SIGHUP ends the run here, as at its default,
    // even while the command runs (also one that came before the wait began).
    pollfd pfd[3] = {{out, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}, {ended ? -1 : pidfd, POLLIN, 0}};
    int r = poll(pfd, 3, ended ? 0 : pidfd >= 0 ? -1 : 20);
    if (r < 0 && errno != EINTR) break;
    if (r < 0 || (pfd[1].revents & POLLIN)) {
      SignalWake();
    }
    if (!ended) {
      int status;
      pid_t w = waitpid(pid, &status, WNOHANG);
      ended = w == pid || (w < 0 && errno == ECHILD);
    }
    // Drain what is there now; a pipe that is empty once the shell has ended is done.
    for (;;) {
      ssize_t n = read(out, buf, sizeof buf);
      if (n > 0) {
        text.Feed(buf, static_cast<size_t>(n), sink);
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
      if (n < 0 && errno == EAGAIN && ended) open = false;
      break;
    }
  }
  text.Finish(sink);
  if (pidfd >= 0) close(pidfd);
  int status;
  while (!ended && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The command text as the host takes it, in UTF-8: each code page 437 code from 128 up
// becomes the character the screen shows for it (255, shown as a blank, the no-break
// space), so a command names the host's files and words as the script shows them.
std::string HostCommandText(const std::string& text) {
  std::string out;
  for (char ch : text) {
    auto code = static_cast<uint8_t>(ch);
    if (code < 0x80) out.push_back(ch);
    else if (code == 255) out.append("\xC2\xA0");
    else AppendGlyph(out, code);
  }
  return out;
}

// Waits for a shell that runs on the terminal itself. The signal self-pipe is watched
// too: SIGTERM or SIGHUP end the run meanwhile, as they would at their default.
void WaitShell(pid_t pid) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status;
  for (;;) {
    pollfd pfd[2] = {{pidfd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    int r = poll(pfd, 2, pidfd >= 0 ? -1 : 20);
    if (r < 0 && errno != EINTR) break;
    if (r < 0 || (pfd[1].revents & POLLIN)) SignalWake();
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno == ECHILD)) break;
  }
  if (pidfd >= 0) close(pidfd);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

const char* ShellProgram() {
  const char* v = std::getenv("SHELL");
  if (!v) return nullptr;
  while (*v == ' ') ++v;
  return v;
}

ErrorCode ShellRun(const char* shell, const std::string& text, TextSink capture) {
  // Captured: standard output and standard error share one pipe, standard input is empty.
  int outpipe[2] = {-1, -1}, null_in = -1;
  if (capture) {
    if (pipe2(outpipe, O_CLOEXEC) != 0 || (null_in = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
      int err = errno;
      for (int fd : {outpipe[0], outpipe[1]})
        if (fd >= 0) close(fd);
      return StartError(err, shell);
    }
    fcntl(outpipe[0], F_SETFL, O_NONBLOCK);
  }

  // As system() does: the interpreter ignores the keyboard's signals while the command
  // runs, and the command gets them as they were.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigset_t chld, old_mask;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &old_mask);

  // The spawn reports a program it could not start as the error of its exec, and searches
  // PATH as the shell does, without handing a file the system cannot run to /bin/sh.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t keyboard;
  sigemptyset(&keyboard);
  if (old_int.sa_handler != SIG_IGN) sigaddset(&keyboard, SIGINT);
  if (old_quit.sa_handler != SIG_IGN) sigaddset(&keyboard, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &keyboard);
  posix_spawnattr_setsigmask(&attr, &old_mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, null_in, 0);
    posix_spawn_file_actions_adddup2(&actions, outpipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, outpipe[1], 2);
  }
  // The interpreter's own files (script, audio device, WAV) stay out of the command.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  const char* argv[4] = {shell, nullptr, nullptr, nullptr};
  std::string host_text = HostCommandText(text);
  if (!text.empty()) {
    argv[1] = "-c";
    argv[2] = host_text.c_str();
  }
  pid_t pid;
  int err = posix_spawnp(&pid, shell, &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ErrorCode result = ErrorCode::kNone;
  if (err != 0) {
    result = StartError(err, shell);
  } else {
    if (capture) {
      close(outpipe[1]);
      outpipe[1] = -1;
      Capture(pid, outpipe[0], capture);
    } else {
      WaitShell(pid);
    }
  }
  for (int fd : {outpipe[0], outpipe[1], null_in})
    if (fd >= 0) close(fd);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}
