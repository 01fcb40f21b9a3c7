#include "term/terminal.h"

#include <signal.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

termios saved_terminal;
termios raw_settings;
volatile std::sig_atomic_t terminal_saved = 0;

// A process in the background that sets the terminal is stopped for it, and a
// shell keeps the terminal's settings while it holds it: only the foreground
// touches them.
bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Ctrl-Z: the terminal back as the shell gave it, then the stop itself.
void on_suspend(int signalNumber) {
  const int savedErrno = errno;
  if (in_foreground()) restore_terminal_settings();
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signalNumber, &stop, &ours);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, signalNumber);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  raise(signalNumber);
  // Continued (SIGCONT has put the program's mode back).
  sigaction(signalNumber, &ours, nullptr);
  errno = savedErrno;
}

// fg, or a SIGCONT after any stop: the program's mode again, once in the
// foreground (fg continues a job it brings there).
void on_continue(int) {
  const int savedErrno = errno;
  if (in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
  errno = savedErrno;
}

void handle_suspend_and_continue() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_suspend;
  struct sigaction before {};
  sigaction(SIGTSTP, &action, &before);
  // Started with suspending switched off: it stays off.
  if (before.sa_handler == SIG_IGN) sigaction(SIGTSTP, &before, nullptr);
  action.sa_handler = on_continue;
  sigaction(SIGCONT, &action, nullptr);
}

}  // namespace

void raw_terminal() {
  tcgetattr(STDIN_FILENO, &saved_terminal);
  raw_settings = saved_terminal;
  raw_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  terminal_saved = 1;
  std::atexit(reset_terminal);
  handle_suspend_and_continue();
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
}

void reset_terminal() {
  std::printf("Resetting terminal...\n");
  restore_terminal_settings();
}

void restore_terminal_settings() {
  if (terminal_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
}

int key_waiting() {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  timeval noWait{0, 0};
  return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &noWait);
}

int read_key() {
  unsigned char byte = 0;
  if (read(STDIN_FILENO, &byte, 1) != 1) return -1;
  return byte;
}
