#include "person_motion.h"

#include <cmath>

namespace crowdscope::simcam {

namespace {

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

Placement placePerson(const Person& person, double sceneTime) {
  Placement placement;
  if (person.path.empty() || sceneTime < person.enter) return placement;
  if (person.leave >= 0 && sceneTime >= person.leave) return placement;

  const double round = roundDuration(person);
  double elapsed = sceneTime - person.enter;
  if (person.repeat && round > 0) {
    elapsed = std::fmod(elapsed, round);
  } else if (!person.repeat && elapsed >= round) {
    if (person.leave < 0) return placement;
    elapsed = round;  // stands at the last waypoint until it leaves
  }

  placement.present = true;
  for (int i = 0;;) {
    const FloorPoint from = person.path[i].at;
    placement.position = from;
    if (elapsed < person.path[i].wait) return placement;
    elapsed -= person.path[i].wait;
    const int next = nextWaypoint(person, i);
    if (next < 0) return placement;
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
    i = next;
    if (i == 0) {  // a whole round, reached only through rounding
      placement.position = person.path[0].at;
      return placement;
    }
  }
}

}  // namespace crowdscope::simcam
