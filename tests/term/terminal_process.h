// A program run in a real pseudo-terminal, for tests that look at what it
// prints, type keys at it and check the terminal it leaves behind.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace crowdscope::testing {

enum class StandardInput {
  Terminal,  // the pseudo-terminal, like a program started from a shell
  DevNull,   // /dev/null: at its end from the start
  Closed,    // no descriptor 0 at all
};

enum class StandardOutput {
  Terminal,  // the pseudo-terminal, like standard error
  Pipe,      // a pipe of one page that the test reads, or not, at will
  Closed,    // no descriptor 1 at all
};

struct ProcessOptions {
  std::vector<std::string> arguments;  // after the program name
  std::string openNiInstallPath;       // OPEN_NI_INSTALL_PATH of the child
  std::vector<std::string> environment;  // more of the child's environment, "NAME=value"
  StandardInput input = StandardInput::Terminal;
  StandardOutput output = StandardOutput::Terminal;
  // When set: the child runs in a mount namespace of its own in which this file
  // is /etc/resolv.conf (needs root).
  std::string resolverConfiguration;
  // Starts the child with a SIGINT already pending but blocked, so it arrives
  // the moment the program lets it through (its handler's installation).
  bool interruptPendingAtStart = false;
};

class TerminalProcess {
 public:
  TerminalProcess(const std::string& program, const ProcessOptions& options);
  ~TerminalProcess();  // kills the child if it still runs
  TerminalProcess(const TerminalProcess&) = delete;
  TerminalProcess& operator=(const TerminalProcess&) = delete;

  // Reads output until it holds text at or after position from (or until the
  // time-out); returns the position just past the text, or nothing.
  std::optional<size_t> waitFor(const std::string& text, int timeoutMilliseconds,
                                size_t from = 0);
  // Reads output until the condition holds, checked between reads; false when
  // it does not within the time-out, or by the end of the output.
  bool readUntil(const std::function<bool()>& condition, int timeoutMilliseconds);
  // The count of occurrences of text in the output, after reading for a while.
  size_t countAfter(const std::string& text, int readMilliseconds);

  void type(const std::string& bytes);
  void signal(int signalNumber);
  // The settings of the pseudo-terminal as the program sees them now.
  termios terminalSettings() const;

  // Reads the rest of the output and returns the exit status (128 + the signal
  // number when a signal ended the child), or nothing when the child does not
  // end within the time-out.
  std::optional<int> waitForExit(int timeoutMilliseconds);

  const std::string& output() const { return output_; }

  // The read end of standard output's pipe (StandardOutput::Pipe), and closing it.
  int outputPipe() const { return outputPipe_; }
  void closeOutputPipe();

  pid_t pid() const { return pid_; }

 private:
  enum class Read { Data, Nothing, End };
  // Reads what arrives within the time-out.
  Read readSome(int timeoutMilliseconds);

  pid_t pid_ = -1;
  int master_ = -1;
  int outputPipe_ = -1;
  bool exited_ = false;
  std::string output_;
};

// Where the build put crowdscope-term.
std::string terminalTrackerPath();

}  // namespace crowdscope::testing
