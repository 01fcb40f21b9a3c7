/*
 * Points descriptor 1 at a temporary file, so that stdio output and direct writes are both caught,
 * and puts the saved descriptor back on destruction.
 */
#include "stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace crowdscope::testing {

StdoutCapture::StdoutCapture() {
  char name[] = "/tmp/crowdscope-stdout-XXXXXX";
  file_ = mkstemp(name);
  if (file_ < 0) throw std::runtime_error("cannot create a file to capture stdout");
  unlink(name);
  // Text still buffered from before belongs to the old output and must leave before the switch.
  std::fflush(stdout);
  savedStdout_ = dup(STDOUT_FILENO);
  dup2(file_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  dup2(savedStdout_, STDOUT_FILENO);
  close(savedStdout_);
  close(file_);
}

std::string StdoutCapture::text() const {
  std::fflush(stdout);
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    // The duplicated descriptor shares its file position with stdout; pread leaves that position
    // alone, so later output still goes to the end.
    const ssize_t got = pread(file_, buffer, sizeof buffer, offset);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  return text;
}

}  // namespace crowdscope::testing
