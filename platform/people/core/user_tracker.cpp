#include "user_tracker.h"

#include <algorithm>
#include <cmath>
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
  headTaken_.reserve(maxComponents);  // a component has at least one run, a head is a run
  headOrder_.reserve(maxComponents);
}

// The share of a person's front that a ray reaching them from above shows: a
// body of height h, width w and depth d shows h w cos(a) + w d sin(a) to a
// ray a below the horizontal, so seen from right above only its depth's share.
float UserTracker::viewShare(Vec3 point, const Plane& floor) const {
  const float distance = length(point);
  if (distance <= 0.0f) return 1.0f;
  const float down = std::clamp(-dot(point, floor.normal) / distance, 0.0f, 1.0f);
  return std::sqrt(1.0f - down * down) + settings_.depthShare * down;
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

// In order: users take the heads nearest to where they are expected, with the
// components the heads are on; users seen in the last frame whose head did not
// show take the bodies nearest to them (and the head on it, if theirs was
// never seen) and the pieces around them; hidden
// users take the bodies left near where they were; a user still without a
// component shares the body they walked into; the rest of the bodies become
// users; heads left on components that users took are people beside them, who
// share those; pieces join whoever they lie by.
void UserTracker::associate(const std::vector<Component>& components, const Plane* floor,
                            const HeadFinder* heads) {
  newUsers_.clear();
  lostUsers_.clear();
  exitedUsers_.clear();
  reenteredUsers_.clear();
  started_ = 0;
  matched_ = 0;
  owners_.assign(components.size(), 0);
  headOf_.fill(-1);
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
  if (heads != nullptr) matchHeads(*heads, floor);
  matchBodies(components, seen & ~matched_, floor);
  if (heads != nullptr) adoptHeads(*heads);
  attachPieces(components, floor);
  matchBodies(components, hidden(), floor);
  shareWideBodies(components, floor, heads);
  placeRemaining(components, floor, heads);
  if (heads != nullptr) shareHeads(*heads, floor);
  attachPieces(components, floor);
  expected_ = nullptr;
}

// Nearest pairs of user and head first, each used once, within the user's
// gate; a difference in height counts as distance. A hidden user's gate has
// grown, and may reach over to a top beside a head someone else took (their
// shoulder, the back of someone bending): that top is theirs, not the hidden
// user's, unless it lies where the hidden user's own head is expected.
void UserTracker::matchHeads(const HeadFinder& heads, const Plane* floor) {
  const std::vector<Head>& all = heads.heads();
  headTaken_.assign(all.size(), 0);
  std::array<Vec3, kMaxUsers> expected;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    const TrackedUser& user = users_[slot];
    if (user.active) expected[slot] = user.headSeen ? user.head + user.velocity : predicted_[slot];
  }
  const float ownGate = settings_.headGate * settings_.headGate;
  for (;;) {
    float bestCost = std::numeric_limits<float>::max();
    int bestSlot = -1;
    int bestHead = -1;
    for (int slot = 0; slot < kMaxUsers; ++slot) {
      if (!users_[slot].active || (matched_ & bit(slot)) != 0) continue;
      const float gate = std::min(gateOf(slot), settings_.headGate + settings_.gateGrowthPerFrame * users_[slot].framesUnseen);
      const bool hidden = !users_[slot].visible;
      for (size_t h = 0; h < all.size(); ++h) {
        if (headTaken_[h] != 0 || isLegOf(all[h], slot)) continue;
        const float d = groundDistanceSquared(expected[slot], all[h].point, floor);
        if (d >= gate * gate || (hidden && d >= ownGate && isBesideTakenHead(all[h].point, floor))) continue;
        const float dh = users_[slot].height > 0 ? settings_.heightWeight * (all[h].height - users_[slot].height) : 0.0f;
        const float cost = d + dh * dh;
        if (cost < bestCost) {
          bestCost = cost;
          bestSlot = slot;
          bestHead = static_cast<int>(h);
        }
      }
    }
    if (bestSlot < 0) return;
    takeHead(bestSlot, bestHead, all[bestHead]);
  }
}

bool UserTracker::isBesideTakenHead(Vec3 point, const Plane* floor) const {
  const float reach = settings_.ownHeadReach * settings_.ownHeadReach;
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (headOf_[slot] >= 0 && groundDistanceSquared(headPoint_[slot], point, floor) < reach) return true;
  }
  return false;
}

// A top as low as a user's hips is their leg, not their head: a head drops
// that far only over many frames (crouching, sitting), which the user's
// height follows. Legs seen apart from the body (a dark top reads nothing)
// would otherwise take the head's place and bring the user's height down.
bool UserTracker::isLegOf(const Head& head, int slot) const {
  return head.height < settings_.hipShare * users_[slot].height;
}

void UserTracker::takeHead(int slot, int index, const Head& head) {
  owners_[head.component] |= bit(slot);
  matched_ |= bit(slot);
  predicted_[slot] = head.point;
  headOf_[slot] = index;
  headPoint_[slot] = head.point;
  headHeight_[slot] = head.height;
  headTaken_[index] = 1;
}

// A user whose head has not been seen yet (one who stepped in at the edge of
// the picture) takes the highest head that shows on their body.
void UserTracker::adoptHeads(const HeadFinder& heads) {
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (!users_[slot].visible || users_[slot].headSeen || headOf_[slot] >= 0) continue;
    for (size_t c = 0; c < owners_.size(); ++c) {
      if (owners_[c] != bit(slot)) continue;
      const int first = heads.first(static_cast<int32_t>(c));
      for (int h = first; h < first + heads.count(static_cast<int32_t>(c)); ++h) {
        if (headTaken_[h] != 0 || isLegOf(heads.heads()[h], slot)) continue;
        takeHead(slot, h, heads.heads()[h]);
        break;
      }
      if (headOf_[slot] >= 0) break;
    }
  }
}

// A head on a component that others took, which none of them took, and which
// stands apart from all of them: someone beside them, who shares it, if the
// head shows enough of a person. A hidden user near it may have left it for
// how near it lies to someone else's head: its shape now tells it is a person
// of its own, so the nearest hidden user comes back; else it is someone new.
void UserTracker::shareHeads(const HeadFinder& heads, const Plane* floor) {
  const std::vector<Head>& all = heads.heads();
  for (size_t h = 0; h < all.size(); ++h) {
    const UserMask owners = owners_[all[h].component];
    if (headTaken_[h] != 0 || owners == 0 || all[h].cut || all[h].area < settings_.minSharedHeadArea) {
      continue;
    }
    bool apart = true;
    for (int slot = 0; slot < kMaxUsers && apart; ++slot) {
      apart = (owners & bit(slot)) == 0 || !isPartOf(all[h], slot, heads, floor);
    }
    if (!apart || !heads.isHeadWide(all[h]) || !hasShoulders(all[h], heads)) continue;
    int slot = nearestUser(all[h].point, hidden(), settings_.reacquireReach, floor);
    if (slot < 0) slot = startUser(all[h].point);
    if (slot < 0) return;
    takeHead(slot, static_cast<int>(h), all[h]);
  }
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
// two people who stand together into an upper and a lower body). A body that
// shows no head is shared by every user whose head this frame lies within
// their body's reach of it: heads often stand apart from their torsos in
// depth, and the torsos of two people meet. So is any body near a user of whom
// only the head stands apart (someone behind another, their legs seen between
// the other's). Which pixels are whose is settled
// when the labels are written.
void UserTracker::shareWideBodies(const std::vector<Component>& components, const Plane* floor,
                                  const HeadFinder* heads) {
  // Users whose head this frame is a component of its own, too small for a body.
  std::array<bool, kMaxUsers> headOnly{};
  for (int slot = 0; slot < kMaxUsers && heads != nullptr; ++slot) {
    headOnly[slot] = headOf_[slot] >= 0 &&
                     components[heads->heads()[headOf_[slot]].component].area < settings_.minPersonArea;
  }
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    if (!users_[slot].visible) continue;
    const bool matched = (matched_ & bit(slot)) != 0;
    for (int32_t c : bodies_) {
      if (owners_[c] == 0 || (owners_[c] & bit(slot)) != 0) continue;
      const float halfWidth = components[c].width / 2;
      float reach = matched ? settings_.insideShare * halfWidth : gateOf(slot) + halfWidth;
      if (headOf_[slot] >= 0 && (heads->count(c) == 0 || headOnly[slot])) {
        reach = std::max(reach, settings_.bodyReachShare * headHeight_[slot] + halfWidth);
      }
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

// What is left over. First the heads on components nobody took, highest
// first: one that may be part of a user beside it goes with that user; else it
// is a hidden user come back (the nearest within reach) or, if it and the
// bodies right below it (a head often stands apart from its torso in depth, and
// the torso of someone behind another may join theirs) make a person, someone
// new, placed where the head is; the headless ones nobody took are theirs.
// Then the bodies without a head, largest first: one beside a user is more of
// that user (the legs of someone whose body came first); else a hidden user
// come back, or, if it is a person's size where a head may not show, someone
// new (stepping into view at an edge of the picture, from the side or from
// behind the camera, or far away, where noise blurs the shape of a head;
// elsewhere a headless body is a pushchair or a piece of someone).
void UserTracker::placeRemaining(const std::vector<Component>& components, const Plane* floor,
                                 const HeadFinder* heads) {
  if (heads != nullptr) placeHeads(components, *heads, floor);
  std::sort(bodies_.begin(), bodies_.end(),
            [&](int32_t a, int32_t b) { return components[a].area > components[b].area; });
  for (int32_t c : bodies_) {
    if (owners_[c] != 0) continue;
    const Vec3 place = components[c].centroid();
    const int beside = nearestUser(place, matched_, settings_.pieceReach, floor);
    if (beside >= 0) {
      owners_[c] = bit(beside);
      continue;
    }
    int slot = nearestUser(place, hidden(), settings_.reacquireReach, floor);
    const bool headMayHide = heads == nullptr || components[c].atSide || components[c].atTop ||
                             components[c].atBottom ||
                             place.z > settings_.shapeRange.maxDepth() || heads->mayHideHead(c);
    if (slot < 0 && headMayHide && isPerson(components[c], floor)) slot = startUser(place);
    if (slot < 0) continue;
    owners_[c] = bit(slot);
    matched_ |= bit(slot);
  }
}

void UserTracker::placeHeads(const std::vector<Component>& components, const HeadFinder& heads,
                             const Plane* floor) {
  const std::vector<Head>& all = heads.heads();
  headOrder_.clear();
  for (size_t h = 0; h < all.size(); ++h) {
    if (headTaken_[h] == 0 && owners_[all[h].component] == 0) headOrder_.push_back(static_cast<int32_t>(h));
  }
  std::sort(headOrder_.begin(), headOrder_.end(), [&](int32_t a, int32_t b) { return all[a].height > all[b].height; });
  for (int32_t h : headOrder_) {
    const Head& head = all[h];
    if (headTaken_[h] != 0 || owners_[head.component] != 0) continue;
    const int beside = nearestUser(head.point, matched_, settings_.pieceReach, floor);
    if (beside >= 0 && isPartOf(head, beside, heads, floor)) {
      owners_[head.component] = bit(beside);
      headTaken_[h] = 1;
      continue;
    }
    int slot = nearestUser(head.point, hidden(), settings_.reacquireReach, floor);
    // The head's body, with the bodies right below it: a person's size, as
    // much of it as shows from where the camera sees them.
    const float reach = settings_.bodyReachShare * head.height;
    double area = components[head.component].area;
    for (int32_t c : bodies_) {
      if (c == head.component || components[c].top >= head.height) continue;
      // A body joined with someone else's is placed by its own top, if any.
      const Vec3 place = heads.count(c) > 0 ? heads.heads()[heads.first(c)].point : components[c].centroid();
      const float d = std::min(groundDistanceSquared(components[c].centroid(), head.point, floor),
                               groundDistanceSquared(place, head.point, floor));
      if (d < reach * reach) area += components[c].area;
    }
    const Component& top = components[head.component];
    const float minTop = top.atTop || top.atSide ? settings_.minCutPersonTop : settings_.minPersonTop;
    const double minArea = settings_.minPersonArea * (floor != nullptr ? viewShare(head.point, *floor) : 1.0f);
    if (slot < 0 && (area >= minArea || isExpected(head.point, floor)) && head.height >= minTop &&
        (heads.isHeadWide(head) || head.occluded)) {
      slot = startUser(head.point);
    }
    if (slot < 0) continue;
    if (isLegOf(head, slot)) {
      owners_[head.component] = bit(slot);
      matched_ |= bit(slot);
      headTaken_[h] = 1;
      continue;
    }
    takeHead(slot, h, head);
    for (int32_t c : bodies_) {
      if (owners_[c] == 0 && heads.count(c) == 0 &&
          groundDistanceSquared(components[c].centroid(), head.point, floor) < reach * reach) {
        owners_[c] = bit(slot);
      }
    }
  }
}

// Whether a head is where someone known to be there has theirs.
bool UserTracker::isExpected(Vec3 point, const Plane* floor) const {
  if (expected_ == nullptr) return false;
  const float gate = settings_.headGate * settings_.headGate;
  return std::any_of(expected_->begin(), expected_->end(), [&](const Head& known) {
    return groundDistanceSquared(known.point, point, floor) < gate;
  });
}

// Whether a head has a person's body below it, with shoulders wider than the
// head (the top of a leg seen apart has not). At the edge of the picture the
// shoulders may lie beyond it.
bool UserTracker::hasShoulders(const Head& head, const HeadFinder& heads) const {
  return head.cut || heads.measureBody(head).shoulders >= settings_.minShoulderRatio * head.crown;
}

// Whether a top near a user may be part of their own body: close to their
// head, cut by the edge of the picture beside them, as low as their hips and
// within their body's reach (a leg seen apart), or below their head and
// within reach of it where a body goes on above it across missing readings
// (their legs below a dark top that reads nothing, which a stride sets farther
// from their head, or higher up their height, than the hips' rule allows).
bool UserTracker::isPartOf(const Head& head, int slot, const HeadFinder& heads, const Plane* floor) const {
  const float d = std::sqrt(groundDistanceSquared(head.point, predicted_[slot], floor));
  if (d < settings_.ownHeadReach || (head.cut && d < settings_.pieceReach)) return true;
  const float height = headOf_[slot] >= 0 ? headHeight_[slot] : users_[slot].height;
  if (head.height < settings_.hipShare * height && d < settings_.bodyReachShare * height) return true;
  return d < settings_.pieceReach && head.height < height && heads.goesOnAbove(head);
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
      user.headSeen = headOf_[slot] >= 0;
      if (user.headSeen) {
        user.head = headPoint_[slot];
        user.height = fresh || user.height == 0 ? headHeight_[slot] : 0.8f * user.height + 0.2f * headHeight_[slot];
      }
      user.area = fresh ? sums.area[slot] : 0.8 * user.area + 0.2 * sums.area[slot];
      user.visible = true;
      user.framesUnseen = 0;
      continue;
    }
    if (user.visible) exitedUsers_.add(static_cast<uint16_t>(slot + 1));
    user.visible = false;
    user.position = user.position + user.velocity;
    user.head = user.head + user.velocity;
    user.velocity = 0.7f * user.velocity;
    if (++user.framesUnseen > settings_.framesToForget) {
      user.active = false;
      lostUsers_.add(static_cast<uint16_t>(slot + 1));
    }
  }
}

}  // namespace crowdscope::people
