/*
 * Builds an OpenNI installation root in a temporary folder and registers the chosen modules there
 * by running niReg. OPEN_NI_INSTALL_PATH leads both niReg and, after useInThisProcess, OpenNI in
 * this process to that root, so the machine's own registry is left alone. The constructor lays out
 * the folders and the scene file before it registers anything; further modules or another scene
 * can follow later. The free functions give module paths set at build time and the environment for
 * a program run with the sensor faults preloaded.
 */
#include "private_registry.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "read_file.h"

extern char** environ;

namespace crowdscope::testing {
namespace fs = std::filesystem;

namespace {

// Runs niReg with OPEN_NI_INSTALL_PATH pointing at root; its output goes to a
// log that is reported only when registration fails.
void registerModule(const std::string& root, const std::string& library,
                    const std::string& configDir) {
  // One log for each root, opened for appending: a failure message also shows the output of
  // earlier registrations.
  const std::string log = root + "/niReg.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the opening of standard output, as it copies that descriptor; in the other order
  // errors would miss the log.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // An inherited value is dropped first, so that the child sees the variable once, with this
    // root.
    if (std::string(*entry).rfind("OPEN_NI_INSTALL_PATH=", 0) != 0) environment.push_back(*entry);
  }
  environment.push_back("OPEN_NI_INSTALL_PATH=" + root);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // argv wants writable character pointers, hence the local copies, which stay alive until the
  // spawn.
  std::string program = "niReg";
  std::string lib = library;
  std::string dir = configDir;
  std::vector<char*> argv{program.data(), lib.data()};
  if (!dir.empty()) argv.push_back(dir.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // Looks niReg up in PATH and returns the error number itself, not through errno.
  const int spawned = posix_spawnp(&pid, "niReg", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run niReg: " + std::string(std::strerror(spawned)));
  // A signal that interrupts the wait does not end niReg: it is waited for all
  // the same, so that it writes nothing into a registry already removed.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    throw std::runtime_error("niReg was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                             strsignal(WTERMSIG(status)) + ") while registering " + library);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("niReg could not register " + library + ":\n" + readFile(log));
  }
}

}  // namespace

// root_ is made from folder_ and cameraConfigDir_ from root_, so the class must declare them in
// this order.
PrivateRegistry::PrivateRegistry(Modules modules, const std::string& sceneText)
    : folder_("crowdscope-registry"), root_(folder_.path()), cameraConfigDir_(root_ + "/simcam") {
  fs::create_directories(root_ + "/var/lib/ni");
  fs::create_directories(cameraConfigDir_);
  if (!sceneText.empty()) {
    std::ofstream(cameraConfigDir_ + "/scene.yaml") << sceneText;
  }
  if (modules == Modules::None) return;
  registerModule(root_, simulatedCameraModulePath(), cameraConfigDir_);
  // The empty folder leaves out niReg's third argument: the people module is registered without a
  // configuration folder.
  if (modules == Modules::CameraAndPeople) registerModule(root_, peopleModulePath(), "");
}

// Call it before OpenNI is initialised in this process. The change lasts beyond this object's
// life, and programs started later inherit it.
void PrivateRegistry::useInThisProcess() const {
  setenv("OPEN_NI_INSTALL_PATH", root_.c_str(), 1);
}

void PrivateRegistry::add(const std::string& library, const std::string& configDir) const {
  registerModule(root_, library, configDir);
}

void PrivateRegistry::addOpenNiRecorder() const {
  for (const char* library : {"/usr/lib/libnimRecorder.so.0", "/usr/lib/libnimCodecs.so.0"}) add(library, "/etc/openni");
}

void PrivateRegistry::linkSceneFile(const std::string& sceneFile) const {
  const fs::path link = cameraConfigDir_ + "/scene.yaml";
  // A link cannot be created over an existing file. This removes the scene file or an earlier
  // link, never the link's target, and does nothing when there is none.
  fs::remove(link);
  // Made absolute because a relative target would be resolved from the link's folder, not from the
  // working directory.
  fs::create_symlink(fs::absolute(sceneFile), link);
}

std::string simulatedCameraModulePath() { return CROWDSCOPE_SIMCAM_MODULE; }
std::string peopleModulePath() { return CROWDSCOPE_PEOPLE_MODULE; }
std::string openNi2BridgeModulePath() { return CROWDSCOPE_OPENNI2_MODULE; }
std::string freenectBridgeModulePath() { return CROWDSCOPE_FREENECT_MODULE; }
std::string absentCameraModulePath() { return CROWDSCOPE_ABSENT_CAMERA_MODULE; }

std::vector<std::string> sensorFaultsEnvironment(const std::vector<std::string>& settings) {
  // The sanitizers want to come first among the libraries; here they cannot.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  // The caller's own sanitizer options are kept; the added one comes last, so it wins over an
  // earlier setting of the same name.
  std::vector<std::string> environment{
      std::string("LD_PRELOAD=") + CROWDSCOPE_SENSOR_FAULTS_PRELOAD,
      std::string("ASAN_OPTIONS=") + (sanitizerOptions != nullptr ? sanitizerOptions : "") +
          ":verify_asan_link_order=0"};
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

}  // namespace crowdscope::testing
