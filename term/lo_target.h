// The terminal tracker's OSC target: bare OSC messages over UDP through liblo.
#pragma once

#include "core/message_target.h"

#include <lo/lo.h>

class LoTarget : public MessageTarget {
 public:
  LoTarget() = default;
  ~LoTarget() override;
  LoTarget(const LoTarget&) = delete;
  LoTarget& operator=(const LoTarget&) = delete;

  // Both texts are handed to liblo unchanged; nothing is resolved or sent yet.
  void open(const char* host, const char* port);
  // Frees the address; sends before open and after close do nothing.
  void close();

  // Each message is built, sent as one datagram and freed; a message that cannot
  // be delivered is lost without a report.
  void send_event(const char* address, int id) override;
  void send_track(const TrackArguments& track) override;

 private:
  void send_and_free(const char* address, lo_message message);

  lo_address address_ = nullptr;
};
