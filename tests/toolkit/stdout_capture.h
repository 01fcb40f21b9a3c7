// Redirects this process's standard output into a temporary file while alive.
#pragma once

#include <string>

namespace crowdscope::testing {

class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Everything written to stdout since construction.
  std::string text() const;

 private:
  int savedStdout_ = -1;
  int file_ = -1;
};

}  // namespace crowdscope::testing
