// crowdscope-term in a real pseudo-terminal against the simulated camera and
// the people-segmentation module, through a private OpenNI registry.
#include "private_registry.h"
#include "scenes.h"
#include "std_regex.h"
#include "terminal_process.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::ProcessOptions;
using crowdscope::testing::StandardInput;
using crowdscope::testing::TerminalProcess;
using crowdscope::testing::UdpReceiver;
using crowdscope::testing::read_scene;
using crowdscope::testing::terminalTrackerPath;

constexpr int kStartMs = 20000;  // bring-up and the first frames, also under sanitizers
constexpr int kExitMs = 20000;

// The pseudo-terminal turns each "\n" the program prints into "\r\n".
const char* const kStatusLine = R"(  [ 0-9]{3,}\.[0-9]{2} s  floor\[[*.]\]  users\[[*.]{16}\]   \r)";

// The result serves as literal text and also as the head of a regular expression. For the latter
// the caller passes the host with its dots already escaped, since nothing is escaped here.
std::string start_up_lines(const std::string& host, const std::string& port) {
  return "OSC target: " + host + ":" + port + ".\r\nSetting up...\r\n";
}

// Registry and receiver are members, so they exist before a test body starts its tracker and
// outlive it: the local TerminalProcess is destroyed first, which kills a child that still runs.
class TerminalTracker : public ::testing::Test {
 protected:
  // Leaves input and output at their defaults, the pseudo-terminal. Tests that need something else
  // change the returned copy before they start the child.
  ProcessOptions options(std::vector<std::string> arguments) {
    ProcessOptions o;
    o.arguments = std::move(arguments);
    o.openNiInstallPath = registry.root();
    return o;
  }
  std::vector<std::string> to_receiver() { return {"127.0.0.1", receiver.portText()}; }

  // Waits for the running phase's first status line; returns where it ends.
  size_t wait_until_running(TerminalProcess& tracker) {
    // The second wait starts just past "Running...", so the end of a status line is looked for in
    // the running phase only. The checks are EXPECTs because an ASSERT cannot be used in a
    // function that returns a value; after a failure the position falls back to 0.
    const auto running = tracker.waitFor("Running...\r\n", kStartMs);
    EXPECT_TRUE(running.has_value()) << tracker.output();
    const auto status = tracker.waitFor("   \r", kStartMs, running.value_or(0));
    EXPECT_TRUE(status.has_value()) << tracker.output();
    return status.value_or(0);
  }

  PrivateRegistry registry{Modules::CameraAndPeople};
  UdpReceiver receiver;
};

TEST_F(TerminalTracker, PrintsItsStartUpLinesInOrderThenOneStatusLinePerFrame) {
  TerminalProcess tracker(terminalTrackerPath(), options(to_receiver()));
  wait_until_running(tracker);
  // Searching from the present end of the output accepts only a status line whose end has not been
  // read yet. Together with the one seen by wait_until_running, the output then holds at least
  // three.
  ASSERT_TRUE(tracker.waitFor("   \r", kStartMs, tracker.output().size()));
  ASSERT_TRUE(tracker.waitFor("   \r", kStartMs, tracker.output().size()));

  // Must match the whole output, so an extra line anywhere fails the test. The closing [^\r]*
  // admits a status line of which only the beginning has been read.
  const std::regex expected(start_up_lines("127\\.0\\.0\\.1", receiver.portText()) +
                            "Depth generator max depth=[0-9]+\\.\r\n"
                            "Ready to start generating\\.\r\n"
                            "Running\\.\\.\\.\r\n"
                            "(" + std::string(kStatusLine) + ")+[^\\r]*");
  EXPECT_TRUE(std::regex_match(tracker.output(), expected)) << tracker.output();
  // The camera sees its floor from the first frame and the room is empty then.
  EXPECT_NE(tracker.output().find("floor[*]  users[................]   \r"), std::string::npos);
}

TEST_F(TerminalTracker, FloorKeyPrintsThePlaneEachTimeOtherKeysNothing) {
  TerminalProcess tracker(terminalTrackerPath(), options(to_receiver()));
  const size_t running = wait_until_running(tracker);
  // The length 3 is given because the NUL would otherwise end the string after "Fx". These four
  // keys must print nothing; the two f's typed next must print one plane each.
  tracker.type(std::string("Fx\0", 3) + "q");
  tracker.type("ff");
  const std::string number = "-?[0-9]+\\.[0-9]{6}";
  const std::string plane = "\r\n   floor plane: \\(" + number + "," + number + "," + number +
                            "\\), <" + number + "," + number + "," + number + ">\r\n";
  // The inner wait finds the first plane and the outer one starts where that ended, so one printed
  // plane cannot count twice.
  const auto second = tracker.waitFor("floor plane", kStartMs,
                                      tracker.waitFor("floor plane", kStartMs, running).value_or(0));
  ASSERT_TRUE(second.has_value()) << tracker.output();
  // The last group of the expression below needs a complete status line after the second plane.
  ASSERT_TRUE(tracker.waitFor("   \r", kStartMs, *second));

  // Only the two planes come between status lines: no echo, nothing for F, x, NUL or q.
  const std::regex expected("[\\s\\S]*Running\\.\\.\\.\r\n(" + std::string(kStatusLine) + ")+" + plane +
                            plane + "(" + kStatusLine + ")+[^\\r]*");
  // The planes stand next to each other in the expression, so a status line between them would
  // fail it: both f's have to be handled between the same two status lines.
  EXPECT_TRUE(std::regex_match(tracker.output(), expected)) << tracker.output();
}

TEST_F(TerminalTracker, InterruptWhileRunningEndsCleanlyAndRestoresTheTerminal) {
  TerminalProcess tracker(terminalTrackerPath(), options(to_receiver()));
  const termios before = tracker.terminalSettings();
  // Echo and line mode must be on at the start. Otherwise the comparison at the end would hold
  // even if the program had never changed or restored anything.
  ASSERT_TRUE(before.c_lflag & ECHO);
  ASSERT_TRUE(before.c_lflag & ICANON);
  wait_until_running(tracker);
  const termios running = tracker.terminalSettings();
  EXPECT_FALSE(running.c_lflag & ECHO);
  EXPECT_FALSE(running.c_lflag & ICANON);
  // With ISIG left on, the terminal turns the typed \x03 below into a SIGINT; without it the
  // program would merely read a byte.
  EXPECT_TRUE(running.c_lflag & ISIG);

  tracker.type("\x03");  // the terminal's interrupt key
  const auto status = tracker.waitForExit(kExitMs);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 0);
  // Begins with the end of the last status line, "   \r". The "\r\n" after it is a newline of the
  // program's own, which keeps the message from overwriting that line.
  const std::string end =
      "   \r\r\nCaught SIGINT - terminating.\r\nShutting down OpenNI...\r\nResetting terminal...\r\n";
  // Checked before the subtraction, which is unsigned: a shorter output would wrap round to a huge
  // position and substr would throw.
  ASSERT_GE(tracker.output().size(), end.size());
  EXPECT_EQ(tracker.output().substr(tracker.output().size() - end.size()), end) << tracker.output();

  const termios after = tracker.terminalSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // VMIN and VTIME govern reads outside line mode and are stored apart from the flags, so equal
  // flags would not show that they were put back.
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST_F(TerminalTracker, InterruptDuringSetUpShutsDownWithoutTouchingTheTerminal) {
  ProcessOptions o = options(to_receiver());
  o.interruptPendingAtStart = true;
  TerminalProcess tracker(terminalTrackerPath(), o);
  const auto status = tracker.waitForExit(kExitMs);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 0);
  // Compares the whole output, not just its end: neither "Running..." nor "Resetting terminal..."
  // may appear, as the terminal's settings were not changed yet.
  EXPECT_EQ(tracker.output(), start_up_lines("127.0.0.1", receiver.portText()) +
                                  "\r\nCaught SIGINT - terminating.\r\nShutting down OpenNI...\r\n");
}

// While the camera stalls the loop sits in the sensor library's wait, which
// gives up after its time-out: the interrupt is handled then, as usual.
TEST(TerminalTrackerStalled, InterruptEndsTheRunOnceTheWaitTimesOut) {
  // Declared before the tracker so that it is destroyed after it, and the child keeps its registry
  // for as long as it runs.
  const PrivateRegistry registry(Modules::CameraAndPeople, read_scene("camera_stalls.yaml"));
  ProcessOptions o;
  o.arguments = {"127.0.0.1", "9"};
  o.openNiInstallPath = registry.root();
  TerminalProcess tracker(terminalTrackerPath(), o);
  ASSERT_TRUE(tracker.waitFor(" 1.00 s ", kStartMs)) << tracker.output();
  tracker.type("\x03");
  const auto status = tracker.waitForExit(kExitMs);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 0);
  // The order matters: the library's time-out warning comes before "Caught SIGINT", which shows
  // that the interrupt was acted on only after the wait had given up.
  const std::string end =
      "   \rWARNING: update - A timeout has occurred when waiting for new data!\r\n"
      "\r\nCaught SIGINT - terminating.\r\nShutting down OpenNI...\r\nResetting terminal...\r\n";
  ASSERT_GE(tracker.output().size(), end.size());
  EXPECT_EQ(tracker.output().substr(tracker.output().size() - end.size()), end) << tracker.output();
}

// A second interrupt while the first still waits for the loop ends the run at
// once, by the signal, with the terminal put back.
TEST(TerminalTrackerStalled, SecondInterruptEndsTheRunAtOnceWithTheTerminalBack) {
  const PrivateRegistry registry(Modules::CameraAndPeople, read_scene("camera_stalls.yaml"));
  ProcessOptions o;
  o.arguments = {"127.0.0.1", "9"};
  o.openNiInstallPath = registry.root();
  TerminalProcess tracker(terminalTrackerPath(), o);
  const termios before = tracker.terminalSettings();
  ASSERT_TRUE(tracker.waitFor(" 1.00 s ", kStartMs)) << tracker.output();
  tracker.type("\x03");
  // Apart, so that the two do not merge into one pending signal.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tracker.type("\x03");
  const auto status = tracker.waitForExit(kExitMs);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  // waitForExit adds 128 when a signal ended the child, so SIGINT, number 2, gives 130. The
  // orderly shutdown of the other tests gives 0.
  EXPECT_EQ(*status, 128 + SIGINT);
  // This line belongs to the orderly shutdown, so its absence shows that the run did not go
  // through the loop's own ending.
  EXPECT_EQ(tracker.output().find("Caught SIGINT"), std::string::npos) << tracker.output();
  EXPECT_EQ(tracker.terminalSettings().c_lflag, before.c_lflag);
}

// Keeps the fixture's registry and receiver and adds only the kind of standard input as the
// parameter.
class TrackerWithoutTerminalInput : public TerminalTracker,
                                    public ::testing::WithParamInterface<StandardInput> {};

TEST_P(TrackerWithoutTerminalInput, RunsFrameAfterFrameAndEndsOnInterrupt) {
  ProcessOptions o = options(to_receiver());
  o.input = GetParam();
  TerminalProcess tracker(terminalTrackerPath(), o);
  // Moves on with each status line found, so the ten rounds need ten different lines. A loop
  // blocked on reading its input would stop here.
  size_t at = wait_until_running(tracker);
  for (int frame = 0; frame < 10; ++frame) {
    const auto next = tracker.waitFor("   \r", kStartMs, at);
    ASSERT_TRUE(next.has_value()) << "the loop stopped after " << frame << " frames";
    at = *next;
  }
  // Sent straight to the process instead of typed, so the test does not rely on the terminal
  // turning a key into a signal.
  tracker.signal(SIGINT);
  const auto status = tracker.waitForExit(kExitMs);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 0);
  const std::string end =
      "\r\nCaught SIGINT - terminating.\r\nShutting down OpenNI...\r\nResetting terminal...\r\n";
  EXPECT_EQ(tracker.output().substr(tracker.output().size() - end.size()), end) << tracker.output();
}

INSTANTIATE_TEST_SUITE_P(Inputs, TrackerWithoutTerminalInput,
                         ::testing::Values(StandardInput::DevNull, StandardInput::Closed),
                         [](const ::testing::TestParamInfo<StandardInput>& input) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, so each value gets a word of its own.
                           return input.param == StandardInput::DevNull ? "DevNull" : "Closed";
                         });

}  // namespace
