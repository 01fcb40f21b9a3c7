// A floor plane that no floor positions can come from, as a foreign
// segmentation module may give it: the frame counts as one without a floor (no
// "/track"), and the tracker says so once.
#include "case_name.h"
#include "private_registry.h"
#include "terminal_process.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace {

using crowdscope::testing::DatagramCollector;
using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::ProcessOptions;
using crowdscope::testing::TerminalProcess;
using crowdscope::testing::sensorFaultsEnvironment;
using crowdscope::testing::terminalTrackerPath;

// xyz is appended unchanged to the environment variable's value, so text such as "nan 1 0" goes to
// the tracker as it stands.
struct Normal {
  const char* name;
  const char* xyz;
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const Normal& normal, std::ostream* out) { *out << normal.name; }

class UnusableFloor : public ::testing::TestWithParam<Normal> {};

TEST_P(UnusableFloor, CountsAsNoFloorAndIsReportedOnce) {
  const PrivateRegistry registry(Modules::CameraAndPeople);
  DatagramCollector receiver;
  ProcessOptions options;
  options.arguments = {"127.0.0.1", receiver.portText()};
  options.openNiInstallPath = registry.root();
  options.environment = sensorFaultsEnvironment({std::string("CROWDSCOPE_TEST_FLOOR_NORMAL=") + GetParam().xyz});
  TerminalProcess tracker(terminalTrackerPath(), options);
  // The text is matched literally, so the dots, brackets and star are plain characters and no
  // pattern. The result is the offset just past the match.
  const auto tracked = tracker.waitFor("floor[.]  users[*", 30000);
  ASSERT_TRUE(tracked) << tracker.output();
  // Searching on from the first match demands a second one, so the once-only check below covers
  // more than a single status.
  ASSERT_TRUE(tracker.waitFor("floor[.]  users[*", 5000, *tracked));
  tracker.signal(SIGINT);
  EXPECT_EQ(tracker.waitForExit(20000), 0);

  const std::string warning =
      "WARNING: the scene analyzer gives a floor plane without a usable normal or point; frames with such a plane "
      "count as frames without a floor.\r\n";
  const std::string& output = tracker.output();
  EXPECT_NE(output.find(warning), std::string::npos) << output;
  // The first and last finds agree only when the warning occurs once.
  EXPECT_EQ(output.find(warning), output.rfind(warning)) << output;
  EXPECT_EQ(output.find("floor[*]"), std::string::npos) << output;
  const auto datagrams = receiver.stop();
  // With no datagrams the loop below would pass without checking anything.
  ASSERT_FALSE(datagrams.empty());
  for (const auto& datagram : datagrams) {
    // rfind from position 0 tests the prefix alone: it gives 0 for a "/track" message and npos for
    // others.
    EXPECT_NE(std::string(datagram.begin(), datagram.end()).rfind("/track", 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Normals, UnusableFloor,
                         ::testing::Values(Normal{"Zero", "0 0 0"}, Normal{"NotANumber", "nan 1 0"},
                                           Normal{"Infinite", "0 inf 0"}, Normal{"TooShort", "1e-30 0 0"}),
                         CaseName());

}  // namespace
