// A root file system to install packages into and throw away: this machine's
// root seen through an overlay whose changes live in memory, in a mount
// namespace that this test process enters. Nothing written in it reaches the
// machine. /dev, /proc, /sys and /tmp are the machine's (temporary folders and
// X servers of the test are seen at the same paths inside), and so are the
// source and build trees, read-only. Needs root.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace crowdscope::testing {

struct CommandResult {
  int status = -1;  // -1: did not end in time, or ended by a signal
  std::string output;  // standard output, then standard error
};

class ThrowawayRoot {
 public:
  ThrowawayRoot();
  ~ThrowawayRoot();
  ThrowawayRoot(const ThrowawayRoot&) = delete;
  ThrowawayRoot& operator=(const ThrowawayRoot&) = delete;

  // A path inside the root, seen from this process.
  std::string at(const std::string& inside) const { return root_ + inside; }

  // The arguments that run a command line of /bin/sh inside the root, with a
  // clean environment (a root shell's PATH and HOME) and these entries added.
  std::vector<std::string> shellArguments(const std::string& commandLine,
                                          const std::vector<std::string>& environment = {}) const;
  // Runs a command line inside the root and waits for its end.
  CommandResult run(const std::string& commandLine, const std::vector<std::string>& environment = {},
                    std::chrono::milliseconds timeout = std::chrono::minutes(2)) const;

 private:
  std::string base_;  // an empty folder of the machine's /tmp, the memory file system's mount point
  std::string root_;
};

// The chroot program that shellArguments are for.
inline constexpr const char* kChroot = "/usr/sbin/chroot";

}  // namespace crowdscope::testing
