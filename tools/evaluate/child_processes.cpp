/*
 * Forks a process for each job and collects what it sends back through two pipes, one for the
 * result and one for everything it prints. The parent waits on all open pipes with poll and
 * gathers the bytes per child. Once both streams of a child have ended, it reaps the process,
 * turns exit status and bytes into an outcome and hands that to the caller. A zero byte before the
 * text marks a failure message on the result pipe, and the exit status tells it from a result.
 */
#include "child_processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

namespace crowdscope::evaluate {
namespace {

// Both descriptors are the parent's read ends. Each becomes -1 when its stream ends, and with both
// at -1 the child is ready to be reaped.
struct Child {
  size_t job = 0;
  pid_t pid = -1;
  int resultFd = -1;  // the job's result, then the failure text after a zero byte
  int outputFd = -1;  // its standard output and standard error
  std::string result;
  std::string output;
};

void makePipe(int fds[2]) {
  if (pipe(fds) != 0) throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
}

// A write may take only part of the bytes, so the loop goes on from done. It gives up without a
// report on an error, so a receiver has to check the length, as evaluateCorpus does.
void writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// In the child: runs the job and ends the process without returning to the
// caller's code (no destructors or exit handlers of the parent's objects run
// twice).
[[noreturn]] void runChild(const std::function<std::string(size_t)>& job, size_t index, int resultFd,
                           int outputFd) {
  // Comes before the redirection, so that text still buffered goes to the old output and not into
  // the job's.
  std::fflush(nullptr);
  dup2(outputFd, STDOUT_FILENO);
  dup2(outputFd, STDERR_FILENO);
  close(outputFd);
  int status = 0;
  try {
    writeAll(resultFd, job(index));
  } catch (const std::exception& error) {
    // The one-character string is built by count, because the literal "\0" would convert to an
    // empty string and lose the mark.
    writeAll(resultFd, std::string(1, '\0') + error.what());
    status = 1;
  }
  // _exit does not flush stdio, so without this the last text the job printed would be lost.
  std::fflush(nullptr);
  _exit(status);
}

// Reads what is there; false at the end of the stream.
bool readSome(int fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  // Nothing was read but the stream is still open; the next poll reports it again.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

ChildOutcome reap(Child& child) {
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildOutcome outcome;
  outcome.output = std::move(child.output);
  // The exit status is tested first because a good result may itself begin with a zero byte, as
  // the raw bytes from evaluateCorpus can.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    outcome.succeeded = true;
    outcome.result = std::move(child.result);
  } else if (WIFEXITED(status) && !child.result.empty() && child.result[0] == '\0') {
    outcome.failure = child.result.substr(1);
  } else if (WIFSIGNALED(status)) {
    outcome.failure = "crashed: signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else {
    outcome.failure = "ended with exit status " + std::to_string(WEXITSTATUS(status));
  }
  return outcome;
}

}  // namespace

void runInChildren(size_t count, int parallel, const std::function<std::string(size_t)>& job,
                   const std::function<void(size_t, ChildOutcome&&)>& finished,
                   const std::function<bool()>& stop) {
  std::vector<Child> running;
  size_t next = 0;
  bool stopping = false;
  // After a stop the loop still runs until the children under way have ended and been reported.
  while ((next < count && !stopping) || !running.empty()) {
    if (!stopping && stop()) {
      stopping = true;
      // Sent once, since stopping stays true from here on.
      for (const Child& child : running) kill(child.pid, SIGINT);
    }
    while (!stopping && next < count && static_cast<int>(running.size()) < parallel) {
      int result[2], output[2];
      makePipe(result);
      makePipe(output);
      // Buffered text would otherwise be copied into the child by fork and printed a second time
      // there.
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid < 0) throw std::runtime_error(std::string("cannot start a process: ") + std::strerror(errno));
      if (pid == 0) {
        // The child inherits its siblings' read ends but not their write ends, which the parent
        // closes before the next fork.
        for (const Child& other : running) {
          close(other.resultFd);
          close(other.outputFd);
        }
        close(result[0]);
        close(output[0]);
        runChild(job, next, result[1], output[1]);
      }
      // While the parent held a write end open, the stream would never end and the child would
      // never be reaped.
      close(result[1]);
      close(output[1]);
      running.push_back({next++, pid, result[0], output[0], {}, {}});
    }

    std::vector<pollfd> fds;
    for (const Child& child : running) {
      if (child.resultFd >= 0) fds.push_back({child.resultFd, POLLIN, 0});
      if (child.outputFd >= 0) fds.push_back({child.outputFd, POLLIN, 0});
    }
    // After an interrupting signal each revents is still 0, so nothing is read below and the next
    // round asks stop() again.
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("cannot wait for the processes: ") + std::strerror(errno));
    }
    for (auto child = running.begin(); child != running.end();) {
      for (auto [fd, into] : {std::pair{&child->resultFd, &child->result}, {&child->outputFd, &child->output}}) {
        for (const pollfd& polled : fds) {
          // Any event counts, because a hang-up without data is how the end of a stream can show.
          // A descriptor just set to -1 matches no entry.
          if (polled.fd != *fd || polled.revents == 0) continue;
          if (!readSome(*fd, *into)) {
            close(*fd);
            *fd = -1;
          }
        }
      }
      if (child->resultFd >= 0 || child->outputFd >= 0) {
        ++child;
        continue;
      }
      // Taken before the erase, which destroys this child and moves the later ones up.
      const size_t index = child->job;
      ChildOutcome outcome = reap(*child);
      child = running.erase(child);
      finished(index, std::move(outcome));
    }
  }
}

}  // namespace crowdscope::evaluate
