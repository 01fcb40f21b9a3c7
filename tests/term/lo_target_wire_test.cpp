// Each message as the terminal tracker puts it on the wire: one bare OSC
// message per datagram, received by a real socket on 127.0.0.1.
#include "term/lo_target.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <chrono>

#include <functional>

namespace {

using crowdscope::testing::Datagram;
using crowdscope::testing::UdpReceiver;

struct WireCase {
  const char* name;
  // Called with a target that is already open on the receiver's port.
  std::function<void(LoTarget&)> send;
  // The whole datagram, zero padding included, since the test compares every byte.
  Datagram expected;
};

class LoTargetWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(LoTargetWire, SendsTheMessageBareInOneDatagram) {
  // The receiver comes first because the target needs its port number.
  UdpReceiver receiver;
  LoTarget target;
  target.open("127.0.0.1", receiver.portText().c_str());
  GetParam().send(target);
  const auto datagram = receiver.receive(std::chrono::milliseconds(5000));
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(*datagram, GetParam().expected);
  // A message split in two, or sent twice, would leave a second datagram to be found in this short
  // wait.
  EXPECT_FALSE(receiver.receive(std::chrono::milliseconds(50)).has_value()) << "one message, one datagram";
}

// The lambda outlives this call, so it captures by value. For the address that copies the pointer
// and not the text, which is why callers pass string literals.
std::function<void(LoTarget&)> event(const char* address, int id) {
  return [=](LoTarget& target) { target.send_event(address, id); };
}

// The worked "/track" values: cx 320, left 300, right 340, cy 240, top 140,
// bottom 400, cz 2000, area 10000, floor position (200, 0, 2500).
void send_worked_track(LoTarget& target) {
  UserData user;
  user.present = true;
  user.cx = 320;
  user.cy = 240;
  user.cz = 2000;
  user.left = 300;
  user.right = 340;
  user.top = 140;
  user.bottom = 400;
  // The expected integers for this call agree with distances from the centre times cz: 320 - 300 =
  // 20, times 2000, is 40000; 240 - 140 = 100 gives 200000; 400 - 240 = 160 gives 320000. Of the
  // floor position, 200 and 2500 are on the wire and the middle 0 is not.
  target.send_track(make_track_arguments(3, user, XnVector3D{200, 0, 2500}, 10000));
}

// OSC ends each string with one to four zeros, up to a multiple of four bytes: "/birth" takes 6 +
// 2 and "/randinit" 9 + 3. Numbers are big-endian, so the id 3 ends in its 3.
INSTANTIATE_TEST_SUITE_P(
    Messages, LoTargetWire,
    ::testing::Values(
        WireCase{"Birth", event("/birth", 3),
                 {0x2F, 0x62, 0x69, 0x72, 0x74, 0x68, 0x00, 0x00,
                  0x2C, 0x69, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}},
        WireCase{"Randinit", event("/randinit", 3),
                 {'/', 'r', 'a', 'n', 'd', 'i', 'n', 'i', 't', 0, 0, 0,
                  ',', 'i', 0, 0, 0, 0, 0, 3}},
        WireCase{"Start", event("/start", 3),
                 {'/', 's', 't', 'a', 'r', 't', 0, 0, ',', 'i', 0, 0, 0, 0, 0, 3}},
        WireCase{"Death", event("/death", 16),
                 {'/', 'd', 'e', 'a', 't', 'h', 0, 0, ',', 'i', 0, 0, 0, 0, 0, 16}},
        WireCase{"Track", send_worked_track,
                 {'/', 't', 'r', 'a', 'c', 'k', 0, 0,
                  ',', 'i', 'f', 'f', 'i', 'i', 'i', 'i', 'i', 0, 0, 0,
                  0x00, 0x00, 0x00, 0x03,   // id
                  0x43, 0x48, 0x00, 0x00,   // 200.0f
                  0x45, 0x1C, 0x40, 0x00,   // 2500.0f
                  0x00, 0x00, 0x9C, 0x40,   // 40000
                  0x00, 0x00, 0x9C, 0x40,   // 40000
                  0x00, 0x03, 0x0D, 0x40,   // 200000
                  0x00, 0x04, 0xE2, 0x00,   // 320000
                  0x00, 0x03, 0x0D, 0x40}}),  // 200000
    [](const ::testing::TestParamInfo<WireCase>& testCase) { return testCase.param.name; });

TEST(LoTargetWire, NegativeFloorXGoesOutAsANegativeFloat) {
  UdpReceiver receiver;
  LoTarget target;
  target.open("127.0.0.1", receiver.portText().c_str());
  target.send_track(TrackArguments{1, -200.0f, 2500.0f, 0, 0, 0, 0, 0});
  const auto datagram = receiver.receive(std::chrono::milliseconds(5000));
  ASSERT_TRUE(datagram.has_value());
  // 8 bytes of address, 12 of type tags and eight arguments of 4 bytes make 52. The size must hold
  // before the bytes below are picked out.
  ASSERT_EQ(datagram->size(), 52u);
  // The first float starts at 8 + 12 + 4 = 24, after the id. 200.0f is 43 48 00 00, and the sign
  // bit turns 43 into C3.
  EXPECT_EQ(Datagram(datagram->begin() + 24, datagram->begin() + 28),
            (Datagram{0xC3, 0x48, 0x00, 0x00}));
}

TEST(LoTargetWire, ClosedOrNeverOpenedTargetSendsNothingAndDoesNotCrash) {
  UdpReceiver receiver;
  LoTarget never;
  never.send_event("/birth", 1);
  LoTarget closed;
  closed.open("127.0.0.1", receiver.portText().c_str());
  closed.close();
  // The receiver still listens on this port, so a datagram sent after close() would be seen below.
  closed.send_event("/birth", 1);
  closed.send_track(TrackArguments{1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(receiver.receive(std::chrono::milliseconds(100)).has_value());
}

}  // namespace
