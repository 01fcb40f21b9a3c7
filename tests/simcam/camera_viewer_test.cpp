// crowdscope-camera-viewer against the simulated camera in a private registry.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "private_registry.h"

// Runs the viewer as a child process, gathers both its output streams through one pipe, and judges
// each run by that text and the exit status. Each test builds a registry, keeps it alive while
// runViewer works, and passes it in; the child learns of it through one environment variable. The
// tests expect status 0 after the asked frames or an interrupt, 1 without a camera and 2 for bad
// arguments.
extern char** environ;

namespace crowdscope::simcam::testing {
namespace {

using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;

struct ViewerRun {
  // Stays -1 when the viewer could not be started or was ended by a signal.
  int exitStatus = -1;
  std::string output;  // standard output and standard error together
};

// Runs the viewer with OpenNI pointed at `registry`; sends SIGINT once the output
// holds `interruptAfter` (when not empty). Gives up after ten seconds.
ViewerRun runViewer(const PrivateRegistry& registry, std::vector<std::string> arguments,
              const std::string& interruptAfter = "") {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

  // The inherited entry of the same name is left out below, so the child finds exactly one value
  // for it.
  std::vector<std::string> environment{"OPEN_NI_INSTALL_PATH=" + registry.root()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("OPEN_NI_INSTALL_PATH=", 0) != 0) environment.push_back(*entry);
  }
  // These pointers reach into the strings of `environment`, which must not change until the spawn;
  // the null pointer marks the end.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  arguments.insert(arguments.begin(), CROWDSCOPE_CAMERA_VIEWER);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  ViewerRun run;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // With this write end still open here, read would not report the end of the output after the
  // viewer exits, and the loop would run to its deadline.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    ADD_FAILURE() << "cannot start " << argv[0];
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool interrupted = false;
  char buffer[4096];
  for (;;) {
    pollfd readable{pipeFds[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the viewer did not end; output so far:\n" << run.output;
      kill(pid, SIGKILL);
      break;
    }
    // The short wait lets the deadline be checked even while the viewer prints nothing.
    if (poll(&readable, 1, 100) <= 0) continue;
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
    // Searching all the output so far finds the text even when two reads split it; the flag limits
    // the run to one SIGINT.
    if (!interrupted && !interruptAfter.empty() && run.output.find(interruptAfter) != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = true;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(CameraViewer, PrintsOneSelfOverwritingLinePerFrame) {
  const PrivateRegistry registry(Modules::CameraOnly, "pacing: unpaced\nsensor: {model: off}\n");
  const ViewerRun run = runViewer(registry, {"--frames", "3"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(count(run.output, "\rtime "), 3) << run.output;
  // The third frame is stamped 3 x 1000000 / 30 = 100000 us, hence 0.100 s.
  EXPECT_NE(run.output.find("\rtime     0.100 s   valid pixels"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.back(), '\n');
}

TEST(CameraViewer, EndsCleanlyOnInterrupt) {
  const PrivateRegistry registry(Modules::CameraOnly, "pacing: real-time\n");
  // No frame limit is given, so the interrupt has to end the run, and it is sent only after frame
  // text has appeared.
  const ViewerRun run = runViewer(registry, {}, "valid pixels");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output.back(), '\n');
}

TEST(CameraViewer, ReportsAMissingCameraAndBadArguments) {
  const PrivateRegistry empty(Modules::None);
  ViewerRun run = runViewer(empty, {});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("crowdscope-camera-viewer: cannot "), std::string::npos) << run.output;

  const PrivateRegistry registry(Modules::CameraOnly, "pacing: unpaced\n");
  // A missing value, zero, trailing letters and an unknown option; the registry holds a camera, so
  // status 2 cannot come from its absence.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--frames"}, {"--frames", "0"}, {"--frames", "3x"}, {"--colour"}}) {
    run = runViewer(registry, arguments);
    EXPECT_EQ(run.exitStatus, 2) << arguments.back();
    EXPECT_EQ(run.output.rfind("usage: crowdscope-camera-viewer", 0), 0u) << run.output;
  }
}

}  // namespace
}  // namespace crowdscope::simcam::testing
