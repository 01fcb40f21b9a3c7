#include "still_users.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::people {
namespace {

constexpr int kTop = 1, kSide = 2, kBottom = 4;

// A person's head shows whole, its top below the picture's top edge (a
// curtain or a door cut by that edge looks flat-topped and narrow there); it
// has a body below it at least as wide as itself (seen from any side), and
// rounds off toward its top or has shoulders clearly wider than itself; and
// the person shows no more than a person of that height can (a curtain's fold
// may pass for a head, not the curtain for a body).
bool showsAPersonsHead(const TrackedUser& user, const Head& head, const std::vector<Component>& components,
                       const HeadFinder& heads, const StillSettings& settings) {
  if (components[head.component].atTop && std::isinf(head.rise)) return false;
  const double mostArea = settings.mostAreaPerSquareHeight * 1e-6 * head.height * head.height;
  if (user.area > mostArea) return false;
  const BodyBelow body = heads.measureBody(head);
  if (body.shoulders < head.crown) return false;
  return heads.isRound(head) || body.shoulders >= settings.minShoulderRatio * std::max(head.crown, body.crown);
}

// The edges of the picture (kTop, kSide, kBottom) that the user's bodies touch.
int edgesTouched(const std::vector<UserMask>& owners, const std::vector<Component>& components, UserMask bit) {
  int edges = 0;
  for (size_t c = 0; c < components.size(); ++c) {
    const Component& component = components[c];
    if ((owners[c] & bit) == 0) continue;
    edges |= (component.atTop ? kTop : 0) | (component.atSide ? kSide : 0) | (component.atBottom ? kBottom : 0);
  }
  return edges;
}

}  // namespace

void StillUsers::update(const UserTracker& tracker, const std::vector<Component>& components,
                        const HeadFinder* heads, const Plane* floor, bool searchedForStandingPeople) {
  const UserIdList& newUsers = tracker.newUsers();
  for (int i = 0; i < newUsers.count; ++i) {
    const int slot = newUsers.ids[i] - 1;
    const UserMask bit = static_cast<UserMask>(1u << slot);
    origin_[slot] = lastSeen_[slot] = resting_[slot] = tracker.users()[slot].position;
    restingFrames_[slot] = 0;
    still_ = searchedForStandingPeople ? still_ & ~bit : still_ | bit;
    person_ = searchedForStandingPeople ? person_ | bit : person_ & ~bit;
    cameInOver_[slot] = searchedForStandingPeople ? 0 : edgesTouched(tracker.owners(), components, bit);
    stopped_ &= ~bit;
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
    // head or by coming back over an edge.
    if (framesUnseen_[slot] >= settings_.framesToLeave) {
      person_ &= ~bit;
      cameInOver_[slot] = edgesTouched(tracker.owners(), components, bit);
    }
    framesUnseen_[slot] = 0;
    // Someone who came in over an edge walks on into the picture, clear of
    // its edges; a door leaf stays on its hinge at the edge, a curtain hangs
    // from above the view.
    if (cameInOver_[slot] != 0 && edgesTouched(tracker.owners(), components, bit) == 0) {
      person_ |= bit;
      cameInOver_[slot] = 0;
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
