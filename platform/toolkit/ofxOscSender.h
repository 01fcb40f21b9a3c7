// Sends OSC messages over one connected IPv4 UDP socket, each message alone in
// a bundle with the immediate time tag.
#pragma once

#include <memory>
#include <string>

#include "ofxOscMessage.h"

class UdpTransmitSocket;

class ofxOscSender {
 public:
  ofxOscSender();
  ~ofxOscSender();
  ofxOscSender(const ofxOscSender&) = delete;
  ofxOscSender& operator=(const ofxOscSender&) = delete;

  // Drops any earlier socket, resolves the host once (0.0.0.0 when it does not
  // resolve) and connects a new socket to it. A socket that cannot be created
  // or connected is reported on stdout; the sender then sends nothing.
  void setup(const std::string& host, int port);

  // Sends the message as one datagram; the outcome is not examined.
  void sendMessage(const ofxOscMessage& message);

  // Packets are assembled in a buffer of this size.
  static constexpr int kPacketBufferSize = 16384;

 private:
  std::unique_ptr<UdpTransmitSocket> socket_;
};
