/*
 * Turns a datagram back into an address, type tags and typed arguments, or into nothing when it
 * does not fit that form. The string reads and the argument loop move one shared offset forward,
 * so they must run in wire order. Each argument takes four bytes, and the last one must end
 * exactly at the datagram's end.
 */
#include "osc_message.h"

#include <cstring>

namespace crowdscope::testing {

namespace {

// A zero-terminated string padded to a multiple of four bytes.
std::optional<std::string> read_padded(const Datagram& datagram, size_t& at) {
  size_t end = at;
  while (end < datagram.size() && datagram[end] != 0) ++end;
  if (end == datagram.size()) return std::nullopt;
  std::string text(datagram.begin() + static_cast<long>(at), datagram.begin() + static_cast<long>(end));
  // The terminator counts before rounding: a zero at 6 moves on to 8, and a zero at 8 moves on to
  // 12.
  at = (end + 4) & ~size_t{3};
  return text;
}

// The caller makes sure that four bytes are left.
std::uint32_t read_big_endian(const Datagram& datagram, size_t at) {
  return std::uint32_t{datagram[at]} << 24 | std::uint32_t{datagram[at + 1]} << 16 |
         std::uint32_t{datagram[at + 2]} << 8 | datagram[at + 3];
}

}  // namespace

std::optional<OscMessage> decode_osc(const Datagram& datagram) {
  size_t at = 0;
  const auto address = read_padded(datagram, at);
  const auto tags = read_padded(datagram, at);
  if (!address || !tags || tags->empty() || (*tags)[0] != ',') return std::nullopt;
  OscMessage message{*address, tags->substr(1), {}, {}};
  for (char tag : message.tags) {
    if (at + 4 > datagram.size()) return std::nullopt;
    const std::uint32_t bits = read_big_endian(datagram, at);
    at += 4;
    if (tag == 'i') {
      message.ints.push_back(static_cast<std::int32_t>(bits));
    } else if (tag == 'f') {
      float value;
      // Copies the bit pattern; a cast would convert the integer's value instead.
      std::memcpy(&value, &bits, sizeof value);
      message.floats.push_back(value);
    } else {
      return std::nullopt;
    }
  }
  if (at != datagram.size()) return std::nullopt;
  return message;
}

}  // namespace crowdscope::testing
