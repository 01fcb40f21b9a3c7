// The window's message target: every message through the toolkit's OSC sender,
// which frames it alone in an immediate bundle.
#pragma once

#include "core/message_target.h"
#include "ofxOscSender.h"

class OscSenderTarget : public MessageTarget {
 public:
  explicit OscSenderTarget(ofxOscSender& sender) : sender_(sender) {}

  void send_event(const char* address, int id) override;
  void send_track(const TrackArguments& track) override;

 private:
  ofxOscSender& sender_;
};
