#include "name_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace crowdscope::testing {

namespace {

// The reply to a query of one question: the question, then one A record.
std::vector<std::uint8_t> answer(const std::uint8_t* query, std::size_t size) {
  std::vector<std::uint8_t> reply(query, query + size);
  if (size < 12) return {};
  reply[2] = 0x81;  // a response, recursion desired and available, no error
  reply[3] = 0x80;
  reply[6] = 0;  // one answer, no authority or additional records
  reply[7] = 1;
  reply[8] = reply[9] = reply[10] = reply[11] = 0;
  // The question ends after its name (labels up to a zero byte), type and class.
  std::size_t end = 12;
  while (end < size && query[end] != 0) end += query[end] + 1u;
  end += 5;
  if (end > size) return {};
  reply.resize(end);
  const std::uint8_t record[] = {0xC0, 0x0C,  // the name: the question's
                                 0, 1, 0, 1,  // type A, class IN
                                 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
  reply.insert(reply.end(), record, record + sizeof record);
  return reply;
}

}  // namespace

NameServer::NameServer() : socket_(socket(AF_INET, SOCK_DGRAM, 0)) {
  if (socket_ < 0) throw std::runtime_error("cannot create a UDP socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  bool bound = false;
  // Tests run in parallel: each takes an address of its own.
  for (unsigned host = static_cast<unsigned>(getpid()) % 60000 + 1; !bound && host < 65535; host += 997) {
    address.sin_addr.s_addr = htonl((127u << 24) | (77u << 16) | host);
    bound = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  if (!bound) {
    close(socket_);
    throw std::runtime_error("cannot bind a name server on a loopback address, port 53");
  }
  configuration_ = folder_.path() + "/resolv.conf";
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  std::ofstream(configuration_) << "nameserver " << text << "\n";

  thread_ = std::thread([this] {
    std::uint8_t query[512];
    while (!stopping_) {
      pollfd ready{socket_, POLLIN, 0};
      if (poll(&ready, 1, 50) != 1) continue;
      sockaddr_in from{};
      socklen_t fromSize = sizeof from;
      const ssize_t size = recvfrom(socket_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
      if (size <= 0) continue;
      ++queries_;
      if (!answering_) continue;
      const std::vector<std::uint8_t> reply = answer(query, static_cast<std::size_t>(size));
      sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    }
  });
}

NameServer::~NameServer() {
  stopping_ = true;
  thread_.join();
  close(socket_);
}

}  // namespace crowdscope::testing
