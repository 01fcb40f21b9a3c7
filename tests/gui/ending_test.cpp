// How the window ends: closed, or on an end signal, each with the sensor shut
// down and status 0; and a shutdown that hangs, which no further signal cuts
// short, ends at the deadline.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "private_registry.h"
#include "scenes.h"
#include "tracker_window.h"

namespace {

using namespace crowdscope::testing;

// The sensor faults' xnShutdown says on standard error that it has returned.
std::vector<std::string> shutdownTakes(const std::string& seconds) {
  return sensorFaultsEnvironment({"CROWDSCOPE_TEST_SHUTDOWN_SECONDS=" + seconds});
}

struct Ending {
  const char* name;
  int signalNumber;  // 0: the window is closed
  const char* lastLines;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class EndingTest : public ::testing::TestWithParam<Ending> {};

TEST_P(EndingTest, ShutsTheSensorDownAndEndsWithStatusZero) {
  const Ending& ending = GetParam();
  TrackerWindow tracker(kStandingPerson, Font::Present, shutdownTakes("0"));
  ASSERT_TRUE(tracker.letFramesPass(10)) << "the program tracks before it is ended";
  if (ending.signalNumber == 0) {
    tracker.client().requestClose(tracker.window());
  } else {
    kill(tracker.program().pid(), ending.signalNumber);
  }
  EXPECT_EQ(tracker.program().waitForExit(kPatience), 0) << tracker.program().errors();
  const std::string output = tracker.program().output();
  const std::string last = ending.lastLines;
  ASSERT_GE(output.size(), last.size()) << output;
  EXPECT_EQ(output.substr(output.size() - last.size()), last);
  EXPECT_EQ(tracker.program().errors(), "xnShutdown returned\n");
  EXPECT_FALSE(tracker.client().anyWindowMapped());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndingTest,
    ::testing::Values(Ending{"ClosedWindow", 0, "Ready to start generating.\n"},
                      Ending{"SIGINT", SIGINT, "Ready to start generating.\nCaught SIGINT - terminating.\n"},
                      Ending{"SIGTERM", SIGTERM, "Ready to start generating.\nCaught SIGTERM - terminating.\n"},
                      Ending{"SIGHUP", SIGHUP, "Ready to start generating.\nCaught SIGHUP - terminating.\n"}),
    [](const ::testing::TestParamInfo<Ending>& ending) { return std::string(ending.param.name); });

TEST(HungShutdownTest, IgnoresFurtherSignalsAndEndsWithStatusOneAfterTheDeadline) {
  TrackerWindow tracker(kStandingPerson, Font::Present, shutdownTakes("600"));
  ASSERT_TRUE(tracker.letFramesPass(10));
  kill(tracker.program().pid(), SIGTERM);
  // The line comes once the shutdown has begun.
  ASSERT_TRUE(tracker.program().waitForOutput("Caught SIGTERM - terminating.\n", kPatience));
  kill(tracker.program().pid(), SIGINT);
  EXPECT_EQ(tracker.program().waitForExit(kPatience), 1) << tracker.program().errors();
  EXPECT_EQ(tracker.program().errors(), "\ncrowdscope: the sensor did not shut down within 5 s; ending without it.\n");
}

}  // namespace
