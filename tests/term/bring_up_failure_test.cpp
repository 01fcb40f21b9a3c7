// A bring-up that cannot complete: its one FAILURE line, then on standard error
// what OpenNI tried and what to check, nothing after it, and exit status 1,
// through real registries that lack a module or whose camera is not there.
#include "case_name.h"
#include "private_registry.h"
#include "terminal_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::ProcessOptions;
using crowdscope::testing::TerminalProcess;
using crowdscope::testing::absentCameraModulePath;
using crowdscope::testing::freenectBridgeModulePath;
using crowdscope::testing::peopleModulePath;
using crowdscope::testing::terminalTrackerPath;

// The lines printed before any bring-up step can fail; they match the arguments that the test
// passes. Every expected output begins with them, and line ends are "\r\n" because the program
// writes to a pseudo-terminal.
const std::string kStart = "OSC target: 127.0.0.1:9.\r\nSetting up...\r\n";
const std::string kNoDepth = "FAILURE: create depth generator - Can't create any node of the requested type!\r\n";
const std::string kNoScene = "FAILURE: create scene analyzer - Can't create any node of the requested type!\r\n";
// Closes each failure of the depth generator step, whereas kCheckPeople closes those of the scene
// analyzer step.
const std::string kCheckCamera =
    "Check that the depth camera is plugged in and powered, and that its driver is registered (niReg -l lists the "
    "registered modules).\r\n";
const std::string kCheckPeople =
    "Check that the people module is registered beside the camera's driver (niReg -l lists the registered "
    "modules; README: \"Using a real sensor\").\r\n";

// One broken registry and the exact output it must cause. The expected text is built by a function
// because the registry's path, and that of a removed module, exist only once the test runs.
struct FailureCase {
  const char* name;
  Modules modules;
  // Adds to the registry; returns a module file that it registered and removed.
  std::function<std::string(const PrivateRegistry&)> prepare;
  // What the program prints after kStart, given the registry file and the removed module.
  std::function<std::string(const std::string& registry, const std::string& removed)> expected;
};

// Found by gtest through the argument's namespace; it makes reports show the case's name instead
// of the raw bytes of the struct.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

// The prepare step of cases whose registry is already broken enough by its choice of modules.
std::string nothing(const PrivateRegistry&) { return ""; }

class BringUpFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BringUpFailure, PrintsTheFailingStepWhatWasTriedAndEndsWithStatusOne) {
  // Declared before the tracker, so the folder outlives the process that reads it.
  const PrivateRegistry registry(GetParam().modules);
  // Must run before the tracker starts, since it completes the registry that the program will
  // read.
  const std::string removed = GetParam().prepare(registry);
  ProcessOptions options;
  options.arguments = {"127.0.0.1", "9"};
  options.openNiInstallPath = registry.root();
  TerminalProcess tracker(terminalTrackerPath(), options);
  const auto status = tracker.waitForExit(20000);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 1);
  // Compares the whole output, standard error included, so one extra line after the advice fails
  // the test as surely as a missing one.
  EXPECT_EQ(tracker.output(), kStart + GetParam().expected(registry.root() + "/var/lib/ni/modules.xml", removed));
}

INSTANTIATE_TEST_SUITE_P(
    Registries, BringUpFailure,
    ::testing::Values(
        FailureCase{"NoModules", Modules::None, nothing,
                    [](const std::string& registry, const std::string&) {
                      // With nothing registered there is no module to list as tried, so the
                      // message names the registry file instead.
                      return kNoDepth + "No module registered in " + registry + " could give a depth generator.\r\n" +
                             kCheckCamera;
                    }},
        FailureCase{"DriverFindsNoDevice", Modules::None,
                    [](const PrivateRegistry& registry) {
                      registry.add(absentCameraModulePath());
                      return std::string();
                    },
                    [](const std::string&, const std::string&) {
                      // This driver is registered but offers no device, so OpenNI's own error is
                      // still the general one, as with an empty registry. The module's reason,
                      // that the device is not connected, shows only in the list of tried modules.
                      return kNoDepth +
                             "OpenNI tried these modules for the depth generator: crowdscope-test AbsentCamera (The "
                             "device is not connected!)\r\n" +
                             kCheckCamera;
                    }},
        FailureCase{"KinectBridgeWithoutAKinect", Modules::None,
                    [](const PrivateRegistry& registry) {
                      registry.add(freenectBridgeModulePath());
                      return std::string();
                    },
                    [](const std::string&, const std::string&) {
                      // Unlike the absent camera, this bridge is chosen first and fails while
                      // creating the node. OpenNI therefore reports the device error itself, no
                      // list of tried modules follows, and the bridge's own line comes before
                      // FAILURE. The case needs a machine with no Kinect attached.
                      return "libfreenect bridge: libfreenect found no Kinect\r\n"
                             "FAILURE: create depth generator - The device is not connected!\r\n"
                             "The module that OpenNI chose for the depth generator could not create it.\r\n" +
                             kCheckCamera;
                    }},
        FailureCase{"CameraOnly", Modules::CameraOnly, nothing,
                    [](const std::string& registry, const std::string&) {
                      // The camera is there, so the depth generator step passes and the failure
                      // moves on to the scene analyzer.
                      return kNoScene + "No module registered in " + registry + " could give a scene analyzer.\r\n" +
                             kCheckPeople;
                    }},
        FailureCase{"PeopleModuleDeleted", Modules::CameraOnly,
                    [](const PrivateRegistry& registry) {
                      // Works on a copy inside the registry's folder, so that removing it leaves
                      // the built module in place for other tests.
                      const std::string copy = registry.root() + "/libcrowdscope_people.so";
                      std::filesystem::copy_file(peopleModulePath(), copy);
                      registry.add(copy);
                      // Removed only after registration, so the registry keeps a line for a file
                      // that is gone. The path is returned because the expected message names it.
                      std::filesystem::remove(copy);
                      return copy;
                    },
                    [](const std::string& registry, const std::string& removed) {
                      // The general line comes first, as in CameraOnly, and then the one about the
                      // missing file, which names both the module and the registry to edit.
                      return kNoScene + "No module registered in " + registry + " could give a scene analyzer.\r\n" +
                             "The registered module " + removed +
                             " does not exist: build or install it again, or delete its line from " + registry +
                             ".\r\n" + kCheckPeople;
                    }}),
    CaseName());

}  // namespace
