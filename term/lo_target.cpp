#include "term/lo_target.h"

LoTarget::~LoTarget() { close(); }

void LoTarget::open(const char* host, const char* port) {
  close();
  address_ = lo_address_new(host, port);
}

void LoTarget::close() {
  if (address_ != nullptr) lo_address_free(address_);
  address_ = nullptr;
}

void LoTarget::send_event(const char* address, int id) {
  if (address_ == nullptr) return;
  lo_message message = lo_message_new();
  if (message == nullptr) return;
  lo_message_add_int32(message, id);
  send_and_free(address, message);
}

void LoTarget::send_track(const TrackArguments& track) {
  if (address_ == nullptr) return;
  lo_message message = lo_message_new();
  if (message == nullptr) return;
  lo_message_add_int32(message, track.id);
  lo_message_add_float(message, track.floorX);
  lo_message_add_float(message, track.floorZ);
  lo_message_add_int32(message, track.leftReach);
  lo_message_add_int32(message, track.rightReach);
  lo_message_add_int32(message, track.upReach);
  lo_message_add_int32(message, track.downReach);
  lo_message_add_int32(message, track.size);
  send_and_free("/track", message);
}

void LoTarget::send_and_free(const char* address, lo_message message) {
  lo_send_message(address_, address, message);
  lo_message_free(message);
}
