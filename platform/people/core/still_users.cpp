#include "still_users.h"

namespace crowdscope::people {

void StillUsers::update(const UserTracker& tracker, const Plane* floor, bool searchedForStandingPeople) {
  const UserIdList& newUsers = tracker.newUsers();
  for (int i = 0; i < newUsers.count; ++i) {
    const int slot = newUsers.ids[i] - 1;
    const UserMask bit = static_cast<UserMask>(1u << slot);
    origin_[slot] = lastSeen_[slot] = tracker.users()[slot].position;
    still_ = searchedForStandingPeople ? still_ & ~bit : still_ | bit;
  }
  const float longestStep = settings_.longestStep * settings_.longestStep;
  const float movingReach = settings_.movingReach * settings_.movingReach;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    const UserMask bit = static_cast<UserMask>(1u << slot);
    if ((still_ & bit) == 0) continue;
    const TrackedUser& user = tracker.users()[slot];
    if (!user.active) {
      still_ &= ~bit;
      continue;
    }
    if (!user.visible) continue;
    if (UserTracker::groundDistanceSquared(user.position, lastSeen_[slot], floor) > longestStep) {
      origin_[slot] = origin_[slot] + (user.position - lastSeen_[slot]);
    }
    lastSeen_[slot] = user.position;
    if (UserTracker::groundDistanceSquared(user.position, origin_[slot], floor) > movingReach) {
      still_ &= ~bit;
    }
  }
}

}  // namespace crowdscope::people
