#include "osc_bundle.h"

#include <osc/OscOutboundPacketStream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

Bytes written(const ofxOscMessage& message, std::size_t capacity = 1024) {
  Bytes buffer(capacity);
  buffer.resize(writeImmediateBundle(message, buffer.data(), buffer.size()));
  return buffer;
}

Bytes writtenByOscpack(const ofxOscMessage& message) {
  Bytes buffer(1024);
  osc::OutboundPacketStream packet(buffer.data(), buffer.size());
  packet << osc::BeginBundleImmediate << osc::BeginMessage(message.getAddress().c_str());
  for (const ofxOscMessage::Argument& argument : message.arguments()) {
    if (argument.tag == 'i') {
      packet << static_cast<osc::int32>(argument.intValue);
    } else {
      packet << argument.floatValue;
    }
  }
  packet << osc::EndMessage << osc::EndBundle;
  return Bytes(packet.Data(), packet.Data() + packet.Size());
}

// Addresses and type tags of every length modulo four, ints and floats at
// their extremes: the same bytes as oscpack's, where oscpack can write them.
TEST(OscBundle, TheSameBytesAsOscpack) {
  if (sizeof(osc::int32) != 4) GTEST_SKIP() << "oscpack writes no packet on this processor";
  const std::int32_t ints[] = {0, -1, 1, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), 0x01020304};
  const float floats[] = {0.0f, -0.0f, 1.5f, -2.25e-40f, std::numeric_limits<float>::infinity(),
                          std::nanf(""), 3.4e38f};
  for (const char* address : {"/", "/ab", "/abc", "/abcd", "/track", "/randinit", "/a/b/c/d/e"}) {
    for (std::size_t count = 0; count <= 9; ++count) {
      ofxOscMessage message;
      message.setAddress(address);
      for (std::size_t i = 0; i < count; ++i) {
        if (i % 3 == 2) {
          message.addFloatArg(floats[i % 7]);
        } else {
          message.addIntArg(ints[i % 6]);
        }
      }
      EXPECT_EQ(written(message), writtenByOscpack(message)) << address << " with " << count << " arguments";
    }
  }
}

TEST(OscBundle, ABundleThatDoesNotFitIsNotWritten) {
  ofxOscMessage message;
  message.setAddress("/birth");  // 8 bytes, then ",i" in 4 and the int in 4
  message.addIntArg(1);
  EXPECT_EQ(written(message, 36).size(), 36u);
  EXPECT_TRUE(written(message, 35).empty());
}

}  // namespace
