/*
 * Receives datagrams on a loopback socket, either one at a time with a time-out or continuously on
 * a background thread. The collector's thread polls in short turns and appends to a list under a
 * mutex, which count() also takes. Stopping sets an atomic flag and joins the thread; the caller's
 * thread then drains what the socket still holds.
 */
#include "udp_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "emulation.h"

namespace crowdscope::testing {

UdpReceiver::UdpReceiver() : socket_(socket(AF_INET, SOCK_DGRAM, 0)) {
  if (socket_ < 0) throw std::runtime_error("cannot create a UDP socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Port 0 lets the system choose, so getsockname must follow bind to learn the port.
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(socket_);
    throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
  }
  // Room for the bursts of a whole scene while a test reads them afterwards.
  const int bufferBytes = 8 << 20;
  setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  port_ = ntohs(address.sin_port);
}

UdpReceiver::~UdpReceiver() { close(socket_); }

std::optional<Datagram> UdpReceiver::receive(std::chrono::milliseconds timeout) {
  pollfd ready{socket_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(patience(timeout).count())) != 1) return std::nullopt;
  // Larger than any UDP payload, so recv cuts nothing off; the buffer then shrinks to the size
  // received.
  Datagram datagram(65536);
  const ssize_t size = recv(socket_, datagram.data(), datagram.size(), 0);
  if (size < 0) return std::nullopt;
  datagram.resize(static_cast<size_t>(size));
  return datagram;
}

// The thread uses the other members at once, so thread_ must stay the last one declared.
DatagramCollector::DatagramCollector()
    : thread_([this] {
        while (!stopping_) {
          // The short time-out bounds how long a stop request goes unnoticed.
          auto datagram = receiver_.receive(std::chrono::milliseconds(20));
          if (!datagram) continue;
          const std::lock_guard<std::mutex> lock(mutex_);
          received_.push_back(std::move(*datagram));
        }
      }) {}

DatagramCollector::~DatagramCollector() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

std::size_t DatagramCollector::count() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

std::vector<Datagram> DatagramCollector::stop() {
  stopping_ = true;
  // Once joined, the thread no longer touches received_, so the drain below needs no lock. A
  // second call skips the join.
  if (thread_.joinable()) thread_.join();
  while (auto datagram = receiver_.receive(std::chrono::milliseconds(200))) received_.push_back(std::move(*datagram));
  return received_;
}

}  // namespace crowdscope::testing
