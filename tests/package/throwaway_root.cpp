/*
 * Builds a disposable root from mounts and runs commands in it. The constructor first moves the
 * process into its own mount namespace, then lays an overlay of / over a memory file system, and
 * last binds the shared folders into the overlay, which must exist by then. Commands go through
 * chroot in child processes, which inherit the namespace and so see these mounts. The destructor
 * detaches the overlay before the memory file system that holds its layers.
 */
#include "throwaway_root.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "child_process.h"

namespace crowdscope::testing {

namespace {

void check(int result, const std::string& what) {
  if (result != 0) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void bind(const std::string& from, const std::string& to, unsigned long flags = 0) {
  std::filesystem::create_directories(to);
  check(mount(from.c_str(), to.c_str(), nullptr, MS_BIND | flags, nullptr), "bind " + from + " at " + to);
}

void bindReadOnly(const std::string& folder, const std::string& root) {
  const std::string to = root + folder;
  bind(folder, to);
  // Linux ignores the read-only flag when a bind is first made, so a second mount call sets it.
  check(mount(nullptr, to.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), "make " + to + " read-only");
}

}  // namespace

ThrowawayRoot::ThrowawayRoot() {
  // The new namespace alone is not enough: mounts copied from shared ones would still pass changes
  // back until made private.
  check(unshare(CLONE_NEWNS), "enter a mount namespace of our own");
  // Nothing mounted from here on is seen outside this process.
  check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), "make the mounts private");

  std::string pattern = (std::filesystem::temp_directory_path() / "crowdscope-root-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder in /tmp");
  base_ = pattern;
  check(mount("tmpfs", base_.c_str(), "tmpfs", 0, "mode=0755"), "mount a memory file system");
  // An overlay needs its upper and work folders on the same file system.
  for (const char* folder : {"/upper", "/work", "/root"}) check(mkdir((base_ + folder).c_str(), 0755), "mkdir");
  root_ = base_ + "/root";
  const std::string layers = "lowerdir=/,upperdir=" + base_ + "/upper,workdir=" + base_ + "/work";
  check(mount("overlay", root_.c_str(), "overlay", 0, layers.c_str()), "mount the overlay of /");

  // The overlay shows only the root file system itself, not what is mounted on it, so these are
  // bound separately.
  bind("/dev", root_ + "/dev", MS_REC);
  bind("/proc", root_ + "/proc", MS_REC);
  bind("/sys", root_ + "/sys", MS_REC);
  // Not recursive: the memory file system below /tmp stays out.
  bind("/tmp", root_ + "/tmp");
  bindReadOnly(CROWDSCOPE_SOURCE_DIR, root_);
  bindReadOnly(CROWDSCOPE_BUILD_DIR, root_);
}

ThrowawayRoot::~ThrowawayRoot() {
  // Detaching the overlay takes the binds in it along. The folder is removed
  // only once empty: a recursive removal could reach into a bound folder.
  if (!root_.empty()) umount2(root_.c_str(), MNT_DETACH);
  if (umount2(base_.c_str(), MNT_DETACH) == 0) rmdir(base_.c_str());
}

std::vector<std::string> ThrowawayRoot::shellArguments(const std::string& commandLine,
                                                       const std::vector<std::string>& environment) const {
  std::vector<std::string> arguments{root_, "/usr/bin/env", "-i",
                                     "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                     "HOME=/root"};
  // Added after the defaults, so an entry for PATH or HOME overrides them.
  arguments.insert(arguments.end(), environment.begin(), environment.end());
  arguments.insert(arguments.end(), {"/bin/sh", "-c", commandLine});
  return arguments;
}

CommandResult ThrowawayRoot::run(const std::string& commandLine, const std::vector<std::string>& environment,
                                 std::chrono::milliseconds timeout) const {
  ChildProcess child(kChroot, shellArguments(commandLine, environment), {});
  CommandResult result;
  result.status = child.waitForExit(timeout).value_or(-1);
  result.output = child.output() + child.errors();
  return result;
}

}  // namespace crowdscope::testing
