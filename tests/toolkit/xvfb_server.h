// An X server of the test's own: Xvfb on a free display (chosen with
// -displayfd), 24-bit colour, software OpenGL. Stopped when it goes out of scope.
#pragma once

#include <sys/types.h>

#include <string>

namespace crowdscope::testing {

class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // The value for DISPLAY, such as ":3".
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace crowdscope::testing
