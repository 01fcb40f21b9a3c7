// With a bridge registered and no camera attached, the tracker's bring-up
// failure comes after the bridge's own line saying which driver found no
// device.
#include <gtest/gtest.h>

#include "private_registry.h"
#include "recordings.h"
#include "terminal_process.h"

namespace crowdscope::testing {
namespace {

struct Bridge {
  const char* name;
  std::string (*module)();
  std::string (*driverFolder)();  // LD_LIBRARY_PATH: the driver library without cameras
  const char* bridgeLine;
};

std::string machineDrivers() { return ""; }

class NoCamera : public ::testing::TestWithParam<Bridge> {};

TEST_P(NoCamera, TheBridgeSaysWhichDriverFoundNoDeviceBeforeTheTrackerFails) {
  const PrivateRegistry registry(Modules::None);
  registry.add(GetParam().module());
  registry.add(peopleModulePath());
  ProcessOptions options;
  options.arguments = {"127.0.0.1", "9"};
  options.openNiInstallPath = registry.root();
  const std::string folder = GetParam().driverFolder();
  if (!folder.empty()) options.environment = {"LD_LIBRARY_PATH=" + folder};
  TerminalProcess tracker(terminalTrackerPath(), options);
  const auto status = tracker.waitForExit(20000);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 1);
  const std::string& output = tracker.output();
  const size_t bridgeLine = output.find(GetParam().bridgeLine);
  const size_t failure = output.find("FAILURE: create depth generator - The device is not connected!\r\n");
  ASSERT_NE(bridgeLine, std::string::npos) << output;
  ASSERT_NE(failure, std::string::npos) << output;
  EXPECT_LT(bridgeLine, failure);
}

INSTANTIATE_TEST_SUITE_P(
    Bridges, NoCamera,
    ::testing::Values(Bridge{"OpenNi2", openNi2BridgeModulePath, testOpenNi2Folder,
                             "OpenNI 2 bridge: OpenNI 2 found no depth camera ("},
                      // The machine's libfreenect: CI machines have no Kinect.
                      Bridge{"Freenect", freenectBridgeModulePath, machineDrivers,
                             "libfreenect bridge: libfreenect found no Kinect\r\n"}),
    [](const ::testing::TestParamInfo<Bridge>& bridge) { return std::string(bridge.param.name); });

}  // namespace
}  // namespace crowdscope::testing
