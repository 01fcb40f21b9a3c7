// With a bridge registered and no camera attached, the tracker's bring-up
// failure comes after the bridge's own line saying which driver found no
// device. With both registered, as the package does, the one whose camera is
// there is used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// OpenNI creates the first depth generator it is offered, the libfreenect
// bridge's ("FreenectDepthBridge" before "OpenNI2DepthBridge"): without a
// Kinect, that bridge must step aside. The OpenNI 2 bridge's camera here is
// OpenNI 2's dummy device, named in its settings, or none.
class BothBridges : public ::testing::Test {
 protected:
  std::string run(const std::string& openNi2Settings, bool expectRunning) {
    const PrivateRegistry registry(Modules::None);
    const std::string settings = registry.root() + "/openni2";
    std::filesystem::create_directory(settings);
    std::ofstream(settings + "/openni2.yaml") << openNi2Settings;
    registry.add(freenectBridgeModulePath());
    registry.add(openNi2BridgeModulePath(), settings);
    registry.add(peopleModulePath());
    ProcessOptions options;
    options.arguments = {"127.0.0.1", "9"};
    options.openNiInstallPath = registry.root();
    options.environment = {"LD_LIBRARY_PATH=" + testOpenNi2Folder()};
    TerminalProcess tracker(terminalTrackerPath(), options);
    if (expectRunning) {
      EXPECT_TRUE(tracker.waitFor("Running...", 20000)) << tracker.output();
    } else {
      const auto status = tracker.waitForExit(20000);
      EXPECT_EQ(status, 1) << tracker.output();
    }
    return tracker.output();
  }
};

TEST_F(BothBridges, WithoutAKinectTheOpenNi2CameraIsUsed) {
  const std::string output = run("uri: Dummy\n", true);
  EXPECT_NE(output.find("Depth generator max depth=10000.\r\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("libfreenect"), std::string::npos) << output;
}

TEST_F(BothBridges, WithNoCameraTheFailureNamesBoth) {
  const std::string output = run("", false);
  EXPECT_NE(output.find("OpenNI 2 bridge: OpenNI 2 found no depth camera ("), std::string::npos) << output;
  EXPECT_NE(output.find("FAILURE: create depth generator - The device is not connected!\r\n"
                        "OpenNI tried these modules for the depth generator: crowdscope FreenectDepthBridge (The "
                        "device is not connected!)\r\n"
                        "The module that OpenNI chose for the depth generator could not create it.\r\n"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace crowdscope::testing
