/*
 * Serialises one message into a caller's buffer as an OSC bundle. writeImmediateBundle picks one
 * of two writers by the size of oscpack's integer type; both return the number of bytes written,
 * or 0 when the bundle does not fit. The second writer computes the full size first and then
 * writes front to back.
 */
#include "osc_bundle.h"

#include <osc/OscOutboundPacketStream.h>

#include <cstdint>
#include <cstring>

namespace {

// OSC strings end in at least one zero byte and are padded with zeros to a
// multiple of four bytes.
std::size_t paddedLength(std::size_t length) { return (length / 4 + 1) * 4; }

// Writes at a moving pointer and checks no bounds; the caller must have made sure that everything
// fits.
class BigEndianWriter {
 public:
  explicit BigEndianWriter(char* at) : at_(at) {}
  void word(std::uint32_t value) {
    // Highest byte first on any processor: 0x01020304 is written as 1, 2, 3, 4.
    for (int shift = 24; shift >= 0; shift -= 8) *at_++ = static_cast<char>(value >> shift);
  }
  void string(const char* text, std::size_t length) {
    // Zeroing the padded length first supplies both the terminator and the padding: 7 characters
    // take 8 bytes, and 8 characters take 12.
    std::memset(at_, 0, paddedLength(length));
    std::memcpy(at_, text, length);
    at_ += paddedLength(length);
  }

 private:
  char* at_;
};

}  // namespace

bool oscpackWritesBundles() { return sizeof(osc::int32) == 4; }

std::size_t writeImmediateBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
  return oscpackWritesBundles() ? writeImmediateBundleWithOscpack(message, buffer, capacity)
                                : writeImmediateBundleOurselves(message, buffer, capacity);
}

std::size_t writeImmediateBundleWithOscpack(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
  osc::OutboundPacketStream packet(buffer, capacity);
  try {
    packet << osc::BeginBundleImmediate << osc::BeginMessage(message.getAddress().c_str());
    for (const ofxOscMessage::Argument& argument : message.arguments()) {
      if (argument.tag == 'i') {
        packet << static_cast<osc::int32>(argument.intValue);
      } else {
        packet << argument.floatValue;
      }
    }
    packet << osc::EndMessage << osc::EndBundle;
  } catch (const osc::OutOfBufferMemoryException&) {
    // The buffer may hold the beginning of a packet here, so a result of 0 means its content must
    // not be sent.
    return 0;
  }
  return packet.Size();
}

std::size_t writeImmediateBundleOurselves(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
  // As oscpack, the address up to its first zero byte.
  const char* address = message.getAddress().c_str();
  const std::size_t addressLength = std::strlen(address);
  const auto& arguments = message.arguments();
  std::string tags = ",";
  for (const ofxOscMessage::Argument& argument : arguments) tags += argument.tag;
  // For "/track" with two integers: the address takes 8 bytes, the tags ",ii" take 4 and the
  // values 8, so the message is 20 bytes and the bundle 40.
  const std::size_t messageSize = paddedLength(addressLength) + paddedLength(tags.size()) + 4 * arguments.size();
  // "#bundle", the time tag and the message's size come first.
  const std::size_t bundleSize = 8 + 8 + 4 + messageSize;
  // Checked before the first write, so a refused message leaves the buffer untouched. The second
  // limit is there because OSC stores the size as a signed 32-bit integer.
  if (bundleSize > capacity || messageSize > INT32_MAX) return 0;

  BigEndianWriter out(buffer);
  out.string("#bundle", 7);
  out.word(0);
  out.word(1);  // the immediate time tag
  out.word(static_cast<std::uint32_t>(messageSize));
  out.string(address, addressLength);
  out.string(tags.c_str(), tags.size());
  for (const ofxOscMessage::Argument& argument : arguments) {
    std::uint32_t bits;
    if (argument.tag == 'i') {
      bits = static_cast<std::uint32_t>(argument.intValue);
    } else {
      // Copies the float's bit pattern without converting the value: 1.0f becomes 0x3F800000.
      std::memcpy(&bits, &argument.floatValue, sizeof bits);
    }
    out.word(bits);
  }
  return bundleSize;
}
