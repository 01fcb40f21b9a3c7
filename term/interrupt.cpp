/*
 * Records SIGINT in a flag that the program polls through interrupt_requested; the flag is not
 * reset.
 */
#include "term/interrupt.h"

#include "term/terminal.h"

#include <signal.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void on_sigint(int) {
  if (interrupted) {
    restore_terminal_settings();
    signal(SIGINT, SIG_DFL);
    // SIGINT is blocked while its handler runs, so the raised signal stays pending and takes the
    // default action when the handler returns.
    raise(SIGINT);
  }
  interrupted = 1;
}

}  // namespace

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  // Interrupted output and reads carry on rather than failing half-way.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);

  sigset_t justInterrupt;
  sigemptyset(&justInterrupt);
  sigaddset(&justInterrupt, SIGINT);
  sigprocmask(SIG_UNBLOCK, &justInterrupt, nullptr);
}

bool interrupt_requested() { return interrupted != 0; }
