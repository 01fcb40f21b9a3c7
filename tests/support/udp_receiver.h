// A UDP socket bound to 127.0.0.1 on a port of the system's choosing, for
// receiving the tracker's datagrams in tests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

  // The next datagram, or nothing when none arrives within the time-out (the
  // longer under emulation, see emulation.h).
  std::optional<Datagram> receive(std::chrono::milliseconds timeout);

 private:
  int socket_ = -1;
  int port_ = 0;
};

// Receives on its own thread from construction on, so that no datagram of a
// long run is dropped while the test reads the program's output.
class DatagramCollector {
 public:
  DatagramCollector();
  ~DatagramCollector();
  DatagramCollector(const DatagramCollector&) = delete;
  DatagramCollector& operator=(const DatagramCollector&) = delete;

  std::string portText() const { return receiver_.portText(); }

  // How many datagrams have come so far.
  std::size_t count();

  // Stops receiving once nothing more has come for a moment; every datagram
  // received, in arrival order.
  std::vector<Datagram> stop();

 private:
  UdpReceiver receiver_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<Datagram> received_;
  std::thread thread_;
};

}  // namespace crowdscope::testing
