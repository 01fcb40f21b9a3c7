/*
 * Swaps descriptor 2 for a file and keeps a duplicate of the old one to put back. Flushing stderr
 * before each swap and each read keeps buffered text on its own side.
 */
#include "standard_error_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "read_file.h"

namespace crowdscope::testing {

StandardErrorFile::StandardErrorFile(const std::string& path) : path_(path) {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(file, STDERR_FILENO);
  close(file);
}

StandardErrorFile::~StandardErrorFile() {
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

std::string StandardErrorFile::text() const {
  std::fflush(stderr);
  return readFile(path_);
}

}  // namespace crowdscope::testing
