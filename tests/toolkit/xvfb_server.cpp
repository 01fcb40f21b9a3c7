/*
 * Starts an Xvfb process for a test and learns from it which display it took. The constructor
 * hands the child the write end of a pipe and blocks until the display number arrives, so a
 * constructed object has a server ready for clients. The destructor ends that process and collects
 * it.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace crowdscope::testing {

namespace {

constexpr int kStartTimeoutMs = 10000;

// SIGTERM, then SIGKILL if it has not gone within a second.
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    // Gives 0 while the process still runs; once it has ended, this also reaps it, so no zombie is
    // left.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

XvfbServer::XvfbServer() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
  const std::string fd = std::to_string(pipeEnds[1]);
  std::vector<std::string> arguments{"Xvfb",     "-displayfd", fd,        "-screen",  "0",
                                     "1600x1200x24", "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  // The pointers refer into the strings of arguments, which must not change or grow until the
  // spawn is done.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go: otherwise a child that dies early would not show
  // as end of file, and the wait would last until the timeout.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    throw std::runtime_error("cannot start Xvfb (is the xvfb package installed?)");
  }

  // Xvfb writes the display number and a newline once it accepts clients.
  std::string number;
  pollfd ready{pipeEnds[0], POLLIN, 0};
  char c = 0;
  // Ends at the newline, at end of file or when no byte comes in time. The timeout holds for each
  // byte anew. "3" and a newline give the number 3 and the display ":3".
  while (poll(&ready, 1, kStartTimeoutMs) == 1 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(pipeEnds[0]);
  if (c != '\n' || number.empty()) {
    // The destructor does not run when the constructor throws, so the child has to be stopped
    // here.
    stop(pid_);
    throw std::runtime_error("Xvfb did not report its display");
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() { stop(pid_); }

}  // namespace crowdscope::testing
