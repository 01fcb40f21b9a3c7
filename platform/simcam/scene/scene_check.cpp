#include "simcam/scene_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "carried.h"
#include "moving_objects.h"
#include "person_motion.h"
#include "simcam/geometry.h"
#include "simcam/pinhole.h"

namespace crowdscope::simcam {
namespace {

float distance(FloorPoint a, FloorPoint b) { return std::hypot(a.x - b.x, a.z - b.z); }

FloorPoint nearestOnSegment(FloorPoint p, FloorPoint a, FloorPoint b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float lengthSquared = dx * dx + dz * dz;
  const float s = lengthSquared > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSquared, 0.0f, 1.0f) : 0;
  return {a.x + s * dx, a.z + s * dz};
}

// The box turns as the renderer turns it (clockwise seen from above).
FloorPoint nearestOnBox(FloorPoint p, const Box& box) {
  const float yaw = box.yaw * kRadiansPerDegree;
  const FloorPoint axisX{std::cos(yaw), -std::sin(yaw)};
  const FloorPoint axisZ{std::sin(yaw), std::cos(yaw)};
  const float dx = p.x - box.center.x, dz = p.z - box.center.z;
  const float u = std::clamp(dx * axisX.x + dz * axisX.z, -box.width / 2, box.width / 2);
  const float w = std::clamp(dx * axisZ.x + dz * axisZ.z, -box.depth / 2, box.depth / 2);
  return {box.center.x + u * axisX.x + w * axisZ.x, box.center.z + u * axisX.z + w * axisZ.z};
}

bool insideBox(FloorPoint p, const Box& box) {
  const FloorPoint nearest = nearestOnBox(p, box);
  return nearest.x == p.x && nearest.z == p.z;
}

}  // namespace

// About the torso's half-width: between its half-depth (0.07 of the height
// for an average build) and its half-breadth across the shoulders (0.12), so
// that people passing shoulder to shoulder or back to front both come out
// right.
float bodyRadius(const Person& person) { return 0.095f * person.height * person.build; }

std::vector<Footprint> footprints(const Person& person, double sceneTime) {
  const Placement placed = placePerson(person, sceneTime);
  if (!placed.present) return {};
  std::vector<Footprint> discs = carriedFootprints(person, placed);
  discs.insert(discs.begin(), {placed.position, bodyRadius(person)});
  return discs;
}

std::string objectAt(const Scene& scene, FloorPoint p, float r) {
  for (size_t i = 0; i < scene.walls.size(); ++i) {
    if (distance(p, nearestOnSegment(p, scene.walls[i].from, scene.walls[i].to)) < r) {
      return "walls[" + std::to_string(i) + "]";
    }
  }
  for (size_t i = 0; i < scene.boxes.size(); ++i) {
    if (insideBox(p, scene.boxes[i]) || distance(p, nearestOnBox(p, scene.boxes[i])) < r) {
      return "boxes[" + std::to_string(i) + "]";
    }
  }
  for (size_t i = 0; i < scene.pillars.size(); ++i) {
    if (distance(p, scene.pillars[i].center) < scene.pillars[i].radius + r) {
      return "pillars[" + std::to_string(i) + "]";
    }
  }
  return "";
}

std::vector<Box> objectShapes(const MovingObject& object, double sceneTime) {
  std::vector<Box> boxes;
  const ObjectState state = objectStateAt(object, sceneTime);
  if (state.present) shapesOf(object, state.place, boxes);
  return boxes;
}

namespace {

// The boxes of each moving object that stands still at a scene time (none for
// one that is not there, or moves: whoever moves it touches it).
std::vector<std::vector<Box>> standingObjects(const Scene& scene, double sceneTime) {
  std::vector<std::vector<Box>> shapes(scene.objects.size());
  for (std::size_t i = 0; i < scene.objects.size(); ++i) {
    if (!movingAt(scene.objects[i], sceneTime)) shapes[i] = objectShapes(scene.objects[i], sceneTime);
  }
  return shapes;
}

std::string standingObjectAt(const std::vector<std::vector<Box>>& objects, FloorPoint p, float r) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    for (const Box& box : objects[i]) {
      if (insideBox(p, box) || distance(p, nearestOnBox(p, box)) < r) return "objects[" + std::to_string(i) + "]";
    }
  }
  return "";
}

// Nobody moves more than half their disc's radius from one sample to the next,
// and samples are never farther apart than the camera's frames.
double samplingStep(const Scene& scene) {
  double step = 1.0 / kFramesPerSecond;
  for (const Person& person : scene.people) step = std::min(step, 0.5 * bodyRadius(person) / person.speed);
  return step;
}

}  // namespace

std::string Collision::describe() const {
  char text[160];
  const std::string who = otherPerson != 0
                              ? "people " + std::to_string(person) + " and " + std::to_string(otherPerson) +
                                    " walk through each other"
                              : "person " + std::to_string(person) + " walks through " + object;
  std::snprintf(text, sizeof text, " at %.2f s, at [%.2f, %.2f]", time, place.x, place.z);
  return who + text;
}

std::vector<Collision> findCollisions(const Scene& scene, double seconds) {
  const double end = scene.loopSeconds > 0 ? std::min(seconds, scene.loopSeconds) : seconds;
  const double step = samplingStep(scene);
  const size_t count = scene.people.size();
  std::vector<Collision> collisions;
  std::map<std::pair<int, std::string>, bool> reported;  // (person, other person or object)
  // Per person this sample: the body's disc first, then those of what they carry.
  std::vector<std::vector<Footprint>> discs(count);
  const long samples = static_cast<long>(std::ceil(end / step));
  for (long sample = 0; sample < samples; ++sample) {
    const double t = sample * step;
    for (size_t i = 0; i < count; ++i) discs[i] = footprints(scene.people[i], t);
    const std::vector<std::vector<Box>> objects = standingObjects(scene, t);
    for (size_t i = 0; i < count; ++i) {
      const Person& person = scene.people[i];
      for (const Footprint& disc : discs[i]) {
        std::string object = objectAt(scene, disc.centre, disc.radius);
        if (object.empty()) object = standingObjectAt(objects, disc.centre, disc.radius);
        if (object.empty() || reported[{person.id, object}]) continue;
        reported[{person.id, object}] = true;
        collisions.push_back({t, disc.centre, person.id, 0, object});
      }
      for (size_t j = i + 1; j < count; ++j) {
        const std::string other = std::to_string(scene.people[j].id);
        for (const Footprint& a : discs[i]) {
          for (const Footprint& b : discs[j]) {
            if (distance(a.centre, b.centre) >= a.radius + b.radius || reported[{person.id, other}]) continue;
            reported[{person.id, other}] = true;
            const FloorPoint p = a.centre, q = b.centre;
            collisions.push_back({t, {(p.x + q.x) / 2, (p.z + q.z) / 2}, person.id, scene.people[j].id, ""});
          }
        }
      }
    }
  }
  return collisions;
}

double sceneLength(const Scene& scene) {
  if (scene.loopSeconds > 0) return scene.loopSeconds;
  bool open = scene.people.empty();
  double last = 0;
  for (const Person& person : scene.people) {
    if (person.leave >= 0) {
      last = std::max(last, person.leave);
    } else if (person.repeat && person.path.size() > 1) {
      open = true;
    } else {
      last = std::max(last, person.enter + roundDuration(person));
    }
  }
  for (const TimeSpan& span : scene.faults.floorHidden) last = std::max(last, span.to);
  // After a bump, or a change of the room, the floor and the room are to be
  // found anew, which may take a tracker up to kSettleSeconds.
  const auto changes = [&](double time) { last = std::max(last, time + kSettleSeconds); };
  // A sunlight that never ends has no end to wait for: it changes the room once.
  for (const Sunlight& sun : scene.sunlight) {
    if (sun.time.to < kForever) {
      last = std::max(last, sun.time.to);
    } else {
      changes(sun.time.from);
    }
  }
  for (const CameraBump& bump : scene.cameraBumps) changes(bump.time);
  for (const MovingObject& object : scene.objects) {
    changes(object.enter);
    if (object.leave >= 0) changes(object.leave);
    if (!object.moves.empty()) changes(object.moves.back().time);
  }
  for (const FailedUpdates& failed : scene.faults.failedUpdates) {
    last = std::max(last, double(failed.last) / kFramesPerSecond);
  }
  const double length = last + 1;
  return open ? std::max(length, kOpenSceneSeconds) : length;
}

}  // namespace crowdscope::simcam
