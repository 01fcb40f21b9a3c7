/*
 * Turns a user's pixel measurements into the integers of a track message, multiplying by depth so
 * that they depend less on the distance from the sensor.
 */
#include "core/message_target.h"

#include <cmath>

namespace {

int scaled_reach(int extent, float depth) { return static_cast<int>(static_cast<float>(extent) * depth); }

}  // namespace

TrackArguments make_track_arguments(int id, const UserData& user, const XnVector3D& floorPosition,
                                    int area) {
  const float d = static_cast<float>(user.cz);
  TrackArguments track;
  track.id = id;
  track.floorX = floorPosition.X;
  track.floorZ = floorPosition.Z;
  track.leftReach = scaled_reach(user.cx - user.left, d);
  track.rightReach = scaled_reach(user.right - user.cx, d);
  track.upReach = scaled_reach(user.cy - user.top, d);
  track.downReach = scaled_reach(user.bottom - user.cy, d);
  // An area of 10000 pixels at depth 2000 gives 2000 x 100 = 200000.
  track.size = static_cast<int>(static_cast<double>(d) * std::sqrt(static_cast<double>(area)));
  return track;
}
