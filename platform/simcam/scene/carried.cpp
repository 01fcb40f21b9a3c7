#include "carried.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::simcam {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr Vec3 kUp{0, 1, 0};

// Points and directions relative to where the person stands and faces.
struct Around {
  Vec3 ground, forward, right;

  explicit Around(const Skeleton& s) : ground{s.pelvis.x, 0, s.pelvis.z}, forward(s.forward), right(s.right) {}
  Vec3 at(float ahead, float rightwards, float up) const {
    return ground + ahead * forward + rightwards * right + Vec3{0, up, 0};
  }
};

// Bags and cases shrink with children, down to about half.
float sizeFor(const Skeleton& s) { return std::clamp(s.size.height / 1.7f, 0.55f, 1.0f); }

// A suitcase's long side and its pulled-out handle (m, for an adult).
constexpr float kCaseLength = 0.6f, kCaseHandle = 0.45f, kCaseDepth = 0.22f, kCaseWidth = 0.38f;

Vec3 suitcaseHand(const Skeleton& s) {
  const float size = sizeFor(s);
  const Vec3 hand = s.pelvis + (s.size.shoulderApart + 0.05f * size) * s.right - 0.15f * size * s.forward;
  return {hand.x, s.shoulder[kRight].y - 0.92f * (s.size.upperArm + s.size.forearm), hand.z};
}

// The pushchair's handle bar, in the middle: where the hands reach it with the
// arms a little bent, about hip high for an adult.
Vec3 pushchairHandle(const Skeleton& s) {
  const float reach = 0.85f * (s.size.upperArm + s.size.forearm);
  const float shoulder = s.shoulder[kRight].y;
  const float height = std::clamp(shoulder - 0.55f * reach, 0.5f, 1.05f);
  const float drop = std::min(shoulder - height, reach);
  return Around(s).at(std::sqrt(reach * reach - drop * drop), 0, height);
}

// Where a hand grips the rim of a wheelchair's wheel: pushing it round while
// the chair moves, resting near its top while it stands.
Vec3 rimGrip(const Skeleton& s, const Placement& placement, Side side) {
  const Around around(s);
  const float outwards = side == kRight ? 1.0f : -1.0f;
  const Vec3 hub = around.at(-0.1f, outwards * 0.33f, 0.3f);
  const float angle = placement.walking ? (10 + 35 * std::sin(2 * kPi * placement.walked / 1.2f)) * kPi / 180
                                        : 15 * kPi / 180;
  return hub + 0.27f * (std::sin(angle) * s.forward + std::cos(angle) * kUp);
}

Cuboid cuboid(Vec3 center, Vec3 a, Vec3 b, Vec3 c, float halfA, float halfB, float halfC) {
  return {center, {a, b, c}, {halfA, halfB, halfC}};
}

// A wheel turning about an axis across the person.
Cylinder wheel(Vec3 hub, Vec3 axis, Vec3 forward, float radius, float width) {
  return {hub - 0.5f * width * axis, axis, forward, radius, radius, width};
}

void addBag(const Skeleton& s, Body& body) {
  const float size = sizeFor(s);
  const Vec3 hand = s.hand[kLeft];
  const float half = 0.14f * size;
  body.cuboids.push_back(
      {cuboid(hand - Vec3{0, half + 0.015f, 0}, s.forward, kUp, s.right, 0.17f * size, half, 0.06f * size), true});
}

void addBackpack(const Skeleton& s, Body& body) {
  const float size = sizeFor(s);
  const float halfDepth = 0.08f * size, halfHeight = 0.2f * size;
  const Vec3 center = s.torsoTop - (0.06f * size + halfHeight) * s.torsoAxis -
                      (s.size.torsoAlong + halfDepth - 0.01f) * s.torsoFacing;
  body.cuboids.push_back(
      {cuboid(center, s.torsoFacing, s.torsoAxis, s.right, halfDepth, halfHeight, 0.15f * size), true});
}

// Tilted back from the hand to its wheels on the floor, the handle along the
// side that faces the floor.
void addSuitcase(const Skeleton& s, Body& body) {
  const float size = sizeFor(s);
  const Vec3 hand = suitcaseHand(s);
  const float reach = (kCaseLength + kCaseHandle) * size;
  const float wheelHeight = 0.03f;
  const float rise = hand.y - wheelHeight;
  const float behind = std::sqrt(std::max(reach * reach - rise * rise, 0.01f));
  const Vec3 wheels = Vec3{hand.x, wheelHeight, hand.z} - behind * s.forward;
  const Vec3 along = normalized(hand - wheels);
  const Vec3 up = normalized(kUp - dot(kUp, along) * along);
  const float halfLength = 0.5f * kCaseLength * size, halfDepth = 0.5f * kCaseDepth * size;
  body.cuboids.push_back({cuboid(wheels + halfLength * along + halfDepth * up, s.right, along, up,
                                 0.5f * kCaseWidth * size, halfLength, halfDepth),
                          true});
  body.capsules.push_back({{wheels + 2 * halfLength * along, hand, 0.012f}, true});
}

// Its frame runs from the handle down to the rear wheels, past the back of the
// basket, which the front wheels carry.
void addPushchair(const Skeleton& s, Body& body) {
  const float size = sizeFor(s);
  const Around around(s);
  const Vec3 handle = pushchairHandle(s);
  const float ahead = dot(handle - around.ground, s.forward);
  const float half = 0.22f * size;
  body.capsules.push_back({{handle - half * s.right, handle + half * s.right, 0.016f}, true});
  const float rear = ahead + 0.17f * size, front = ahead + 0.75f * size;
  const float bottom = 0.31f * size, top = 0.65f * size;
  for (float side : {-1.0f, 1.0f}) {
    const float across = side * 0.2f * size;
    const Vec3 rearHub = around.at(rear, across, 0.1f * size);
    const Vec3 frontHub = around.at(front, across, 0.08f * size);
    body.capsules.push_back({{handle + across * s.right, rearHub, 0.012f}, true});
    body.capsules.push_back({{around.at(front, across, bottom), frontHub, 0.012f}, true});
    body.cylinders.push_back({wheel(rearHub, s.right, s.forward, 0.1f * size, 0.04f), true});
    body.cylinders.push_back({wheel(frontHub, s.right, s.forward, 0.08f * size, 0.04f), true});
  }
  // The basket's back reaches the frame where it passes.
  const float back = ahead + 0.11f * size;
  body.cuboids.push_back({cuboid(around.at(0.5f * (back + front), 0, 0.5f * (bottom + top)), s.forward, kUp, s.right,
                                 0.5f * (front - back), 0.5f * (top - bottom), 0.2f * size),
                          true});
}

// Seat, backrest and footrest on a frame of tubes, the big wheels on an axle
// below the backrest, castors in front.
void addWheelchair(const Skeleton& s, Body& body) {
  const Around around(s);
  const float seat = kWheelchairSeat - 0.03f;
  body.cuboids.push_back({cuboid(around.at(0.1f, 0, seat), s.forward, kUp, s.right, 0.22f, 0.03f, 0.24f), true});
  body.cuboids.push_back(
      {cuboid(around.at(-0.13f, 0, kWheelchairSeat + 0.22f), s.forward, kUp, s.right, 0.02f, 0.22f, 0.24f), true});
  body.cuboids.push_back(
      {cuboid(around.at(0.48f, 0, kWheelchairFootrest - 0.015f), s.forward, kUp, s.right, 0.08f, 0.015f, 0.17f), true});
  body.capsules.push_back({{around.at(-0.1f, -0.29f, 0.3f), around.at(-0.1f, 0.29f, 0.3f), 0.015f}, true});
  for (float side : {-1.0f, 1.0f}) {
    body.capsules.push_back({{around.at(-0.12f, side * 0.24f, 0.2f), around.at(-0.12f, side * 0.24f, seat + 0.45f), 0.012f}, true});
    body.capsules.push_back({{around.at(0.32f, side * 0.22f, seat), around.at(0.42f, side * 0.2f, 0.13f), 0.012f}, true});
    body.capsules.push_back(
        {{around.at(0.32f, side * 0.2f, seat), around.at(0.45f, side * 0.16f, kWheelchairFootrest), 0.012f}, true});
    body.cylinders.push_back({wheel(around.at(-0.1f, side * 0.29f, 0.3f), s.right, s.forward, 0.3f, 0.03f), true});
    body.cylinders.push_back({wheel(around.at(0.42f, side * 0.2f, 0.065f), s.right, s.forward, 0.065f, 0.03f), true});
  }
}

}  // namespace

void holdCarriedThings(const Person& person, const Placement& placement, Skeleton& s) {
  const Carried& carries = person.carries;
  if (carries.suitcase) reach(s, kRight, suitcaseHand(s), -1.0f * s.forward + s.right);
  if (carries.pushchair) {
    const Vec3 handle = pushchairHandle(s);
    reach(s, kLeft, handle - 0.16f * s.right, -1.0f * s.right - kUp);
    reach(s, kRight, handle + 0.16f * s.right, s.right - kUp);
  }
  if (carries.wheelchair) {
    reach(s, kLeft, rimGrip(s, placement, kLeft), -1.0f * s.forward - s.right);
    reach(s, kRight, rimGrip(s, placement, kRight), -1.0f * s.forward + s.right);
  }
}

std::vector<Footprint> carriedFootprints(const Person& person, const Placement& placement) {
  const Carried& carries = person.carries;
  std::vector<Footprint> footprints;
  if (!carries.pushchair && !carries.suitcase && !carries.wheelchair) return footprints;
  const Skeleton s = poseSkeleton(person, placement);
  const Around around(s);
  const float size = sizeFor(s);
  auto at = [&](float ahead, float radius) {
    const Vec3 centre = around.at(ahead, 0, 0);
    footprints.push_back({{centre.x, centre.z}, radius});
  };
  if (carries.pushchair) at(dot(pushchairHandle(s) - around.ground, s.forward) + 0.43f * size, 0.36f * size);
  if (carries.suitcase) at(-0.7f * size, 0.28f * size);
  if (carries.wheelchair) at(0.08f, 0.46f);
  return footprints;
}

void addCarriedThings(const Person& person, const Skeleton& s, Body& body) {
  const Carried& carries = person.carries;
  if (carries.bag) addBag(s, body);
  if (carries.backpack) addBackpack(s, body);
  if (carries.suitcase) addSuitcase(s, body);
  if (carries.pushchair) addPushchair(s, body);
  if (carries.wheelchair) addWheelchair(s, body);
}

}  // namespace crowdscope::simcam
