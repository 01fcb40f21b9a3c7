// The window's message target: every message through the toolkit's OSC sender,
// which frames it alone in an immediate bundle.
#pragma once

#include "core/message_target.h"
#include "core/osc_target.h"
#include "ofxOscSender.h"

#include <memory>

class OscSenderTarget : public MessageTarget {
 public:
  explicit OscSenderTarget(ofxOscSender& sender) : sender_(sender) {}

  // Starts resolving the host off the frame loop. The sender is set up with the
  // address as digits once it is known, so that it never waits on a name server
  // and never sends anywhere else; until then nothing is sent.
  void open(const char* host, int port);

  void send_event(const char* address, int id) override;
  void send_track(const TrackArguments& track) override;

  // Whether the host resolves, and what to tell the user of it. Only after open.
  TargetResolver& resolver() { return *resolver_; }

 private:
  // Whether the sender has its target.
  bool ready();

  ofxOscSender& sender_;
  std::unique_ptr<TargetResolver> resolver_;
  int port_ = 0;
  bool senderSetUp_ = false;
};
