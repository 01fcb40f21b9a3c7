#include "ofxOscSender.h"

#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>
#include <osc/OscOutboundPacketStream.h>

#include <cstdio>
#include <stdexcept>

#include "osc_bundle.h"

namespace {

// Debian's oscpack writes packets where its osc::int32 has 32 bits, as on
// x86-64; on arm64 it is a long (see osc_bundle.h).
constexpr bool kOscpackWritesPackets = sizeof(osc::int32) == 4;

// The bundle of the message in buffer, as oscpack writes it; its size, or 0
// after a line that says why it was not written.
std::size_t oscpackBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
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
  } catch (const osc::Exception& error) {
    std::printf("ofxOscSender: message to %s not sent: %s\n", message.getAddress().c_str(), error.what());
    return 0;
  }
  return packet.Size();
}

}  // namespace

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
  std::size_t size = 0;
  if (kOscpackWritesPackets) {
    size = oscpackBundle(message, buffer, sizeof buffer);
  } else {
    size = writeImmediateBundle(message, buffer, sizeof buffer);
    if (size == 0) {
      std::printf("ofxOscSender: message to %s not sent: out of buffer memory\n", message.getAddress().c_str());
    }
  }
  if (size > 0) socket_->Send(buffer, size);
}
