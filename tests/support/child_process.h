// A program run as a child process, its standard output and error each kept
// in a file of their own; killed if still running when this goes out of scope.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace crowdscope::testing {

class ChildProcess {
 public:
  // environment entries ("NAME=value") are added to this process's environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::string output() const;  // standard output so far
  std::string errors() const;  // standard error so far

  // True once the output holds the text; false after the time-out.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const;

  // The exit status, or nothing when the process has not exited within the
  // time-out or was ended by a signal.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  bool running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int rawStatus_ = 0;
  std::string folder_;
};

// Polls the condition every 20 ms until it holds or the time-out passes (the
// longer under emulation, see emulation.h).
template <typename Condition>
bool waitUntil(std::chrono::milliseconds timeout, Condition&& condition);

}  // namespace crowdscope::testing

#include <thread>

#include "emulation.h"

template <typename Condition>
bool crowdscope::testing::waitUntil(std::chrono::milliseconds timeout, Condition&& condition) {
  const auto deadline = std::chrono::steady_clock::now() + patience(timeout);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
