/*
 * Starts a program with posix_spawn, its input empty and its output and error sent to files in a
 * new temporary folder. The waiting methods poll: waitForOutput rereads the output file, while
 * waitForExit goes through running, which collects the exit status. The reaped_ flag ties these
 * together, since a process can be collected only once and its pid may be reused afterwards.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "read_file.h"

extern char** environ;

namespace crowdscope::testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
  // mkdtemp replaces the X's in place, so the pattern becomes the folder's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "crowdscope-child-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
  folder_ = pattern;

  // The pointers in argv refer to these strings, which must not change or move until the spawn.
  std::vector<std::string> argumentTexts{program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : argumentTexts) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> environmentTexts;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its equals sign, so that an added "PATH=/x" replaces "PATH=/bin" but not
    // "PATHS=1".
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const auto& added : environment) replaced |= added.rfind(name, 0) == 0;
    if (!replaced) environmentTexts.push_back(text);
  }
  environmentTexts.insert(environmentTexts.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (auto& entry : environmentTexts) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ + "/stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_ + "/stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The program is taken as a path, with no search through PATH. Failure comes back as the return
  // value.
  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess() {
  // A process already collected must not be signalled: its pid may belong to another by now.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ChildProcess::output() const { return readFile(folder_ + "/stdout"); }

std::string ChildProcess::errors() const { return readFile(folder_ + "/stderr"); }

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const {
  return waitUntil(timeout, [&] { return output().find(text) != std::string::npos; });
}

bool ChildProcess::running() {
  // WNOHANG returns 0 at once while the child runs. Once it is collected, rawStatus_ stays valid
  // and waitpid is not called again.
  if (!reaped_ && waitpid(pid_, &rawStatus_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  waitUntil(timeout, [&] { return !running(); });
  // WEXITSTATUS has a meaning only after a normal exit, so that is tested first.
  if (!reaped_ || !WIFEXITED(rawStatus_)) return std::nullopt;
  return WEXITSTATUS(rawStatus_);
}

}  // namespace crowdscope::testing
