// The command line: host and port by position, defaults, extra arguments
// ignored, and targets that cannot be reached costing only their messages.
#include "private_registry.h"
#include "terminal_process.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <chrono>

#include <signal.h>

namespace {

using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::ProcessOptions;
using crowdscope::testing::TerminalProcess;
using crowdscope::testing::UdpReceiver;
using crowdscope::testing::terminalTrackerPath;

constexpr const char* kReceiverPort = "<receiver>";  // stands for the test receiver's port

// One command line and what it must lead to. The name becomes part of the test's name, so it must
// be unique and hold only letters and digits. kReceiverPort may stand in the arguments and in
// targetLine, because the real port is known only once the test has bound its socket.
struct ArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string targetLine;  // the first line, with kReceiverPort replaced
  bool messagesArrive;
};

std::string with_port(std::string text, const std::string& port) {
  const size_t at = text.find(kReceiverPort);
  if (at != std::string::npos) text.replace(at, std::string(kReceiverPort).size(), port);
  return text;
}

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

// The default scene's first person walks in after a second; the run goes on
// until someone is tracked, then ends on the interrupt as usual.
TEST_P(Arguments, NameTheTargetAndTrackingGoesOn) {
  const PrivateRegistry registry(Modules::CameraAndPeople);
  UdpReceiver receiver;
  ProcessOptions options;
  for (const std::string& argument : GetParam().arguments) {
    options.arguments.push_back(with_port(argument, receiver.portText()));
  }
  options.openNiInstallPath = registry.root();
  TerminalProcess tracker(terminalTrackerPath(), options);

  // The pseudo-terminal turns the program's newline into a carriage return and a newline.
  const std::string targetLine = with_port(GetParam().targetLine, receiver.portText()) + "\r\n";
  ASSERT_TRUE(tracker.waitFor("Running...\r\n", 20000)) << tracker.output();
  // Comparing the prefix requires the target line to be the very first output, not merely to
  // appear somewhere.
  EXPECT_EQ(tracker.output().substr(0, targetLine.size()), targetLine);
  // The star straight after the bracket is the first user slot, so this waits until that slot is
  // taken.
  ASSERT_TRUE(tracker.waitFor("users[*", 30000)) << "nobody tracked:\n" << tracker.output();
  if (GetParam().messagesArrive) {
    const auto datagram = receiver.receive(std::chrono::milliseconds(5000));
    ASSERT_TRUE(datagram.has_value());
    // The length 7 counts the null that ends the OSC address, so a longer address beginning with
    // /birth would not match.
    EXPECT_EQ(std::string(datagram->begin(), datagram->begin() + 7), std::string("/birth\0", 7));
  } else {
    // Here the command line either leaves out the receiver's port or names a host that does not
    // resolve, so silence is expected although someone is tracked.
    EXPECT_FALSE(receiver.receive(std::chrono::milliseconds(200)).has_value());
  }
  tracker.signal(SIGINT);
  const auto status = tracker.waitForExit(20000);
  ASSERT_TRUE(status.has_value()) << tracker.output();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(tracker.output().find("WARNING"), std::string::npos) << tracker.output();
}

// Cases without kReceiverPort show the default port 7770 in their target line. Names under
// .invalid are reserved never to resolve, so that case does not depend on the machine's network.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Arguments,
    ::testing::Values(
        ArgumentsCase{"None", {}, "OSC target: localhost:7770.", false},
        ArgumentsCase{"HostOnly", {"127.0.0.1"}, "OSC target: 127.0.0.1:7770.", false},
        ArgumentsCase{"HostAndPort", {"127.0.0.1", kReceiverPort},
                      "OSC target: 127.0.0.1:<receiver>.", true},
        ArgumentsCase{"ThirdIgnored", {"127.0.0.1", kReceiverPort, "60"},
                      "OSC target: 127.0.0.1:<receiver>.", true},
        ArgumentsCase{"OptionLookingHost", {"-h"}, "OSC target: -h:7770.", false},
        ArgumentsCase{"UnresolvableHost", {"no-such-host.invalid", kReceiverPort},
                      "OSC target: no-such-host.invalid:<receiver>.", false}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& command) { return command.param.name; });

}  // namespace
