#include "term/terminal.h"

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

termios saved_terminal;
volatile std::sig_atomic_t terminal_saved = 0;

}  // namespace

void raw_terminal() {
  tcgetattr(STDIN_FILENO, &saved_terminal);
  terminal_saved = 1;
  termios raw = saved_terminal;
  std::atexit(reset_terminal);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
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
