// A bring-up that cannot complete: its one FAILURE line, nothing after it, and
// exit status 1, through real registries that lack a module.
#include "private_registry.h"
#include "terminal_process.h"

#include <gtest/gtest.h>

namespace {

using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::ProcessOptions;
using crowdscope::testing::TerminalProcess;
using crowdscope::testing::terminalTrackerPath;

struct FailureCase {
  const char* name;
  Modules modules;
  std::string expectedOutput;
};

class BringUpFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BringUpFailure, PrintsTheFailingStepAndEndsWithStatusOne) {
  const PrivateRegistry registry(GetParam().modules);
  ProcessOptions options;
  options.arguments = {"127.0.0.1", "9"};
  options.openNiInstallPath = registry.root();
  TerminalProcess tracker(terminalTrackerPath(), options);
  const auto status = tracker.waitForExit(20000);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(tracker.output(), GetParam().expectedOutput);
}

const std::string kStart = "OSC target: 127.0.0.1:9.\r\nSetting up...\r\n";

INSTANTIATE_TEST_SUITE_P(
    Registries, BringUpFailure,
    ::testing::Values(
        FailureCase{"NoModules", Modules::None,
                    kStart + "FAILURE: create depth generator - Can't create any node of the "
                             "requested type!\r\n"},
        FailureCase{"CameraOnly", Modules::CameraOnly,
                    kStart + "FAILURE: create scene analyzer - Can't create any node of the "
                             "requested type!\r\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) { return failure.param.name; });

}  // namespace
