// The start lines and a failing bring-up, with the real program in a window of
// its own X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "private_registry.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace {

using crowdscope::testing::ChildProcess;
using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::XClient;
using crowdscope::testing::XvfbServer;
using std::chrono::milliseconds;

// The longest wait for the program to end by itself. The cases here expect an exit status of 1
// within it.
constexpr milliseconds kExit{20000};

// Ends with its newline because the tests below append it to the start lines and compare the whole
// output exactly.
const std::string kNoSceneAnalyzer =
    "FAILURE: create scene analyzer - Can't create any node of the requested type!\n";

// One command line and the two start lines it must produce. Each line carries its own newline, as
// they are joined without a separator.
struct StartCase {
  std::vector<std::string> arguments;
  std::string targetLine;
  std::string rateLine;
};

// A registry without the segmentation module stops the bring-up at the scene
// analyzer, right after the start lines: the lines can be checked whole.
TEST(StartLinesTest, TargetAndFrameRateFromTheCommandLine) {
  // With no arguments the expected values are localhost, 7770 and 15, and a lone host replaces
  // only the first. A rate of "fast" counts as 0, just as "0" does, and the fourth argument "more"
  // leaves no trace in the output.
  const StartCase cases[] = {
      {{}, "OSC target: localhost:7770.\n", "Will run at 15 frames per second.\n"},
      {{"10.1.2.3"}, "OSC target: 10.1.2.3:7770.\n", "Will run at 15 frames per second.\n"},
      {{"h", "7771", "30"}, "OSC target: h:7771.\n", "Will run at 30 frames per second.\n"},
      {{"h", "9", "0"}, "OSC target: h:9.\n", "Will run at 0 frames per second.\n"},
      {{"h", "9", "fast", "more"}, "OSC target: h:9.\n", "Will run at 0 frames per second.\n"},
  };
  // One server and one registry serve all the cases: each program is waited for before the next
  // one starts.
  XvfbServer server;
  PrivateRegistry registry(Modules::CameraOnly);
  for (const StartCase& c : cases) {
    ChildProcess program(CROWDSCOPE_PROGRAM, c.arguments,
                         {"DISPLAY=" + server.display(), "OPEN_NI_INSTALL_PATH=" + registry.root()});
    EXPECT_EQ(program.waitForExit(kExit), 1);
    EXPECT_EQ(program.output(), c.targetLine + c.rateLine + kNoSceneAnalyzer);
  }
}

TEST(BringUpFailureTest, PrintsTheFailedStepEndsWithStatusOneAndTheWindowGoes) {
  struct Case {
    Modules modules;
    std::string failureLine;
  };
  // The two registries stop the bring-up at different steps. With no modules it already fails at
  // the depth generator; with the camera alone it gets past that and fails at the scene analyzer.
  const Case cases[] = {
      {Modules::None,
       "FAILURE: create depth generator - Can't create any node of the requested type!\n"},
      {Modules::CameraOnly, kNoSceneAnalyzer},
  };
  for (const Case& c : cases) {
    // A new server for each case, so that a window found at the end can only come from this case's
    // program.
    XvfbServer server;
    PrivateRegistry registry(c.modules);
    ChildProcess program(CROWDSCOPE_PROGRAM, {"127.0.0.1", "7770", "30"},
                         {"DISPLAY=" + server.display(), "OPEN_NI_INSTALL_PATH=" + registry.root()});
    EXPECT_EQ(program.waitForExit(kExit), 1) << program.errors();
    EXPECT_EQ(program.output(),
              "OSC target: 127.0.0.1:7770.\nWill run at 30 frames per second.\n" + c.failureLine);
    // The leading newline in the searched text means that the hint must start a line of its own,
    // after at least one other line.
    EXPECT_NE(program.errors().find("\nCheck that the "), std::string::npos) << program.errors();
    EXPECT_FALSE(XClient(server.display()).anyWindowMapped());
  }
}

// Refused before the window opens and before any sensor work.
TEST(RefusedTargetTest, GetsOneLineAndStatusOneWithoutAWindow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  // The first port has digits only but does not fit into 32 bits, the second has no digits, and
  // the third case gives a host without any port.
  const Case cases[] = {
      {{"h", "99999999999"}, "crowdscope: the OSC target port '99999999999' is not a number from 1 to 65535.\n"},
      {{"h", "abc", "30"}, "crowdscope: the OSC target port 'abc' is not a number from 1 to 65535.\n"},
      {{"::1"},
       "crowdscope: the OSC target host '::1' is an IPv6 address, which is not supported: give an IPv4 address or "
       "a host name.\n"},
  };
  XvfbServer server;
  for (const Case& c : cases) {
    ChildProcess program(CROWDSCOPE_PROGRAM, c.arguments, {"DISPLAY=" + server.display()});
    EXPECT_EQ(program.waitForExit(kExit), 1);
    // Standard output stays empty, so not even the start lines are printed; the refusal goes to
    // standard error alone.
    EXPECT_EQ(program.output(), "");
    EXPECT_EQ(program.errors(), c.line);
    EXPECT_FALSE(XClient(server.display()).anyWindowMapped());
  }
}

TEST(NoDisplayTest, SaysWhatToDoAndEndsWithStatusOne) {
  PrivateRegistry registry(Modules::CameraOnly);
  // DISPLAY is passed as an empty value, so the program is given no X server to open its window
  // on.
  ChildProcess program(CROWDSCOPE_PROGRAM, {}, {"DISPLAY=", "OPEN_NI_INSTALL_PATH=" + registry.root()});
  EXPECT_EQ(program.waitForExit(kExit), 1);
  EXPECT_NE(program.errors().find("set DISPLAY"), std::string::npos) << program.errors();
}

}  // namespace
