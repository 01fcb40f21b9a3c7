// A UDP socket bound to 127.0.0.1 on a port the system picks, for tests that
// check the datagrams a sender puts on the wire.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

namespace crowdscope::testing {

class UdpReceiver {
 public:
  UdpReceiver();
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  int port() const { return port_; }

  // The next datagram, or nothing when none arrives within the time-out.
  std::optional<std::vector<unsigned char>> receive(std::chrono::milliseconds timeout);

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace crowdscope::testing
