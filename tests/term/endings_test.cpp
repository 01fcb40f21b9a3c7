// How crowdscope-term ends, and what its standard streams may do to it: closed,
// a reader that stops reading or goes away, end signals, a second interrupt
// during the shutdown and a shutdown that hangs. In a real pseudo-terminal
// against the simulated camera.
#include "child_process.h"
#include "private_registry.h"
#include "scenes.h"
#include "terminal_process.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using crowdscope::testing::DatagramCollector;
using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::ProcessOptions;
using crowdscope::testing::patience;
using crowdscope::testing::StandardOutput;
using crowdscope::testing::TerminalProcess;
using crowdscope::testing::read_scene;
using crowdscope::testing::waitUntil;
using crowdscope::testing::sensorFaultsEnvironment;
using crowdscope::testing::terminalTrackerPath;
using namespace std::chrono_literals;

constexpr int kStartMs = 20000;
constexpr int kExitMs = 20000;
const std::string kShutdownLines = "Shutting down OpenNI...\r\nResetting terminal...\r\n";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The end of a long output, for a failure's message.
std::string last_lines(const std::string& output) { return output.substr(output.size() - std::min<size_t>(output.size(), 600)); }

// What a pipe holds until its writer closes it or the time-out passes.
std::string read_until_closed(int pipe, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{pipe, POLLIN, 0};
    if (poll(&ready, 1, 50) != 1) continue;
    const ssize_t size = read(pipe, buffer, sizeof buffer);
    if (size <= 0) break;
    text.append(buffer, static_cast<size_t>(size));
  }
  return text;
}

class Endings : public ::testing::Test {
 protected:
  ProcessOptions options(const std::string& scene = "walking_round.yaml") {
    if (!registry) registry.emplace(Modules::CameraAndPeople, scene.empty() ? "" : read_scene(scene));
    ProcessOptions o;
    o.arguments = {"127.0.0.1", receiver.portText()};
    o.openNiInstallPath = registry->root();
    return o;
  }

  // The terminal as the program found it, once it has ended.
  void expect_terminal_back(TerminalProcess& tracker, const termios& before) {
    EXPECT_EQ(tracker.terminalSettings().c_lflag, before.c_lflag);
  }

  std::optional<PrivateRegistry> registry;
  DatagramCollector receiver;
};

// A closed descriptor 1 gets /dev/null before anything can take its number: the
// status lines go nowhere rather than into the OSC socket.
TEST_F(Endings, ClosedStandardOutputIsDevNullAndOnlyMessagesReachTheTarget) {
  ProcessOptions o = options();
  o.output = StandardOutput::Closed;
  TerminalProcess tracker(terminalTrackerPath(), o);
  ASSERT_TRUE(waitUntil(20s, [&] { return receiver.count() >= 20; })) << tracker.output();
  char target[64] = "";
  const std::string link = "/proc/" + std::to_string(tracker.pid()) + "/fd/1";
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/null");
  tracker.signal(SIGINT);
  EXPECT_EQ(tracker.waitForExit(kExitMs), 0) << tracker.output();
  for (const auto& datagram : receiver.stop()) ASSERT_EQ(datagram.front(), '/');
}

// A reader that stops reading fills the pipe; the tracker goes on sending, and
// still writes its start and shutdown lines whole.
TEST_F(Endings, ReaderThatStopsReadingDoesNotStopTheTracking) {
  ProcessOptions o = options();
  o.output = StandardOutput::Pipe;
  TerminalProcess tracker(terminalTrackerPath(), o);
  // Full once what it holds stops growing.
  int queued = -1;
  ASSERT_TRUE(waitUntil(20s, [&] {
    std::this_thread::sleep_for(500ms);
    int now = 0;
    ioctl(tracker.outputPipe(), FIONREAD, &now);
    const bool full = now > 0 && now == queued;
    queued = now;
    return full;
  })) << "the pipe did not fill";
  // A tracker that waits on the pipe sends nothing at all meanwhile; one that
  // does not sends what its pace allows (fewer frames in a sanitizer build).
  const size_t before = receiver.count();
  std::this_thread::sleep_for(patience(2s));
  EXPECT_GT(receiver.count() - before, 10u) << "the tracking waited on the pipe";

  tracker.signal(SIGINT);
  const std::string output = read_until_closed(tracker.outputPipe(), 20s);
  EXPECT_EQ(tracker.waitForExit(kExitMs), 0);
  EXPECT_EQ(output.rfind("OSC target: 127.0.0.1:" + receiver.portText() + ".\nSetting up...\n", 0), 0u) << output;
  EXPECT_NE(output.find("Ready to start generating.\nRunning...\n"), std::string::npos) << output;
  EXPECT_TRUE(ends_with(output, "\nCaught SIGINT - terminating.\nShutting down OpenNI...\nResetting terminal...\n"))
      << output;
}

TEST_F(Endings, ReaderThatGoesAwayEndsTheRunWithTheTerminalBack) {
  ProcessOptions o = options();
  o.output = StandardOutput::Pipe;
  TerminalProcess tracker(terminalTrackerPath(), o);
  const termios before = tracker.terminalSettings();
  std::string read;
  char buffer[256];
  while (read.size() < 2000) {
    pollfd ready{tracker.outputPipe(), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, kStartMs), 1) << read;
    const ssize_t size = ::read(tracker.outputPipe(), buffer, std::min(sizeof buffer, 2000 - read.size()));
    ASSERT_GT(size, 0);
    read.append(buffer, static_cast<size_t>(size));
  }
  tracker.closeOutputPipe();
  EXPECT_EQ(tracker.waitForExit(kExitMs), 0) << tracker.output();
  EXPECT_TRUE(ends_with(tracker.output(), "\r\ncrowdscope-term: standard output was closed; ending.\r\n"))
      << tracker.output();
  expect_terminal_back(tracker, before);
}

// Ctrl-Z in a shell that keeps no terminal modes of its own for a stopped job
// (dash): the shell gets the terminal as it was, and fg gives the tracker its
// mode back.
TEST_F(Endings, SuspendedFromAShellGivesTheTerminalBackAndTakesItAgainOnResuming) {
  ProcessOptions o = options();
  o.arguments = {"-i", "-m"};
  TerminalProcess shell("/bin/dash", o);
  const termios before = shell.terminalSettings();
  const auto raw = [&] { return (shell.terminalSettings().c_lflag & (ECHO | ICANON)) == 0; };
  const auto asBefore = [&] { return shell.terminalSettings().c_lflag == before.c_lflag; };
  shell.type(terminalTrackerPath() + " 127.0.0.1 " + receiver.portText() + "\n");
  ASSERT_TRUE(shell.waitFor("users[", kStartMs)) << last_lines(shell.output());
  ASSERT_TRUE(raw());

  shell.type("\x1a");  // the terminal's suspend key
  ASSERT_TRUE(shell.readUntil(asBefore, kExitMs)) << last_lines(shell.output());
  // Stopped: once what was on its way has arrived, nothing more comes.
  std::this_thread::sleep_for(500ms);
  const size_t sent = receiver.count();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(receiver.count(), sent);

  shell.type("fg\n");
  ASSERT_TRUE(shell.readUntil(raw, kExitMs)) << last_lines(shell.output());
  const size_t resumed = shell.output().size();
  EXPECT_TRUE(shell.waitFor("users[", kStartMs, resumed)) << last_lines(shell.output());
  EXPECT_TRUE(waitUntil(20s, [&] { return receiver.count() > sent; }));

  shell.type("\x03");
  EXPECT_TRUE(shell.waitFor(kShutdownLines, kExitMs, resumed)) << last_lines(shell.output());
  EXPECT_TRUE(shell.readUntil(asBefore, kExitMs));
  shell.type("exit\n");
  EXPECT_EQ(shell.waitForExit(kExitMs), 0) << last_lines(shell.output());
}

struct EndSignal {
  const char* name;
  int number;
};

void PrintTo(const EndSignal& endSignal, std::ostream* out) { *out << endSignal.name; }

class EndSignals : public Endings, public ::testing::WithParamInterface<EndSignal> {};

TEST_P(EndSignals, EndTheRunAsTheInterruptDoesNamingTheSignal) {
  TerminalProcess tracker(terminalTrackerPath(), options());
  const termios before = tracker.terminalSettings();
  ASSERT_TRUE(tracker.waitFor("users[", kStartMs)) << tracker.output();
  tracker.signal(GetParam().number);
  EXPECT_EQ(tracker.waitForExit(kExitMs), 0) << tracker.output();
  EXPECT_TRUE(ends_with(tracker.output(),
                        std::string("\r\nCaught ") + GetParam().name + " - terminating.\r\n" + kShutdownLines))
      << tracker.output();
  expect_terminal_back(tracker, before);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignals,
                         ::testing::Values(EndSignal{"SIGTERM", SIGTERM}, EndSignal{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<EndSignal>& s) { return s.param.name; });

TEST_F(Endings, QuitPutsTheTerminalBackBeforeItsUsualEnd) {
  TerminalProcess tracker(terminalTrackerPath(), options());
  const termios before = tracker.terminalSettings();
  ASSERT_TRUE(tracker.waitFor("users[", kStartMs)) << tracker.output();
  tracker.signal(SIGQUIT);
  EXPECT_EQ(tracker.waitForExit(kExitMs), 128 + SIGQUIT);
  expect_terminal_back(tracker, before);
}

// The interrupt that comes while the loop waits for the next frame: the frame
// it then gets sends nothing.
TEST_F(Endings, NoMessageGoesOutAfterTheInterrupt) {
  TerminalProcess tracker(terminalTrackerPath(), options("person_then_stall.yaml"));
  // Frame 90, at three seconds, is the last before the stall: the loop then
  // sits in the wait, and what was sent before has arrived.
  ASSERT_TRUE(tracker.waitFor("  3.00 s  floor[*]  users[*", kStartMs)) << tracker.output();
  std::this_thread::sleep_for(500ms);
  const size_t seen = receiver.count();
  ASSERT_GT(seen, 0u);
  tracker.signal(SIGINT);
  EXPECT_EQ(tracker.waitForExit(kExitMs), 0) << tracker.output();
  EXPECT_EQ(receiver.stop().size(), seen);
}

TEST_F(Endings, FurtherInterruptsDoNotCutTheShutdownShort) {
  ProcessOptions o = options();
  o.environment = sensorFaultsEnvironment({"CROWDSCOPE_TEST_SHUTDOWN_SECONDS=1.5"});
  TerminalProcess tracker(terminalTrackerPath(), o);
  ASSERT_TRUE(tracker.waitFor("users[", kStartMs)) << tracker.output();
  tracker.signal(SIGINT);
  ASSERT_TRUE(tracker.waitFor("Shutting down OpenNI...\r\n", kExitMs)) << tracker.output();
  tracker.type("\x03");
  std::this_thread::sleep_for(200ms);
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(kExitMs), 0) << tracker.output();
  EXPECT_TRUE(ends_with(tracker.output(), "xnShutdown returned\r\nResetting terminal...\r\n")) << tracker.output();
}

TEST_F(Endings, AShutdownThatHangsEndsAfterTheDeadlineWithTheTerminalBack) {
  ProcessOptions o = options();
  o.environment = sensorFaultsEnvironment({"CROWDSCOPE_TEST_SHUTDOWN_SECONDS=600"});
  TerminalProcess tracker(terminalTrackerPath(), o);
  const termios before = tracker.terminalSettings();
  ASSERT_TRUE(tracker.waitFor("users[", kStartMs)) << tracker.output();
  tracker.signal(SIGINT);
  EXPECT_EQ(tracker.waitForExit(kExitMs), 1) << tracker.output();
  EXPECT_TRUE(ends_with(tracker.output(),
                        "Shutting down OpenNI...\r\n\r\ncrowdscope-term: the sensor did not shut down within 5 s; "
                        "ending without it.\r\n"))
      << tracker.output();
  expect_terminal_back(tracker, before);
}

}  // namespace
