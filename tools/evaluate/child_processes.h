// Runs jobs each in a child process of its own, a given number at once: a job
// that crashes, or that leaves global state behind (an OpenNI context, its
// modules, their environment), takes nothing else with it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace crowdscope::evaluate {

struct ChildOutcome {
  bool succeeded = false;  // the job returned
  std::string result;      // what it returned
  std::string output;      // what it printed on standard output and standard error
  std::string failure;     // how it ended otherwise: its exception's message, or the signal
};

// Runs job(i) for i from 0 to count - 1 in forked children, at most parallel at
// once, and calls finished(i, outcome) in this process as each one ends, in
// the order they end. A job that throws std::exception fails with its message.
// Once stop() is true (it is asked whenever a signal interrupts the wait), no
// job starts any more and the running ones get SIGINT; the jobs never started
// are never finished. To be called while this process runs no other thread.
void runInChildren(size_t count, int parallel, const std::function<std::string(size_t)>& job,
                   const std::function<void(size_t, ChildOutcome&&)>& finished,
                   const std::function<bool()>& stop);

}  // namespace crowdscope::evaluate
