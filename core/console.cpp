#include "core/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

bool readerGone = false;

// What standard output reports now, without waiting: room to write, an error
// (its reader has gone), a hang-up.
short outputEvents() {
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  return poll(&output, 1, 0) == 1 ? output.revents : 0;
}

}  // namespace

void keep_standard_descriptors_open() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one just found closed.
    open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

bool print_if_ready(const char* format, ...) {
  // A pipe or terminal that reports room takes a short line without blocking;
  // one whose reader has gone reports an error, which the write then shows.
  if ((outputEvents() & (POLLOUT | POLLERR)) == 0) return false;
  std::va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  if (std::fflush(stdout) == 0) return true;
  if (errno == EPIPE) readerGone = true;
  return false;
}

bool output_closed() { return readerGone; }

bool output_reader_gone() { return (outputEvents() & (POLLERR | POLLHUP)) != 0; }
