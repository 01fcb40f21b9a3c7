/*
 * Holds two writers of OSC bundles, the toolkit's own and the one using oscpack, to the same bytes
 * and the same rule for buffers that are too small. Both have one signature, so written() can run
 * either and return what it wrote as a vector. oscpack takes part only where
 * oscpackWritesBundles() says it can.
 */
#include "osc_bundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

using Writer = std::size_t (*)(const ofxOscMessage&, char*, std::size_t);

Bytes written(const ofxOscMessage& message, Writer writer = writeImmediateBundleOurselves, std::size_t capacity = 1024) {
  Bytes buffer(capacity);
  // Cuts the buffer to the byte count the writer returns; a count of 0, for a bundle that does not
  // fit, gives an empty vector.
  buffer.resize(writer(message, buffer.data(), buffer.size()));
  return buffer;
}

// Addresses and type tags of every length modulo four, ints and floats at
// their extremes: the same bytes as oscpack's, where oscpack can write them.
TEST(OscBundle, TheSameBytesAsOscpack) {
  if (!oscpackWritesBundles()) GTEST_SKIP() << "oscpack writes no packet on this processor";
  // 0x01020304 has four different bytes, so a wrong byte order shows.
  const std::int32_t ints[] = {0, -1, 1, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), 0x01020304};
  const float floats[] = {0.0f, -0.0f, 1.5f, -2.25e-40f, std::numeric_limits<float>::infinity(),
                          std::nanf(""), 3.4e38f};
  for (const char* address : {"/", "/ab", "/abc", "/abcd", "/track", "/randinit", "/a/b/c/d/e"}) {
    // The type tags are a comma and one letter per argument, so 0 to 9 arguments give lengths 1 to
    // 10 and need every amount of padding.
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
      EXPECT_EQ(written(message), written(message, writeImmediateBundleWithOscpack)) << address << " with " << count << " arguments";
    }
  }
}

TEST(OscBundle, ABundleThatDoesNotFitIsNotWritten) {
  ofxOscMessage message;
  message.setAddress("/birth");  // 8 bytes, then ",i" in 4 and the int in 4
  message.addIntArg(1);
  std::vector<Writer> writers = {writeImmediateBundleOurselves};
  if (oscpackWritesBundles()) writers.push_back(writeImmediateBundleWithOscpack);
  for (Writer writer : writers) {
    // 16 bytes of bundle header, 4 of message length and 16 of message make 36; with 35 nothing
    // may be written.
    EXPECT_EQ(written(message, writer, 36).size(), 36u);
    EXPECT_TRUE(written(message, writer, 35).empty());
  }
}

}  // namespace
