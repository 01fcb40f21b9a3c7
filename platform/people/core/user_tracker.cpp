#include "user_tracker.h"

#include <algorithm>
#include <limits>

namespace crowdscope::people {
namespace {

UserMask bit(int slot) { return static_cast<UserMask>(1u << slot); }


Vec3 clampedLength(Vec3 v, float limit) {
  const float magnitude = length(v);
  return magnitude > limit ? (limit / magnitude) * v : v;
}

}  // namespace

UserTracker::UserTracker(size_t maxComponents, TrackerSettings settings) : settings_(settings) {
  owners_.reserve(maxComponents);
  bodies_.reserve(maxComponents);
}

float UserTracker::groundDistanceSquared(Vec3 a, Vec3 b, const Plane* floor) {
  Vec3 d = a - b;
  if (floor == nullptr) return d.x * d.x + d.z * d.z;
  const float along = dot(d, floor->normal);
  return dot(d, d) - along * along;
}

// Someone half out of the picture may show only their legs.
bool UserTracker::isPerson(const Component& component, const Plane* floor) const {
  if (component.area < settings_.minPersonArea || floor == nullptr) {
    return component.area >= settings_.minPersonArea;
  }
  const float minTop = component.atTop || component.atSide ? settings_.minCutPersonTop : settings_.minPersonTop;
  return component.top >= minTop;
}

float UserTracker::gateOf(int slot) const {
  const float grown = settings_.gate + settings_.gateGrowthPerFrame * users_[slot].framesUnseen;
  return grown < settings_.maxGate ? grown : settings_.maxGate;
}

// In order: users seen in the last frame take the bodies nearest to them and
// the pieces around them; hidden users take the bodies left near where they
// were; bodies wide enough to hold several users are shared; the rest of the
// bodies become users; pieces join whoever they lie by.
void UserTracker::associate(const std::vector<Component>& components, const Plane* floor) {
  newUsers_.clear();
  lostUsers_.clear();
  exitedUsers_.clear();
  reenteredUsers_.clear();
  started_ = 0;
  matched_ = 0;
  owners_.assign(components.size(), 0);
  UserMask seen = 0;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (!users_[slot].active) continue;
    predicted_[slot] = users_[slot].position + users_[slot].velocity;
    if (users_[slot].visible) seen |= bit(slot);
  }
  // Half a person's area still counts as a body: the other half may be hidden.
  bodies_.clear();
  for (size_t i = 0; i < components.size(); ++i) {
    if (components[i].area >= settings_.minPersonArea / 2) bodies_.push_back(static_cast<int32_t>(i));
  }
  matchBodies(components, seen, floor);
  attachPieces(components, floor);
  matchBodies(components, hidden(), floor);
  shareWideBodies(components, floor);
  placeRemaining(components, floor);
  attachPieces(components, floor);
}

// Nearest pairs of user and body first, each used once.
void UserTracker::matchBodies(const std::vector<Component>& components, UserMask candidates,
                              const Plane* floor) {
  for (;;) {
    float bestDistance = std::numeric_limits<float>::max();
    int bestSlot = -1;
    int32_t bestComponent = -1;
    for (int slot = 0; slot < kMaxUsers; ++slot) {
      if ((candidates & ~matched_ & bit(slot)) == 0) continue;
      const float gate = gateOf(slot);
      // A piece of the user's usual size is no body for them: it may be the
      // part of someone else that sticks out of the body they both walked into.
      const double minArea = settings_.minBodyShare * users_[slot].area;
      for (int32_t c : bodies_) {
        if (owners_[c] != 0 || components[c].area < minArea) continue;
        const float d = groundDistanceSquared(predicted_[slot], components[c].centroid(), floor);
        if (d < gate * gate && d < bestDistance) {
          bestDistance = d;
          bestSlot = slot;
          bestComponent = c;
        }
      }
    }
    if (bestSlot < 0) return;
    owners_[bestComponent] = bit(bestSlot);
    matched_ |= bit(bestSlot);
  }
}

// What lies close by a user with a body is more of that user: an arm, or the
// parts of them that someone in front cuts apart.
void UserTracker::attachPieces(const std::vector<Component>& components, const Plane* floor) {
  for (size_t c = 0; c < components.size(); ++c) {
    if (owners_[c] != 0 || components[c].area < settings_.minPieceArea) continue;
    const int near = nearestUser(components[c].centroid(), matched_, settings_.pieceReach, floor);
    if (near >= 0) owners_[c] = bit(near);
  }
}

// Bodies that hold more than one user seen in the last frame: a user left
// without a body has likely walked into a neighbour's (the body of two is wide,
// so the reach counts from its edge rather than its centre), and a user whose
// predicted place lies well inside another's body shares it too (noise can cut
// two people who stand together into an upper and a lower body). Which pixels
// are whose is settled when the labels are written.
void UserTracker::shareWideBodies(const std::vector<Component>& components, const Plane* floor) {
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (!users_[slot].visible) continue;
    const bool matched = (matched_ & bit(slot)) != 0;
    for (int32_t c : bodies_) {
      if (owners_[c] == 0 || (owners_[c] & bit(slot)) != 0) continue;
      const float halfWidth = components[c].width / 2;
      const float reach = matched ? settings_.insideShare * halfWidth : gateOf(slot) + halfWidth;
      if (groundDistanceSquared(predicted_[slot], components[c].centroid(), floor) < reach * reach) {
        owners_[c] |= bit(slot);
      }
    }
  }
}

int UserTracker::nearestUser(Vec3 point, UserMask among, float reach, const Plane* floor) const {
  float bestDistance = reach * reach;
  int best = -1;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if ((among & bit(slot)) == 0) continue;
    const float d = groundDistanceSquared(predicted_[slot], point, floor);
    if (d < bestDistance) {
      bestDistance = d;
      best = slot;
    }
  }
  return best;
}

// Bodies left over, largest first: one beside a user placed before it is more
// of that user (the legs of someone whose body came first); otherwise it is a
// hidden user come back (the nearest within reach) or, if it has a person's
// size and height, a new user.
void UserTracker::placeRemaining(const std::vector<Component>& components, const Plane* floor) {
  std::sort(bodies_.begin(), bodies_.end(),
            [&](int32_t a, int32_t b) { return components[a].area > components[b].area; });
  for (int32_t c : bodies_) {
    if (owners_[c] != 0) continue;
    const Vec3 centroid = components[c].centroid();
    const int beside = nearestUser(centroid, matched_, settings_.pieceReach, floor);
    if (beside >= 0) {
      owners_[c] = bit(beside);
      continue;
    }
    int slot = nearestUser(centroid, hidden(), settings_.reacquireReach, floor);
    if (slot < 0 && isPerson(components[c], floor)) slot = startUser(centroid);
    if (slot < 0) continue;
    owners_[c] = bit(slot);
    matched_ |= bit(slot);
  }
}

void UserTracker::shareBody(int32_t component, int owner, Vec3 ownerPlace, Vec3 otherPlace,
                            const Plane* floor) {
  // The nearest other user expected within their gate, whatever they hold
  // already (a body of their own this frame, or a piece).
  float bestDistance = std::numeric_limits<float>::max();
  int slot = -1;
  for (int other = 0; other < kMaxUsers; ++other) {
    if (!users_[other].active || other == owner) continue;
    const float d = groundDistanceSquared(predicted_[other], otherPlace, floor);
    const float gate = gateOf(other);
    if (d < gate * gate && d < bestDistance) {
      bestDistance = d;
      slot = other;
    }
  }
  if (slot < 0) slot = startUser(otherPlace);
  if (slot < 0) return;
  owners_[component] |= bit(slot);
  matched_ |= bit(slot);
  predicted_[owner] = ownerPlace;
  predicted_[slot] = otherPlace;
}

// Users who have no component in this frame.
UserMask UserTracker::hidden() const {
  UserMask mask = 0;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (users_[slot].active && (matched_ & bit(slot)) == 0) mask |= bit(slot);
  }
  return mask;
}

int UserTracker::startUser(Vec3 position) {
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (users_[slot].active) continue;
    users_[slot] = TrackedUser{};
    users_[slot].active = true;
    users_[slot].position = position;
    predicted_[slot] = position;
    matched_ |= bit(slot);
    started_ |= bit(slot);
    newUsers_.add(static_cast<uint16_t>(slot + 1));
    return slot;
  }
  return -1;
}

void UserTracker::finish(const UserPixelSums& sums) {
  const float maxSpeed = 150.0f;  // millimetres per frame: 4.5 m/s
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    TrackedUser& user = users_[slot];
    if (!user.active) continue;
    user.pixels = sums.pixels[slot];
    const bool fresh = (started_ & bit(slot)) != 0;
    if (user.pixels > 0) {
      const double n = user.pixels;
      const Vec3 com{float(sums.sumX[slot] / n), float(sums.sumY[slot] / n),
                     float(sums.sumZ[slot] / n)};
      if (!fresh) {
        user.velocity = clampedLength(0.5f * user.velocity + 0.5f * (com - user.position), maxSpeed);
        if (!user.visible) reenteredUsers_.add(static_cast<uint16_t>(slot + 1));
      }
      user.position = com;
      user.centerOfMass = com;
      user.area = fresh ? sums.area[slot] : 0.8 * user.area + 0.2 * sums.area[slot];
      user.visible = true;
      user.framesUnseen = 0;
      continue;
    }
    if (user.visible) exitedUsers_.add(static_cast<uint16_t>(slot + 1));
    user.visible = false;
    user.position = user.position + user.velocity;
    user.velocity = 0.7f * user.velocity;
    if (++user.framesUnseen > settings_.framesToForget) {
      user.active = false;
      lostUsers_.add(static_cast<uint16_t>(slot + 1));
    }
  }
}

}  // namespace crowdscope::people
