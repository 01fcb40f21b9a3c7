#include "ofxOscSender.h"

#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>

#include <cstdio>
#include <stdexcept>

#include "osc_bundle.h"

ofxOscSender::ofxOscSender() = default;
ofxOscSender::~ofxOscSender() = default;

void ofxOscSender::setup(const std::string& host, int port) {
  socket_.reset();
  // oscpack resolves the name to the resolver's first IPv4 address, or to 0
  // (0.0.0.0) when it does not resolve.
  const IpEndpointName target(host.c_str(), port);
  try {
    socket_ = std::make_unique<UdpTransmitSocket>(target);
  } catch (const std::runtime_error& error) {
    // oscpack's texts: "unable to create udp socket\n", "unable to connect udp socket\n".
    std::printf("%s", error.what());
  }
}

void ofxOscSender::sendMessage(const ofxOscMessage& message) {
  if (!socket_) return;
  char buffer[kPacketBufferSize];
  const std::size_t size = writeImmediateBundle(message, buffer, sizeof buffer);
  if (size == 0) {
    std::printf("ofxOscSender: message to %s not sent: out of buffer memory\n", message.getAddress().c_str());
    return;
  }
  socket_->Send(buffer, size);
}
