// The window started as a user of an installation may start it: with standard
// output closed or read by a reader that goes away, and with a host name that a silent name server does not
// resolve for a while (a mount namespace of the program's own, needs root).
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "name_server.h"
#include "private_registry.h"
#include "program_tree.h"
#include "scenes.h"
#include "temporary_folder.h"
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

// A log's reader that is restarted, or `crowdscope | head`: the window keeps
// tracking and sending, says once that its output is gone, and still ends
// cleanly when it is closed.
TEST(StandardStreamsTest, ReaderOfOutputThatGoesAwayLeavesTheWindowRunning) {
  XvfbServer server;
  PrivateRegistry registry(Modules::CameraAndPeople, kStandingPerson);
  UdpReceiver receiver;
  ProgramTree tree(Font::Present);
  TemporaryFolder folder;
  const std::string output = folder.path() + "/output";
  ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
  const int reader = open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ChildProcess program("/bin/sh",
                       {"-c", "out=$0; exec \"$@\" >\"$out\"", output, tree.program(), "127.0.0.1",
                        receiver.portText(), "0"},
                       {"DISPLAY=" + server.display(), "OPEN_NI_INSTALL_PATH=" + registry.root()});
  XClient client(server.display());
  const auto window = client.waitForWindow("Vantrel Tracker", kPatience);
  ASSERT_TRUE(window) << program.errors();
  std::string read;
  ASSERT_TRUE(waitUntil(kPatience, [&] {
    char buffer[256];
    const ssize_t size = ::read(reader, buffer, sizeof buffer);
    if (size > 0) read.append(buffer, static_cast<size_t>(size));
    return read.find("Ready to start generating.\n") != std::string::npos;
  })) << read;
  close(reader);

  const std::string said = "crowdscope: standard output was closed; the window runs on without printing.\n";
  EXPECT_TRUE(waitUntil(kPatience, [&] { return program.errors().find(said) != std::string::npos; }))
      << program.errors();
  // The floor key prints a line each time: into the closed pipe.
  for (int press = 0; press < 3; ++press) client.typeKey(*window, XK_f);
  for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(receiver.receive(kPatience)) << "the sending stopped";
  const std::string errors = program.errors();
  EXPECT_EQ(errors.find(said), errors.rfind(said)) << "said more than once";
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
  // Why depends on how long the bring-up took: the name server's silence, or,
  // on a slow machine, the resolver's time-out that came first.
  ASSERT_TRUE(program.waitForOutput("OSC target: osc-target.crowdscope.test does not resolve (", kPatience))
      << program.output() << program.errors();
  EXPECT_TRUE(std::regex_search(program.output(),
                                std::regex(R"(does not resolve \((no answer from the name server yet|Temporary )"
                                           R"(failure in name resolution)\); sending nothing until it does\.\n)")))
      << program.output();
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
