// The window started as a user of an installation may start it: with standard
// output closed, and with a host name that a silent name server does not
// resolve for a while (a mount namespace of the program's own, needs root).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "name_server.h"
#include "private_registry.h"
#include "program_tree.h"
#include "udp_receiver.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace {

using namespace crowdscope::testing;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPatience{30000};

TEST(StandardStreamsTest, ClosedOutputIsDevNullAndTheWindowRuns) {
  XvfbServer server;
  PrivateRegistry registry(Modules::CameraAndPeople);
  UdpReceiver receiver;
  ProgramTree tree(Font::Present);
  ChildProcess program("/bin/sh", {"-c", "exec \"$0\" \"$@\" >&-", tree.program(), "127.0.0.1", receiver.portText(), "0"},
                       {"DISPLAY=" + server.display(), "OPEN_NI_INSTALL_PATH=" + registry.root()});
  XClient client(server.display());
  const auto window = client.waitForWindow("Vantrel Tracker", kPatience);
  ASSERT_TRUE(window) << program.errors();
  ASSERT_TRUE(receiver.receive(kPatience)) << "nothing sent";
  char target[64] = "";
  const std::string link = "/proc/" + std::to_string(program.pid()) + "/fd/1";
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/null");
  client.requestClose(*window);
  EXPECT_EQ(program.waitForExit(kPatience), 0) << program.errors();
}

TEST(UnresolvedHostTest, WindowRunsAtOnceSendsNothingThenSendsOnceTheNameResolves) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  NameServer nameServer;
  XvfbServer server;
  PrivateRegistry registry(Modules::CameraAndPeople);
  UdpReceiver receiver;
  ProgramTree tree(Font::Present);
  ChildProcess program("/usr/bin/unshare",
                       {"--mount", "--", "/bin/sh", "-c", "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
                        nameServer.resolverConfiguration(), tree.program(), "osc-target.crowdscope.test",
                        receiver.portText(), "0"},
                       {"DISPLAY=" + server.display(), "OPEN_NI_INSTALL_PATH=" + registry.root()});
  XClient client(server.display());
  const auto window = client.waitForWindow("Vantrel Tracker", kPatience);
  ASSERT_TRUE(window) << program.errors();
  ASSERT_TRUE(program.waitForOutput(
      "OSC target: osc-target.crowdscope.test does not resolve (no answer from the name server yet); sending "
      "nothing until it does.\n",
      kPatience))
      << program.output() << program.errors();
  // The default scene's first person has come and gone through a few seconds of frames.
  EXPECT_FALSE(receiver.receive(3s).has_value());
  nameServer.startAnswering();
  ASSERT_TRUE(program.waitForOutput("OSC target: osc-target.crowdscope.test resolves to 127.0.0.1 now; sending.\n",
                                    kPatience))
      << program.output();
  EXPECT_TRUE(receiver.receive(kPatience).has_value());
  EXPECT_EQ(program.output().rfind("OSC target: osc-target.crowdscope.test:" + receiver.portText() + ".\n", 0), 0u);
  client.requestClose(*window);
  EXPECT_EQ(program.waitForExit(kPatience), 0) << program.errors();
}

}  // namespace
