#include "person_motion.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::simcam {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTurnRate = kPi;         // radians per second when turning on the spot
constexpr double kPostureChange = 1.0;   // seconds to sit down, crouch, bend or lean, and back

float distance(FloorPoint a, FloorPoint b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The waypoint that a walk from waypoint i leads to, or -1 at the end of the path.
int nextWaypoint(const Person& person, int i) {
  const int count = static_cast<int>(person.path.size());
  if (i + 1 < count) return i + 1;
  return person.repeat && count > 1 ? 0 : -1;
}

}  // namespace

double roundDuration(const Person& person) {
  double total = 0;
  for (int i = 0; i < static_cast<int>(person.path.size()); ++i) {
    total += person.path[i].wait;
    const int next = nextWaypoint(person, i);
    if (next >= 0) total += distance(person.path[i].at, person.path[next].at) / person.speed;
  }
  return total;
}

namespace {

// Starts and ends slowly: 0 at 0, 1 at 1.
float ease(double x) {
  const float t = static_cast<float>(std::clamp(x, 0.0, 1.0));
  return t * t * (3 - 2 * t);
}

// Turned from `from` towards `to` by at most `angle` radians, the shorter way round.
FloorPoint turnTowards(FloorPoint from, FloorPoint to, float angle) {
  const float between = std::atan2(from.x * to.z - from.z * to.x, from.x * to.x + from.z * to.z);
  if (std::fabs(between) <= angle) return to;
  const float step = between > 0 ? angle : -angle;
  const float c = std::cos(step), s = std::sin(step);
  return {from.x * c - from.z * s, from.x * s + from.z * c};
}

// Waiting at a waypoint for `waited` of its `wait`: turning to face its heading,
// going into its posture after arriving and out of it before walking on. A
// person who appears there is already turned and in the posture, and one who
// stays there (the end of the path) remains in it.
void waitAt(const Waypoint& waypoint, bool arrived, bool walksOn, double waited, Placement& placement) {
  if (waypoint.face) {
    const FloorPoint heading = headingDirection(*waypoint.face);
    placement.facing = arrived ? turnTowards(placement.facing, heading, kTurnRate * static_cast<float>(waited))
                               : heading;
  }
  if (waypoint.posture == Posture::stand) return;
  const double change = std::min(kPostureChange, waypoint.wait / 3);
  const float down = arrived ? ease(waited / change) : 1.0f;
  const float up = walksOn ? ease((waypoint.wait - waited) / change) : 1.0f;
  placement.posture = waypoint.posture;
  placement.postureDepth = std::min(down, up);
  placement.seat = waypoint.seat;
}

}  // namespace

FloorPoint headingDirection(float degrees) {
  const float radians = degrees * kPi / 180;
  return {std::sin(radians), std::cos(radians)};
}

Placement placePerson(const Person& person, double sceneTime) {
  Placement placement;
  placement.time = sceneTime;
  placement.arms = person.arms;
  if (person.path.empty() || sceneTime < person.enter) return placement;
  if (person.leave >= 0 && sceneTime >= person.leave) return placement;

  const double round = roundDuration(person);
  double elapsed = sceneTime - person.enter;
  bool arrived = false;  // at the current waypoint by walking, rather than appearing there
  if (person.repeat && round > 0) {
    arrived = elapsed >= round;
    elapsed = std::fmod(elapsed, round);
  } else if (!person.repeat && elapsed >= round) {
    if (person.leave < 0) return placement;
    elapsed = round;  // stands at the last waypoint until it leaves
  }

  placement.present = true;
  for (int i = 0;;) {
    const Waypoint& waypoint = person.path[i];
    const FloorPoint from = waypoint.at;
    const int next = nextWaypoint(person, i);
    placement.position = from;
    if (elapsed < waypoint.wait || next < 0) {
      waitAt(waypoint, arrived, next >= 0, std::min(elapsed, waypoint.wait), placement);
      if (waypoint.arms) placement.arms = *waypoint.arms;
      return placement;
    }
    elapsed -= waypoint.wait;
    if (waypoint.face) placement.facing = headingDirection(*waypoint.face);
    const FloorPoint to = person.path[next].at;
    const float length = distance(from, to);
    if (length > 0) placement.facing = {(to.x - from.x) / length, (to.z - from.z) / length};
    const double walkTime = length / person.speed;
    if (elapsed < walkTime) {
      const float s = static_cast<float>(elapsed * person.speed);
      placement.position = {from.x + s * placement.facing.x, from.z + s * placement.facing.z};
      placement.walked += s;
      placement.walking = true;
      return placement;
    }
    elapsed -= walkTime;
    placement.walked += length;
    arrived = true;
    i = next;
    if (i == 0) {  // a whole round, reached only through rounding
      placement.position = person.path[0].at;
      return placement;
    }
  }
}

}  // namespace crowdscope::simcam
