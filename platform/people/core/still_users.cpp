#include "still_users.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::people {
namespace {

// A person's head shows whole: the top of a body cut by the picture's top
// edge (a curtain, a door leaf) is that edge, not a crown. It has a body below
// it at least as wide as itself (seen from any side), and rounds off toward
// its top or has shoulders clearly wider than itself; and the person shows no
// more than a person of that height can (a curtain's fold may pass for a head,
// not the curtain for a body).
bool showsAPersonsHead(const TrackedUser& user, const Head& head, const std::vector<Component>& components,
                       const HeadFinder& heads, const StillSettings& settings) {
  if (components[head.component].atTop && std::isinf(head.rise)) return false;
  const double mostArea = settings.mostAreaPerSquareHeight * 1e-6 * head.height * head.height;
  if (user.area > mostArea) return false;
  const BodyBelow body = heads.measureBody(head);
  if (body.shoulders < head.crown) return false;
  return heads.isRound(head) || body.shoulders >= settings.minShoulderRatio * std::max(head.crown, body.crown);
}

// Someone comes into the view over one of its edges (from the side, from
// behind the camera, from the far side of a camera looking down); a thing
// moved in the room shows first where it stood.
bool touchesAnEdge(const std::vector<UserMask>& owners, const std::vector<Component>& components, UserMask bit) {
  for (size_t c = 0; c < components.size(); ++c) {
    const Component& component = components[c];
    if ((owners[c] & bit) != 0 && (component.atSide || component.atBottom || component.atTop)) return true;
  }
  return false;
}

}  // namespace

void StillUsers::update(const UserTracker& tracker, const std::vector<Component>& components,
                        const HeadFinder* heads, const Plane* floor, bool searchedForStandingPeople) {
  const UserIdList& newUsers = tracker.newUsers();
  for (int i = 0; i < newUsers.count; ++i) {
    const int slot = newUsers.ids[i] - 1;
    const UserMask bit = static_cast<UserMask>(1u << slot);
    origin_[slot] = lastSeen_[slot] = resting_[slot] = cameIn_[slot] = tracker.users()[slot].position;
    restingFrames_[slot] = 0;
    still_ = searchedForStandingPeople ? still_ & ~bit : still_ | bit;
    person_ = searchedForStandingPeople ? person_ | bit : person_ & ~bit;
    const bool overAnEdge = !searchedForStandingPeople && touchesAnEdge(tracker.owners(), components, bit);
    comingIn_ = overAnEdge ? comingIn_ | bit : comingIn_ & ~bit;
    stopped_ &= ~bit;
  }
  const float longestStep = settings_.longestStep * settings_.longestStep;
  const float movingReach = settings_.movingReach * settings_.movingReach;
  const float stopReach = settings_.stopReach * settings_.stopReach;
  const float walkInReach = settings_.walkInReach * settings_.walkInReach;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    const UserMask bit = static_cast<UserMask>(1u << slot);
    const TrackedUser& user = tracker.users()[slot];
    if (!user.active) {
      still_ &= ~bit;
      stopped_ &= ~bit;
      framesUnseen_[slot] = 0;
      continue;
    }
    if (!user.visible) {
      ++framesUnseen_[slot];
      continue;
    }
    // A user seen again after a break in which the person could have walked
    // away may be what lay near where they were lost (a counter they stood
    // at, a chair they left): the person has to show themselves again, by a
    // head, unless they are back at an edge of the picture, where someone
    // stands cut off by it or steps back in.
    if (framesUnseen_[slot] >= settings_.framesToLeave && !touchesAnEdge(tracker.owners(), components, bit)) {
      person_ &= ~bit;
    }
    framesUnseen_[slot] = 0;
    // Someone who came in over an edge walks on into the picture, clear of
    // its edges or a metre along the floor; a door leaf stays on its hinge at
    // the edge, a curtain hangs from above the view and sways in place.
    if ((comingIn_ & bit) != 0 &&
        (!touchesAnEdge(tracker.owners(), components, bit) ||
         UserTracker::groundDistanceSquared(user.position, cameIn_[slot], floor) > walkInReach)) {
      person_ |= bit;
      comingIn_ &= ~bit;
    }
    const int32_t head = tracker.headOf(slot);
    if (heads != nullptr && (person_ & bit) == 0 && head >= 0 &&
        showsAPersonsHead(user, heads->heads()[head], components, *heads, settings_)) {
      person_ |= bit;
    }
    // Without a floor no head can be told: no verdict.
    if (floor == nullptr ||
        UserTracker::groundDistanceSquared(user.position, resting_[slot], floor) > stopReach) {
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
