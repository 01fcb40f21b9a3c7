/*
 * Two flags steer the handlers: the first end signal sets requested and starts an alarm, which the
 * program sees through end_signal; begin_shutdown then sets shuttingDown and starts the alarm
 * afresh. Ends forced from a handler go through restore first. install_end_handlers has to run
 * before any of this takes effect.
 */
#include "core/end_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t shuttingDown = 0;
const char* programName = "";
void (*restoreBeforeEnd)() = nullptr;
// Entry i holds the action kFatalSignals[i] had before installation, so the two arrays share their
// order and length.
struct sigaction fatalActions[sizeof kFatalSignals / sizeof kFatalSignals[0]];

static_assert(kEndDeadlineSeconds == 5, "the lines of on_deadline name the deadline");

void write_error(const char* text) {
  // write may be called in a signal handler; the stdio functions may not.
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void restore() {
  if (restoreBeforeEnd != nullptr) restoreBeforeEnd();
}

void on_end_signal(int signalNumber) {
  if (shuttingDown) return;
  if (requested) {
    restore();
    signal(signalNumber, SIG_DFL);
    // The signal is blocked while its handler runs, so the raised one stays pending and takes its
    // default action once this returns.
    raise(signalNumber);
    return;
  }
  requested = signalNumber;
  alarm(kEndDeadlineSeconds);
}

void on_deadline(int) {
  restore();
  write_error("\n");
  write_error(programName);
  write_error(shuttingDown ? ": the sensor did not shut down within 5 s; ending without it.\n"
                           : ": the sensor did not return within 5 s of the signal; ending without shutting it "
                             "down.\n");
  // _exit skips the exit handlers and stdio flushing, which are not safe here.
  _exit(1);
}

// The restore, then the signal's own action (a core dump, or the sanitizer's
// report) as if this handler had not been there.
void on_fatal_signal(int signalNumber) {
  restore();
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] == signalNumber) sigaction(signalNumber, &fatalActions[i], nullptr);
  }
  raise(signalNumber);
}

}  // namespace

void install_end_handlers(const char* program, void (*restore)()) {
  // Both are set before any handler is installed, since a signal can arrive right after.
  programName = program;
  restoreBeforeEnd = restore;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Interrupted output and reads carry on rather than failing half-way.
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_end_signal;
  sigset_t ends;
  sigemptyset(&ends);
  for (const int signalNumber : kEndSignals) {
    sigaction(signalNumber, &action, nullptr);
    sigaddset(&ends, signalNumber);
  }
  // Unblocking comes after the handlers are in place, so a signal already pending meets them
  // instead of the default action.
  sigprocmask(SIG_UNBLOCK, &ends, nullptr);

  action.sa_handler = on_deadline;
  sigaction(SIGALRM, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);

  if (restore == nullptr) return;
  action.sa_handler = on_fatal_signal;
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    sigaction(kFatalSignals[i], &action, &fatalActions[i]);
  }
}

int end_signal() { return requested; }

const char* signal_name(int signalNumber) {
  switch (signalNumber) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGINT";
  }
}

void begin_shutdown() {
  shuttingDown = 1;
  // A new alarm replaces the pending one: a shutdown begun 4 s after the signal still gets its
  // full 5 s.
  alarm(kEndDeadlineSeconds);
}
