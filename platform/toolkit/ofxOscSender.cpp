#include "ofxOscSender.h"

#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>
#include <osc/OscOutboundPacketStream.h>

#include <cstdio>
#include <stdexcept>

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
  osc::OutboundPacketStream packet(buffer, sizeof buffer);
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
    std::printf("ofxOscSender: message to %s not sent: %s\n", message.getAddress().c_str(),
                error.what());
    return;
  }
  socket_->Send(packet.Data(), packet.Size());
}
