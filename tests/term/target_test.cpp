// The OSC target of the command line: a port that is no port and an IPv6
// address are refused before any sensor work; a host name that a silent name
// server never resolves holds up neither the frame loop nor the interrupt, and
// the tracker starts sending once the name resolves.
#include "case_name.h"
#include "name_server.h"
#include "private_registry.h"
#include "terminal_process.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using crowdscope::testing::DatagramCollector;
using crowdscope::testing::Modules;
using crowdscope::testing::NameServer;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::ProcessOptions;
using crowdscope::testing::TerminalProcess;
using crowdscope::testing::terminalTrackerPath;
using namespace std::chrono_literals;

struct Refused {
  const char* name;
  std::vector<std::string> arguments;
  // The message without the program's prefix and the closing full stop, which the test adds.
  std::string line;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class RefusedTarget : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedTarget, GetsOneLineAndStatusOneBeforeAnySensorWork) {
  ProcessOptions options;
  options.arguments = GetParam().arguments;
  TerminalProcess tracker(terminalTrackerPath(), options);
  // Waiting for the exit also gathers the last output, so this comes before the comparison.
  EXPECT_EQ(tracker.waitForExit(10000), 1);
  // The whole output must equal this one line, so anything printed by earlier work would fail the
  // test.
  EXPECT_EQ(tracker.output(), "crowdscope-term: " + GetParam().line + ".\r\n");
}

// Several ports would pass a careless parser: 75237 cut to 16 bits is 9701, -1 wraps to 65535, and
// "7771x" starts with a valid number. 99999999999 does not even fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTarget,
    ::testing::Values(
        Refused{"PortAboveRange", {"127.0.0.1", "75237"}, "the OSC target port '75237' is not a number from 1 to 65535"},
        Refused{"PortFarAboveRange", {"h", "99999999999"}, "the OSC target port '99999999999' is not a number from 1 to 65535"},
        Refused{"NegativePort", {"h", "-1"}, "the OSC target port '-1' is not a number from 1 to 65535"},
        Refused{"PortZero", {"h", "0"}, "the OSC target port '0' is not a number from 1 to 65535"},
        Refused{"PortNotANumber", {"h", "abc"}, "the OSC target port 'abc' is not a number from 1 to 65535"},
        Refused{"PortWithLetters", {"h", "7771x"}, "the OSC target port '7771x' is not a number from 1 to 65535"},
        Refused{"IPv6Address", {"::1", "7770"},
                "the OSC target host '::1' is an IPv6 address, which is not supported: give an IPv4 address or a "
                "host name"}),
    CaseName());

// Needs root, for the name server's port and the mount namespace.
class UnresolvedHost : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, so the bodies may use nameServer without
  // checking that it is set.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    nameServer.emplace();
  }

  // Valid only after SetUp has made the name server, which it dereferences. The port belongs to a
  // live receiver, so an empty receiver means that nothing was sent there.
  ProcessOptions options() {
    ProcessOptions o;
    o.arguments = {"osc-target.crowdscope.test", receiver.portText()};
    o.openNiInstallPath = registry.root();
    o.resolverConfiguration = nameServer->resolverConfiguration();
    return o;
  }

  // Optional because it is made only once SetUp has found root rights; the other members are built
  // even for a skipped test.
  std::optional<NameServer> nameServer;
  PrivateRegistry registry{Modules::CameraAndPeople};
  DatagramCollector receiver;
};

TEST_F(UnresolvedHost, NeitherHoldsUpTheFrameLoopNorTheInterruptAndSendsNothing) {
  TerminalProcess tracker(terminalTrackerPath(), options());
  const auto running = tracker.waitFor("Running...\r\n", 20000);
  ASSERT_TRUE(running) << tracker.output();
  const std::string news =
      "\r\nOSC target: osc-target.crowdscope.test does not resolve (no answer from the name server yet); "
      "sending nothing until it does.\r\n";
  // The search starts after "Running...", so the news must come once the tracker is already
  // running.
  ASSERT_TRUE(tracker.waitFor(news, 10000, *running)) << tracker.output();
  // The default scene's first person arrives after about a second; frames go
  // on at 30 a second meanwhile.
  ASSERT_TRUE(tracker.waitFor("users[*", 20000)) << tracker.output();
  // countAfter reads for one more second but counts over the whole output since the start. At 30
  // frames a second, 60 is two seconds' worth.
  EXPECT_GT(tracker.countAfter("   \r", 1000), 60u);
  EXPECT_GT(nameServer->queriesSeen(), 0);
  const auto interrupted = std::chrono::steady_clock::now();
  tracker.signal(SIGINT);
  EXPECT_EQ(tracker.waitForExit(20000), 0);
  // Much tighter than the 20 seconds allowed above, so an exit that waits long for the name server
  // fails here. The measured time includes waitForExit's last reads.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 3s);
  EXPECT_EQ(receiver.stop().size(), 0u);
  size_t count = 0;
  // Searches for the short phrase, so a repeat with a different reason in the brackets would be
  // counted too.
  for (size_t at = tracker.output().find("does not resolve"); at != std::string::npos;
       at = tracker.output().find("does not resolve", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << tracker.output();
}

TEST_F(UnresolvedHost, StartsSendingOnceTheNameResolves) {
  TerminalProcess tracker(terminalTrackerPath(), options());
  ASSERT_TRUE(tracker.waitFor("does not resolve", 20000)) << tracker.output();
  // A person must be in view before the silence is checked; otherwise no datagrams could simply
  // mean that there was nothing to report.
  ASSERT_TRUE(tracker.waitFor("users[*", 20000)) << tracker.output();
  EXPECT_EQ(receiver.count(), 0u);
  // Comes after the zero count, so that the datagrams checked at the end can be put down to the
  // name resolving.
  nameServer->startAnswering();
  ASSERT_TRUE(tracker.waitFor("\r\nOSC target: osc-target.crowdscope.test resolves to 127.0.0.1 now; sending.\r\n",
                              30000))
      << tracker.output();
  // Gives datagrams time to arrive after the news: about 15 frames at 30 a second.
  std::this_thread::sleep_for(500ms);
  EXPECT_GT(receiver.count(), 0u);
  tracker.signal(SIGINT);
  EXPECT_EQ(tracker.waitForExit(20000), 0);
}

}  // namespace
