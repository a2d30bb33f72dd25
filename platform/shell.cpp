// Starting the command interpreter: fork, exec and wait, with exec failures sent back by pipe.
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The error code for the reason the program could not be started.
int StartError(int err, const char* shell) {
  switch (err) {
    case ENOENT: {
      // A missing directory on the way is "path not found", a missing file "file not found".
      std::string dir = shell;
      size_t slash = dir.rfind('/');
      if (slash == std::string::npos) return 53;
      dir.resize(slash == 0 ? 1 : slash);
      struct stat st;
      return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 53 : 76;
    }
    case ENOTDIR: return 76;
    case EMFILE: case ENFILE: return 67;
    case ENOMEM: case E2BIG: case EAGAIN: return 7;
    case ENOEXEC: case ELIBBAD: return 51;
    case ETXTBSY: return 70;
    case EIO: return 72;
    default: return 75;  // access refused, and any other reason
  }
}

}  // namespace

const char* ShellProgram() {
  const char* v = std::getenv("SHELL");
  if (!v) return nullptr;
  while (*v == ' ') ++v;
  return v;
}

int ShellRun(const char* shell, const std::string& text) {
  int errpipe[2];
  if (pipe2(errpipe, O_CLOEXEC) != 0) return StartError(errno, shell);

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

  const char* argv[4] = {shell, nullptr, nullptr, nullptr};
  if (!text.empty()) {
    argv[1] = "-c";
    argv[2] = text.c_str();
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    // The interpreter's own files (script, audio device, WAV) stay out of the command.
    close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    execvp(shell, const_cast<char* const*>(argv));
    int err = errno;
    ssize_t ignored = write(errpipe[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  int result = 0;
  if (pid < 0) {
    result = StartError(errno, shell);
  } else {
    close(errpipe[1]);
    errpipe[1] = -1;
    int err = 0;
    ssize_t got;
    do got = read(errpipe[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing came back through the pipe: exec succeeded, and the command's status is its own.
    if (got == static_cast<ssize_t>(sizeof err)) result = StartError(err, shell);
  }
  close(errpipe[0]);
  if (errpipe[1] >= 0) close(errpipe[1]);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}
