#include "osc_sender_target.h"

void OscSenderTarget::send_event(const char* address, int id) {
  ofxOscMessage message;
  message.setAddress(address);
  message.addIntArg(id);
  sender_.sendMessage(message);
}

void OscSenderTarget::send_track(const TrackArguments& track) {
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
