/*
 * Builds liblo messages and sends them to a host that is resolved in the background. open starts a
 * resolver, and each send goes through target(), which creates the liblo address when the resolver
 * first has an answer and keeps it until close.
 */
#include "term/lo_target.h"

LoTarget::~LoTarget() { close(); }

void LoTarget::open(const char* host, const char* port) {
  // Frees the address of an earlier open; otherwise target() would go on returning the old host.
  close();
  resolver_ = std::make_unique<TargetResolver>(host);
  port_ = port;
}

void LoTarget::close() {
  if (address_ != nullptr) lo_address_free(address_);
  address_ = nullptr;
  resolver_.reset();
}

lo_address LoTarget::target() {
  if (address_ == nullptr && resolver_ != nullptr) {
    if (const std::optional<std::string> resolved = resolver_->address()) {
      address_ = lo_address_new(resolved->c_str(), port_.c_str());
    }
  }
  return address_;
}

void LoTarget::send_event(const char* address, int id) {
  lo_address to = target();
  if (to == nullptr) return;
  lo_message message = lo_message_new();
  if (message == nullptr) return;
  // The order of the added arguments is the message's layout on the wire, so receivers depend on
  // it.
  lo_message_add_int32(message, id);
  send_and_free(to, address, message);
}

void LoTarget::send_track(const TrackArguments& track) {
  lo_address to = target();
  if (to == nullptr) return;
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
  send_and_free(to, "/track", message);
}

void LoTarget::send_and_free(lo_address target, const char* address, lo_message message) {
  // Sending leaves the message owned by the caller, so it is freed here whatever the outcome.
  lo_send_message(target, address, message);
  lo_message_free(message);
}
