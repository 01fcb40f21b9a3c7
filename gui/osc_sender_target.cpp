/*
 * Passes events and tracks to the OSC sender once the host has an address. Both send methods begin
 * with ready(), which polls the resolver and sets the sender up at the first address it gets;
 * messages before that are dropped, not queued.
 */
#include "osc_sender_target.h"

void OscSenderTarget::open(const char* host, int port) {
  resolver_ = std::make_unique<TargetResolver>(host);
  port_ = port;
  // Cleared so that opening again sets the sender up for the new host and port.
  senderSetUp_ = false;
  // A host given as digits already has its address, so the sender is set up here, before the first
  // message.
  ready();
}

bool OscSenderTarget::ready() {
  if (!senderSetUp_ && resolver_ != nullptr) {
    if (const std::optional<std::string> address = resolver_->address()) {
      sender_.setup(*address, port_);
      senderSetUp_ = true;
    }
  }
  return senderSetUp_;
}

void OscSenderTarget::send_event(const char* address, int id) {
  if (!ready()) return;
  ofxOscMessage message;
  message.setAddress(address);
  message.addIntArg(id);
  sender_.sendMessage(message);
}

void OscSenderTarget::send_track(const TrackArguments& track) {
  if (!ready()) return;
  ofxOscMessage message;
  message.setAddress("/track");
  message.addIntArg(track.id);
  message.addFloatArg(track.floorX);
  message.addFloatArg(track.floorZ);
  message.addIntArg(track.leftReach);
  message.addIntArg(track.rightReach);
  message.addIntArg(track.upReach);
  message.addIntArg(track.downReach);
  message.addIntArg(track.size);
  sender_.sendMessage(message);
}
