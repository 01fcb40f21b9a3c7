// The terminal tracker's OSC target: bare OSC messages over UDP through liblo.
#pragma once

#include "core/message_target.h"
#include "core/osc_target.h"

#include <lo/lo.h>

#include <memory>
#include <string>

class LoTarget : public MessageTarget {
 public:
  LoTarget() = default;
  ~LoTarget() override;
  LoTarget(const LoTarget&) = delete;
  LoTarget& operator=(const LoTarget&) = delete;

  // Starts resolving the host off the frame loop; nothing is sent yet. liblo
  // gets the address as digits once it is known, so that it never looks the
  // name up itself (it would, at every message).
  void open(const char* host, const char* port);
  // Frees the address; sends before open, before the host resolves and after
  // close do nothing.
  void close();

  // Each message is built, sent as one datagram and freed; a message that cannot
  // be delivered is lost without a report.
  void send_event(const char* address, int id) override;
  void send_track(const TrackArguments& track) override;

  // Whether the host resolves, and what to tell the user of it. Only after open.
  TargetResolver& resolver() { return *resolver_; }

 private:
  // The liblo address once the host has resolved, else null.
  lo_address target();
  void send_and_free(lo_address target, const char* address, lo_message message);

  std::unique_ptr<TargetResolver> resolver_;
  std::string port_;
  lo_address address_ = nullptr;
};
