/*
 * Runs a program as a child on a pseudo-terminal with fixed settings and gathers what it writes
 * there in one growing buffer. The constructor forks; the child applies the options and replaces
 * itself with the program. There is no reader thread: output is taken in only while a wait or
 * count method runs, all through readSome. Checks on the complete output therefore belong after
 * waitForExit, which reads what is left. The destructor kills and reaps a child that has not been
 * seen to exit.
 */
#include "terminal_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace crowdscope::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting forever. Less than a whole
// millisecond counts as 0.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Uses write and _exit so that the forked child neither flushes stdio buffers copied from the test
// nor runs its exit handlers. Status 126 tells a failed setup from the 127 of a failed exec.
[[noreturn]] void fail_child(const char* what) {
  const std::string line = std::string("test child: cannot ") + what + "\n";
  const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  _exit(126);
}

// /etc/resolv.conf replaced for this process alone.
void use_resolver_configuration(const std::string& file) {
  // The order matters: the new namespace gives this process its own mounts, and making them
  // private keeps the bind mount from spreading back to the rest of the system.
  if (unshare(CLONE_NEWNS) != 0) fail_child("make a mount namespace");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail_child("make mounts private");
  if (mount(file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) fail_child("bind /etc/resolv.conf");
}

[[noreturn]] void runChild(const std::string& program, const ProcessOptions& options, int outputPipe) {
  // No core files from the signals that make them.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (!options.resolverConfiguration.empty()) use_resolver_configuration(options.resolverConfiguration);
  if (options.output == StandardOutput::Pipe) {
    // The duplicate does not inherit close-on-exec, so standard output stays open in the program
    // although the pipe was made with O_CLOEXEC.
    dup2(outputPipe, STDOUT_FILENO);
    close(outputPipe);
  } else if (options.output == StandardOutput::Closed) {
    close(STDOUT_FILENO);
  }
  if (options.input == StandardInput::DevNull) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  } else if (options.input == StandardInput::Closed) {
    close(STDIN_FILENO);
  }
  if (options.interruptPendingAtStart) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    // Blocking first keeps the raised signal pending instead of ending the child here. Both the
    // mask and the pending signal survive execv.
    sigprocmask(SIG_BLOCK, &interrupt, nullptr);
    raise(SIGINT);
  }
  setenv("OPEN_NI_INSTALL_PATH", options.openNiInstallPath.c_str(), 1);
  // putenv keeps the pointer itself, which is fine because options lives until execv. Running
  // after setenv, an entry with the same name replaces the install path.
  for (const std::string& entry : options.environment) putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails.
  _exit(127);
}

}  // namespace

TerminalProcess::TerminalProcess(const std::string& program, const ProcessOptions& options) {
  termios settings{};
  cfmakeraw(&settings);
  settings.c_iflag = ICRNL | IXON;
  // ONLCR turns each "\n" written to the terminal into "\r\n", which is why tests expect "\r\n" in
  // the output.
  settings.c_oflag = OPOST | ONLCR;
  // ISIG makes the control characters below raise signals, so a typed byte 3 interrupts the child.
  settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  settings.c_cflag = CS8 | CREAD;
  settings.c_cc[VINTR] = 3;   // Ctrl-C
  settings.c_cc[VSUSP] = 26;  // Ctrl-Z
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetspeed(&settings, B38400);
  winsize size{24, 200, 0, 0};
  int pipeEnds[2] = {-1, -1};
  if (options.output == StandardOutput::Pipe) {
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // One page fills within a few seconds of status lines.
    fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
  }
  pid_ = forkpty(&master_, nullptr, &settings, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  // runChild never returns, so everything after this line runs in the parent alone.
  if (pid_ == 0) runChild(program, options, pipeEnds[1]);
  if (options.output == StandardOutput::Pipe) {
    // Leaves the child with the only write end, so a reader of the pipe can see its end once the
    // child is gone.
    close(pipeEnds[1]);
    outputPipe_ = pipeEnds[0];
  }
}

void TerminalProcess::closeOutputPipe() {
  // The child's copy of this read end closed at exec, so from here on its writes to the pipe fail.
  if (outputPipe_ >= 0) close(outputPipe_);
  outputPipe_ = -1;
}

TerminalProcess::~TerminalProcess() {
  // A reaped pid may already belong to another process, so it must not be signalled.
  if (!exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
  closeOutputPipe();
}

// Takes in at most one buffer per call. Nothing means a timeout or an interrupted call and may be
// tried again; End means that no more will come.
TerminalProcess::Read TerminalProcess::readSome(int timeoutMilliseconds) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, timeoutMilliseconds) <= 0) return Read::Nothing;
  char buffer[4096];
  const ssize_t size = read(master_, buffer, sizeof buffer);
  if (size < 0 && errno == EINTR) return Read::Nothing;
  if (size <= 0) return Read::End;  // EIO: the child's side is closed
  output_.append(buffer, static_cast<size_t>(size));
  return Read::Data;
}

std::optional<size_t> TerminalProcess::waitFor(const std::string& text, int timeoutMilliseconds,
                                               size_t from) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    // Searching before reading finds text that has already arrived without waiting. Searching the
    // joined output also finds text split over two reads. A 12-character text found at 100 gives
    // 112.
    const size_t found = output_.find(text, from);
    if (found != std::string::npos) return found + text.size();
    if (millisecondsLeft(deadline) == 0 || readSome(millisecondsLeft(deadline)) == Read::End) {
      return std::nullopt;
    }
  }
}

// Each read waits at most 20 ms, so a condition that does not depend on the output is still
// checked often while the child is silent.
bool TerminalProcess::readUntil(const std::function<bool()>& condition, int timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!condition()) {
    if (millisecondsLeft(deadline) == 0) return false;
    // The child's side closed: nothing more will come.
    if (readSome(std::min(millisecondsLeft(deadline), 20)) == Read::End) return condition();
  }
  return true;
}

// The time limits only the reading; the count covers all output since the start, including
// overlapping matches.
size_t TerminalProcess::countAfter(const std::string& text, int readMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(readMilliseconds);
  while (millisecondsLeft(deadline) > 0 && readSome(millisecondsLeft(deadline)) != Read::End) {
  }
  size_t count = 0;
  for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) {
    ++count;
  }
  return count;
}

void TerminalProcess::type(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot type into the pseudo-terminal");
  }
}

// Goes straight to the child's pid, without passing through the terminal's control characters.
void TerminalProcess::signal(int signalNumber) { kill(pid_, signalNumber); }

termios TerminalProcess::terminalSettings() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return settings;
}

std::optional<int> TerminalProcess::waitForExit(int timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  int status = 0;
  while (!exited_) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
    } else if (millisecondsLeft(deadline) == 0) {
      return std::nullopt;
    } else {
      // Reading while waiting keeps the child from blocking on a full terminal, which could hold
      // up its exit.
      readSome(std::min(millisecondsLeft(deadline), 20));
    }
  }
  // What the child wrote last is still in the terminal.
  while (readSome(200) == Read::Data) {
  }
  // Follows the shell's convention: a child killed by SIGKILL, number 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::string terminalTrackerPath() { return CROWDSCOPE_TERM_PROGRAM; }

}  // namespace crowdscope::testing
