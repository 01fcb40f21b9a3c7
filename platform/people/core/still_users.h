// Which users are things, not people.
//
// A person comes into the view walking. What appears standing still and stays
// so is a thing: a box put down, a chair pushed to a new place, a stretch of
// wall that someone too close to the camera hid. So is what moved, stopped, and
// never showed itself a person: a chair pushed across the room, a curtain
// drawn, a prop moved aside. A person shows it by being there in the frame
// searched for people standing from the start, by coming in over an edge of
// the picture and walking on, clear of its edges or a metre along the floor (a
// door leaf or a curtain reaching the edge stays there), or by a person's head
// (the top of a box or a curtain's fold may pass for a head; not for a
// person's, see StillUsers::update); a user found again after a break shows it
// anew. Their pixels are left to join the background like any other
// foreground no user takes, so that their label lasts no longer than that
// takes. While there is no floor, no user is judged to have stopped.
//
// A user moves by steps from frame to frame; a leap farther than anyone walks
// in a frame is not theirs (the tracker handing a still thing's pieces from one
// number to another) and does not count.
#pragma once

#include <array>
#include <vector>

#include "head_finder.h"
#include "user_tracker.h"
#include "vec3.h"

namespace crowdscope::people {

struct StillSettings {
  float movingReach = 300.0f;  // millimetres along the floor from where a user appeared
  float longestStep = 150.0f;  // millimetres in a frame: 4.5 m/s
  float walkInReach = 1000.0f;  // millimetres from where they appeared: farther than a door leaf or a curtain sways
  // A user that stays this close to one place for framesToStop frames has
  // stopped (walking at 0.6 m/s, a person leaves it within that time; one
  // slower is judged a moment longer, and moving on starts afresh).
  float stopReach = 100.0f;
  int framesToStop = 5;
  // Unseen this many frames in a row (a tenth of a second), someone walking
  // is farther than stopReach from where they were lost: what is found
  // there may be what they left. A shorter break is the body flickering.
  int framesToLeave = 3;
  float minShoulderRatio = 1.3f;  // of a person's shoulders to their head's crown
  // A person shows at most this many square metres per square metre of
  // their height (with the arms held out, about a third).
  double mostAreaPerSquareHeight = 0.5;
};

class StillUsers {
 public:
  explicit StillUsers(StillSettings settings = {}) : settings_(settings) {}

  // After each frame's tracking, with the heads it was given (null without a
  // floor); the users new in a frame that was searched for people standing
  // from the start count as people.
  void update(const UserTracker& tracker, const std::vector<Component>& components,
              const HeadFinder* heads, const Plane* floor, bool searchedForStandingPeople);

  // Users (bit k for number k + 1) that have not moved since they appeared,
  // or that stand still and never showed themselves people.
  UserMask still() const { return still_ | (stopped_ & ~person_); }

 private:
  StillSettings settings_;
  std::array<Vec3, kMaxUsers> origin_{};    // where they appeared, moved along with leaps
  std::array<Vec3, kMaxUsers> lastSeen_{};  // where they were last seen
  std::array<Vec3, kMaxUsers> cameIn_{};    // where they appeared
  std::array<Vec3, kMaxUsers> resting_{};   // where they have stayed since restingFrames_ ago
  std::array<int, kMaxUsers> restingFrames_{};
  std::array<int, kMaxUsers> framesUnseen_{};  // in a row, up to the last frame
  UserMask still_ = 0;     // not moved since they appeared
  UserMask stopped_ = 0;   // staying in one place now
  UserMask person_ = 0;    // standing there from the start, came in over an edge and left it, or showed a person's head
  UserMask comingIn_ = 0;  // appeared at an edge of the picture, not yet clear of its edges
};

}  // namespace crowdscope::people
