// The event messages of the protocol, and the target each program sends them
// through (liblo in the terminal tracker, the toolkit's OSC sender in the window).
#pragma once

#include "core/user_data.h"

#include <XnTypes.h>

// The arguments of one "/track" message, in wire order after the address.
struct TrackArguments {
  int id;
  float floorX;
  float floorZ;
  int leftReach;
  int rightReach;
  int upReach;
  int downReach;
  int size;
};

// The reaches are the record's extents from the centroid scaled by the centroid
// depth d (float arithmetic, truncated toward zero); the size is d times the
// square root of the area (double arithmetic, truncated toward zero). The floor
// position's Y is not part of the message.
TrackArguments make_track_arguments(int id, const UserData& user, const XnVector3D& floorPosition,
                                    int area);

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // One message with the address ("/birth", "/randinit", "/start" or "/death")
  // and the id as its single int32 argument.
  virtual void send_event(const char* address, int id) = 0;
  // One "/track" message: int32 id, float X, float Z, then five int32 values.
  virtual void send_track(const TrackArguments& track) = 0;
};
