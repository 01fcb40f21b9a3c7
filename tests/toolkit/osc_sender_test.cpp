/*
 * Sends messages through ofxOscSender to real sockets on this machine and compares the datagrams
 * with OSC packets written out by hand. bundleHeader() and concat() put the expected packets
 * together. Where a socket cannot be used, the tests read the sender's report from captured
 * standard output instead. In each test setup() chooses the target before sendMessage() is called.
 */
#include "ofxOscSender.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "stdout_capture.h"
#include "udp_receiver.h"

namespace {

using crowdscope::testing::StdoutCapture;
using crowdscope::testing::UdpReceiver;
using Bytes = std::vector<unsigned char>;
using std::chrono::milliseconds;

// kArrival only limits a wait for something expected, so it can be generous. kSilence passes in
// full whenever nothing comes, so it is kept short.
constexpr milliseconds kArrival{2000};
constexpr milliseconds kSilence{200};

// "#bundle\0", the immediate time tag 1, then the message's length.
Bytes bundleHeader(unsigned char messageLength) {
  // The length is a four-byte big-endian number of which only the last byte is filled, enough for
  // messages of up to 255 bytes.
  return {0x23, 0x62, 0x75, 0x6E, 0x64, 0x6C, 0x65, 0x00, 0, 0, 0, 0, 0, 0, 0, 1,
          0,    0,    0,    messageLength};
}

Bytes concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

ofxOscMessage eventMessage(const char* address, int id) {
  ofxOscMessage message;
  message.setAddress(address);
  message.addIntArg(id);
  return message;
}

TEST(OscSenderTest, EachMessageGoesAloneInAnImmediateBundle) {
  UdpReceiver receiver;
  ofxOscSender sender;
  sender.setup("127.0.0.1", receiver.port());

  sender.sendMessage(eventMessage("/birth", 3));
  // An OSC string ends in at least one zero and is padded to a multiple of four: "/birth" takes 8
  // bytes, ",i" takes 4 and the int 4, together 16.
  const Bytes birth{0x2F, 0x62, 0x69, 0x72, 0x74, 0x68, 0, 0, 0x2C, 0x69, 0, 0, 0, 0, 0, 3};
  EXPECT_EQ(receiver.receive(kArrival), concat(bundleHeader(16), birth));

  sender.sendMessage(eventMessage("/randinit", 3));
  // The nine characters of "/randinit" are padded to 12, so the message has 12 + 4 + 4 = 20 bytes
  // and the datagram 20 more.
  const Bytes randinit{0x2F, 0x72, 0x61, 0x6E, 0x64, 0x69, 0x6E, 0x69, 0x74, 0, 0, 0,
                       0x2C, 0x69, 0,    0,    0,    0,    0,    3};
  const auto received = receiver.receive(kArrival);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->size(), 40u);
  EXPECT_EQ(*received, concat(bundleHeader(20), randinit));

  ofxOscMessage track;
  track.setAddress("/track");
  track.addIntArg(1);
  track.addFloatArg(200.0f);
  track.addFloatArg(2500.0f);
  for (const int value : {40000, 40000, 200000, 320000, 200000}) track.addIntArg(value);
  sender.sendMessage(track);
  const Bytes trackBytes{
      0x2F, 0x74, 0x72, 0x61, 0x63, 0x6B, 0,    0,            // "/track"
      0x2C, 0x69, 0x66, 0x66, 0x69, 0x69, 0x69, 0x69, 0x69, 0, 0, 0,  // ",iffiiiii"
      0,    0,    0,    1,                                     // id
      0x43, 0x48, 0,    0,    0x45, 0x1C, 0x40, 0,             // 200.0f, 2500.0f
      0,    0,    0x9C, 0x40, 0,    0,    0x9C, 0x40,          // 40000, 40000
      0,    0x03, 0x0D, 0x40, 0,    0x04, 0xE2, 0x00, 0, 0x03, 0x0D, 0x40};
  // 8 bytes of address, 12 of type tags and eight arguments of 4 bytes each make 52.
  EXPECT_EQ(receiver.receive(kArrival), concat(bundleHeader(52), trackBytes));
}

TEST(OscSenderTest, UnresolvableHostSendsToAddressZero) {
  // 0.0.0.0 reaches this machine, so the datagram arrives on the loopback.
  UdpReceiver receiver;
  ofxOscSender sender;
  // Names under .invalid are reserved never to exist, so the lookup fails on any network.
  sender.setup("no-such-host.invalid", receiver.port());
  sender.sendMessage(eventMessage("/death", 16));
  const auto received = receiver.receive(kArrival);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->size(), 36u);
}

TEST(OscSenderTest, SetupAgainDropsTheEarlierTarget) {
  UdpReceiver first;
  UdpReceiver second;
  ofxOscSender sender;
  sender.setup("127.0.0.1", first.port());
  sender.setup("localhost", second.port());
  sender.sendMessage(eventMessage("/start", 2));
  // Receiving at the second target first shows that the message has gone out before the first
  // target's silence is judged.
  EXPECT_TRUE(second.receive(kArrival));
  EXPECT_FALSE(first.receive(kSilence));
}

TEST(OscSenderTest, SocketThatCannotConnectIsReportedAndSendsNothing) {
  // Connecting a UDP socket to a broadcast address is refused without SO_BROADCAST.
  StdoutCapture output;
  ofxOscSender sender;
  sender.setup("127.255.255.255", 7770);
  sender.sendMessage(eventMessage("/birth", 1));
  // An exact comparison: the sendMessage after the failed setup must not add a report of its own.
  EXPECT_EQ(output.text(), "unable to connect udp socket\n");
}

TEST(OscSenderTest, SocketThatCannotBeCreatedIsReportedAndSendsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own checks need file descriptors, which this test uses up";
#endif
  // Receiver and capture need descriptors themselves, so they are opened before the supply is used
  // up.
  UdpReceiver receiver;
  StdoutCapture output;
  // Use up every descriptor under a small limit, so that socket() fails.
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without privileges.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
  std::vector<int> filler;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) filler.push_back(fd);

  ofxOscSender sender;
  sender.setup("127.0.0.1", receiver.port());

  // Descriptors are available again before the message is sent, so the silence checked below comes
  // from the failed setup and not from a shortage while sending.
  for (const int fd : filler) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  sender.sendMessage(eventMessage("/birth", 1));
  EXPECT_EQ(output.text(), "unable to create udp socket\n");
  EXPECT_FALSE(receiver.receive(kSilence));
}

}  // namespace
