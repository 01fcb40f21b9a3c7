// Decoding of the bare OSC 1.0 messages the terminal tracker sends, for tests.
#pragma once

#include "udp_receiver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crowdscope::testing {

struct OscMessage {
  std::string address;
  std::string tags;  // without the leading comma
  std::vector<std::int32_t> ints;
  std::vector<float> floats;
};

// Nothing when the datagram is not one well-formed message of i and f arguments.
std::optional<OscMessage> decode_osc(const Datagram& datagram);

}  // namespace crowdscope::testing
