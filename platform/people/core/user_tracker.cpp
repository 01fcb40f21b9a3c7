#include "user_tracker.h"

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
  people_.reserve(maxComponents);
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

void UserTracker::associate(const std::vector<Component>& components, const Plane* floor) {
  newUsers_.clear();
  lostUsers_.clear();
  exitedUsers_.clear();
  reenteredUsers_.clear();
  started_ = 0;
  owners_.assign(components.size(), 0);
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (users_[slot].active) predicted_[slot] = users_[slot].position + users_[slot].velocity;
  }
  // Half a person's area still counts as a body: the other half may be hidden.
  people_.clear();
  for (size_t i = 0; i < components.size(); ++i) {
    if (components[i].area >= settings_.minPersonArea / 2) people_.push_back(static_cast<int32_t>(i));
  }
  matchPeople(components, floor);
  shareWithUnmatched(components, floor);
  placeRemaining(components, floor);
}

// Nearest pairs of user and body first, each used once.
void UserTracker::matchPeople(const std::vector<Component>& components, const Plane* floor) {
  matched_ = 0;
  for (;;) {
    float bestDistance = std::numeric_limits<float>::max();
    int bestSlot = -1;
    int32_t bestComponent = -1;
    for (int slot = 0; slot < kMaxUsers; ++slot) {
      if (!users_[slot].active || (matched_ & bit(slot)) != 0) continue;
      const float gate = gateOf(slot);
      for (int32_t c : people_) {
        if (owners_[c] != 0) continue;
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

// A user left without a body of their own is likely merged into a neighbour's.
void UserTracker::shareWithUnmatched(const std::vector<Component>& components,
                                     const Plane* floor) {
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (!users_[slot].active || (matched_ & bit(slot)) != 0) continue;
    const float gate = gateOf(slot);
    float bestDistance = gate * gate;
    int32_t bestComponent = -1;
    for (int32_t c : people_) {
      if (owners_[c] == 0) continue;
      const float d = groundDistanceSquared(predicted_[slot], components[c].centroid(), floor);
      if (d < bestDistance) {
        bestDistance = d;
        bestComponent = c;
      }
    }
    if (bestComponent >= 0) owners_[bestComponent] |= bit(slot);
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

// Pieces join the user they lie by; a person-sized component near no user is a
// new user. A second body right next to a user is the same person cut in two.
void UserTracker::placeRemaining(const std::vector<Component>& components, const Plane* floor) {
  const float bodyReach = settings_.pieceReach * 0.6f;
  for (size_t c = 0; c < components.size(); ++c) {
    const Component& component = components[c];
    if (owners_[c] != 0 || component.area < settings_.minPieceArea) continue;
    const bool body = component.area >= settings_.minPersonArea / 2;
    const int near = nearestUser(component.centroid(), matched_,
                                 body ? bodyReach : settings_.pieceReach, floor);
    if (near >= 0) {
      owners_[c] = bit(near);
    } else if (isPerson(component, floor)) {
      const int slot = startUser(component.centroid());
      if (slot >= 0) owners_[c] = bit(slot);
    }
  }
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
