#include "still_users.h"

#include <algorithm>

namespace crowdscope::people {
namespace {

// A person's head rounds off toward its top, or has shoulders below it
// clearly wider than itself.
bool isPersonsHead(const Head& head, const HeadFinder& heads, float minShoulderRatio) {
  if (heads.isRound(head)) return true;
  const BodyBelow body = heads.measureBody(head);
  return body.shoulders >= minShoulderRatio * std::max(head.crown, body.crown);
}

}  // namespace

void StillUsers::update(const UserTracker& tracker, const HeadFinder* heads, const Plane* floor,
                        bool searchedForStandingPeople) {
  const UserIdList& newUsers = tracker.newUsers();
  for (int i = 0; i < newUsers.count; ++i) {
    const int slot = newUsers.ids[i] - 1;
    const UserMask bit = static_cast<UserMask>(1u << slot);
    origin_[slot] = lastSeen_[slot] = resting_[slot] = tracker.users()[slot].position;
    restingFrames_[slot] = 0;
    still_ = searchedForStandingPeople ? still_ & ~bit : still_ | bit;
    standing_ = searchedForStandingPeople ? standing_ | bit : standing_ & ~bit;
    stopped_ &= ~bit;
    headed_ &= ~bit;
  }
  const float longestStep = settings_.longestStep * settings_.longestStep;
  const float movingReach = settings_.movingReach * settings_.movingReach;
  const float stopReach = settings_.stopReach * settings_.stopReach;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    const UserMask bit = static_cast<UserMask>(1u << slot);
    const TrackedUser& user = tracker.users()[slot];
    if (!user.active) {
      still_ &= ~bit;
      stopped_ &= ~bit;
      continue;
    }
    if (!user.visible) continue;
    if (heads != nullptr && (headed_ & bit) == 0 && tracker.headOf(slot) >= 0 &&
        isPersonsHead(heads->heads()[tracker.headOf(slot)], *heads, settings_.minShoulderRatio)) {
      headed_ |= bit;
    }
    if (UserTracker::groundDistanceSquared(user.position, resting_[slot], floor) > stopReach) {
      resting_[slot] = user.position;
      restingFrames_[slot] = 0;
      stopped_ &= ~bit;
    } else if (++restingFrames_[slot] >= settings_.framesToStop) {
      stopped_ |= bit;
    }
    if ((still_ & bit) == 0) continue;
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
