// A UDP socket bound to 127.0.0.1 on a port of the system's choosing, for
// receiving the tracker's datagrams in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crowdscope::testing {

using Datagram = std::vector<std::uint8_t>;

class UdpReceiver {
 public:
  UdpReceiver();
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  int port() const { return port_; }
  std::string portText() const { return std::to_string(port_); }

  // The next datagram, or nothing when none arrives within the time-out.
  std::optional<Datagram> receive(int timeoutMilliseconds);

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace crowdscope::testing
