// Which users have stood still since they appeared.
//
// A person comes into the view walking. What appears standing still and stays
// so is a thing: a box put down, a chair pushed to a new place, a stretch of
// wall that someone too close to the camera hid. Its pixels are left to join
// the background like any other foreground no user takes, so that its label
// lasts no longer than that takes. Users that appear in the frame that is
// searched for people standing there from the start are never counted still.
//
// A user moves by steps from frame to frame; a leap farther than anyone walks
// in a frame is not theirs (the tracker handing a still thing's pieces from one
// number to another) and does not count.
#pragma once

#include <array>

#include "user_tracker.h"
#include "vec3.h"

namespace crowdscope::people {

struct StillSettings {
  float movingReach = 300.0f;  // millimetres along the floor from where a user appeared
  float longestStep = 150.0f;  // millimetres in a frame: 4.5 m/s
};

class StillUsers {
 public:
  explicit StillUsers(StillSettings settings = {}) : settings_(settings) {}

  // After each frame's tracking; the users new in a frame that was searched
  // for people standing from the start count as moving.
  void update(const UserTracker& tracker, const Plane* floor, bool searchedForStandingPeople);

  // Users (bit k for number k + 1) that have not moved since they appeared.
  UserMask still() const { return still_; }

 private:
  StillSettings settings_;
  std::array<Vec3, kMaxUsers> origin_{};    // where they appeared, moved along with leaps
  std::array<Vec3, kMaxUsers> lastSeen_{};  // where they were last seen
  UserMask still_ = 0;
};

}  // namespace crowdscope::people
