// The window's OSC datagrams on a real UDP socket: every message alone in a
// bundle with the immediate time tag, in the order the tracking core sends them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "child_process.h"
#include "private_registry.h"
#include "reference_run.h"
#include "scenes.h"
#include "tracker_window.h"
#include "udp_receiver.h"

namespace {

using namespace crowdscope::testing;
using Bytes = std::vector<unsigned char>;

void append_int32(Bytes& bytes, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((bits >> shift) & 0xFF);
}

void append_float(Bytes& bytes, float value) {
  std::int32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  append_int32(bytes, bits);
}

// The text, a zero byte, then zeros up to a multiple of four.
void append_padded(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  do bytes.push_back(0);
  while (bytes.size() % 4 != 0);
}

// The datagram as OSC 1.0 frames the message in an immediate one-message bundle.
Bytes bundle_of(const SentMessage& sent) {
  Bytes message;
  append_padded(message, sent.address);
  if (sent.address == "/track") {
    append_padded(message, ",iffiiiii");
    const TrackArguments& t = sent.track;
    append_int32(message, t.id);
    append_float(message, t.floorX);
    append_float(message, t.floorZ);
    for (const int value : {t.leftReach, t.rightReach, t.upReach, t.downReach, t.size}) {
      append_int32(message, value);
    }
  } else {
    append_padded(message, ",i");
    append_int32(message, sent.id);
  }
  Bytes bundle;
  append_padded(bundle, "#bundle");
  append_int32(bundle, 0);
  append_int32(bundle, 1);  // the immediate time tag
  append_int32(bundle, static_cast<std::int32_t>(message.size()));
  bundle.insert(bundle.end(), message.begin(), message.end());
  return bundle;
}

TEST(OscWireTest, ArrivalTracksAndDepartureAsOneMessageBundles) {
  // 4 s of standing, then gone: 150 frames take in the departure.
  const ReferenceRun reference = run_reference(kVisitor, 150);
  ASSERT_GE(reference.messages.size(), 5u);
  ASSERT_EQ(reference.messages.back().address, "/death") << "the scene's person should have left";

  TrackerWindow tracker(kVisitor);
  for (size_t i = 0; i < reference.messages.size(); ++i) {
    const SentMessage& expected = reference.messages[i];
    const auto datagram = tracker.receiver().receive(kPatience);
    ASSERT_TRUE(datagram) << "message " << i << " (" << expected.address << ") never came";
    const size_t size = expected.address == "/track" ? 72 : expected.address == "/randinit" ? 40 : 36;
    EXPECT_EQ(datagram->size(), size) << expected.address;
    ASSERT_EQ(*datagram, bundle_of(expected)) << "message " << i << ", " << expected.address;
  }
  EXPECT_EQ(reference.messages[0].address, "/birth");
  EXPECT_EQ(reference.messages[1].address, "/randinit");
  EXPECT_EQ(reference.messages[2].address, "/start");
  EXPECT_EQ(reference.messages[3].address, "/track");
}

// Over the same scene the terminal tracker sends the same messages in the same
// order: the window only wraps each one in its bundle.
TEST(OscWireTest, SameMessagesInTheSameOrderAsTheTerminalTracker) {
  const size_t count = run_reference(kVisitor, 150).messages.size();
  ASSERT_GE(count, 5u);

  std::vector<Bytes> bare;
  {
    PrivateRegistry registry(Modules::CameraAndPeople, kVisitor);
    UdpReceiver receiver;
    ChildProcess terminal(CROWDSCOPE_TERM_PROGRAM, {"127.0.0.1", receiver.portText()},
                          {"OPEN_NI_INSTALL_PATH=" + registry.root()});
    for (size_t i = 0; i < count; ++i) {
      const auto datagram = receiver.receive(kPatience);
      ASSERT_TRUE(datagram) << "the terminal tracker's message " << i << " never came\n"
                            << terminal.output() << terminal.errors();
      bare.push_back(*datagram);
    }
  }

  TrackerWindow tracker(kVisitor);
  for (size_t i = 0; i < count; ++i) {
    const auto datagram = tracker.receiver().receive(kPatience);
    ASSERT_TRUE(datagram) << "the window's message " << i << " never came";
    ASSERT_GT(datagram->size(), 20u);
    EXPECT_EQ(Bytes(datagram->begin() + 20, datagram->end()), bare[i]) << "message " << i;
  }
}

}  // namespace
