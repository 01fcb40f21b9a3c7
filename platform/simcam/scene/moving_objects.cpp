/*
 * Finds where an object stands at a scene time by interpolating between its keyframes, turns that
 * place into upright boxes and casts the camera's rays at them. objectStateAt gives the states,
 * which drawObjects reads under the same index as the scene's objects. drawObjects writes a pixel
 * only where a box is nearer than what the image already holds, so the room's depth must be in the
 * view before it runs.
 */
#include "moving_objects.h"

#include <algorithm>
#include <cmath>

#include "screen_rect.h"
#include "shapes.h"
#include "simcam/pinhole.h"

namespace crowdscope::simcam {

namespace {

constexpr float kDoorThickness = 0.04f;  // metres
constexpr float kCurtainThickness = 0.02f;
// Must stay even: odd steps end away from the rail and even ones on it, so the 8th brings the
// cloth back to the rail.
constexpr int kCurtainFolds = 8;
constexpr float kCurtainFullness = 1.3f;  // cloth per metre of rail
constexpr float kCurtainGathered = 0.1f;  // of the rail's length that a curtain drawn right back still covers

bool operator==(FloorPoint a, FloorPoint b) { return a.x == b.x && a.z == b.z; }

bool operator==(const ObjectPlace& a, const ObjectPlace& b) { return a.at == b.at && a.yaw == b.yaw && a.open == b.open; }

// With a equal to b this gives exactly a, so a place held between two keyframes still compares
// equal with ==.
float mixed(float a, float b, float share) { return a + share * (b - a); }

// Where the object stands at t while it is there.
ObjectPlace placeAt(const MovingObject& object, double t) {
  ObjectPlace place = object.start;
  double since = object.enter;
  for (const ObjectKeyframe& next : object.moves) {
    if (t < next.time) {
      // Up to the entry, or exactly at a keyframe, the place is taken unmixed.
      if (t <= since) return place;
      // Entering at 0 with a keyframe at 4 s, t = 1 gives a share of 0.25: x going from 1 to 3 is
      // then 1.5. Yaw is mixed as a plain number, so 0 to 360 is a full turn.
      const auto share = static_cast<float>((t - since) / (next.time - since));
      return {{mixed(place.at.x, next.place.at.x, share), mixed(place.at.z, next.place.at.z, share)},
              mixed(place.yaw, next.place.yaw, share),
              mixed(place.open, next.place.open, share)};
    }
    place = next.place;
    since = next.time;
  }
  return place;
}

// There from 'enter' on and gone at 'leave' itself; a negative 'leave' means it stays.
bool presentAt(const MovingObject& object, double t) { return t >= object.enter && (object.leave < 0 || t < object.leave); }

// Turned clockwise seen from above, as a box's yaw turns its x axis.
FloorPoint turned(FloorPoint v, float degrees) {
  const float a = degrees * kRadiansPerDegree;
  return {v.x * std::cos(a) + v.z * std::sin(a), -v.x * std::sin(a) + v.z * std::cos(a)};
}

// A thin upright box from floor point a to b.
Box panel(FloorPoint a, FloorPoint b, float thickness, float height, Material material) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  // The inverse of turned(): a panel running towards +z has dx = 0 and dz > 0, so its yaw is -90,
  // which turns the x axis to +z.
  const float yaw = std::atan2(-dz, dx) / kRadiansPerDegree;
  return {{(a.x + b.x) / 2, (a.z + b.z) / 2}, std::hypot(dx, dz), thickness, height, yaw, material};
}

Bounds boundsOf(const Box& box) {
  // Half the diagonal reaches the corners at whatever yaw: 0.8 by 0.6 m gives 0.5 m. The bounds
  // may be too wide, which costs extra rays but no wrong pixels.
  const float r = std::hypot(box.width, box.depth) / 2;
  return {{box.center.x - r, 0, box.center.z - r}, {box.center.x + r, box.height, box.center.z + r}};
}

}  // namespace

bool operator==(const ObjectState& a, const ObjectState& b) {
  return a.present == b.present && a.moved == b.moved && (!a.present || a.place == b.place);
}

ObjectState objectStateAt(const MovingObject& object, double sceneTime) {
  ObjectState state;
  state.present = presentAt(object, sceneTime);
  if (!state.present) return state;
  state.place = placeAt(object, sceneTime);
  // An object brought back to exactly its place at time 0 counts as unmoved again.
  state.moved = !presentAt(object, 0) || !(state.place == placeAt(object, 0));
  return state;
}

bool movingAt(const MovingObject& object, double sceneTime) {
  if (!presentAt(object, sceneTime)) return false;
  ObjectPlace place = object.start;
  for (const ObjectKeyframe& next : object.moves) {
    // A keyframe that repeats the place before it is a pause, so the object stands still until
    // then.
    if (sceneTime < next.time) return !(place == next.place);
    place = next.place;
  }
  return false;
}

void shapesOf(const MovingObject& object, const ObjectPlace& place, std::vector<Box>& boxes) {
  boxes.clear();
  switch (object.kind) {
    case ObjectKind::box:
      boxes.push_back({place.at, object.width, object.depth, object.height, place.yaw, object.material});
      return;
    case ObjectKind::door: {
      // The closed leaf, from hinge to edge, turned about the hinge: (0.9, 0) opened by 90 degrees
      // becomes (0, -0.9).
      const FloorPoint leaf = turned({object.to.x - object.from.x, object.to.z - object.from.z}, place.open);
      boxes.push_back(panel(object.from, {object.from.x + leaf.x, object.from.z + leaf.z}, kDoorThickness,
                            object.height, object.material));
      return;
    }
    case ObjectKind::curtain: {
      // The cloth keeps its length: the further it is drawn back, the deeper
      // its folds, which zigzag out from the rail towards the camera's side.
      const float dx = object.to.x - object.from.x, dz = object.to.z - object.from.z;
      const float rail = std::hypot(dx, dz);
      const FloorPoint along{dx / rail, dz / rail};
      // The camera stands above the floor's origin, so the sign tells on which side of the rail it
      // is. A rail from (-1, 3) to (1, 3) gives -3, hence side -1 and out = (0, -1), towards the
      // camera.
      const float side = -along.z * -object.from.x + along.x * -object.from.z < 0 ? -1.0f : 1.0f;
      const FloorPoint out{-side * along.z, side * along.x};
      const float covered = rail * (1 - (1 - kCurtainGathered) * std::clamp(place.open, 0.0f, 1.0f));
      const float step = covered / kCurtainFolds;
      const float cloth = kCurtainFullness * rail / kCurtainFolds;
      // Step and fold are the short sides of a right triangle with the cloth as its long side. A
      // closed 2 m rail has step 0.25 and cloth 0.325, so folds about 0.21 deep; drawn right back,
      // step 0.025 makes them about 0.32.
      const float fold = std::sqrt(std::max(cloth * cloth - step * step, 0.0f));
      FloorPoint last = object.from;
      for (int k = 1; k <= kCurtainFolds; ++k) {
        const float outwards = k % 2 == 1 ? fold : 0.0f;
        const FloorPoint next{object.from.x + k * step * along.x + outwards * out.x,
                              object.from.z + k * step * along.z + outwards * out.z};
        boxes.push_back(panel(last, next, kCurtainThickness, object.height, object.material));
        last = next;
      }
      return;
    }
  }
}

void drawObjects(const Scene& scene, const std::vector<ObjectState>& states, const CameraRig& rig, RoomImage& view) {
  const Vec3 origin = rig.position();
  std::vector<Box> boxes;
  for (std::size_t i = 0; i < scene.objects.size(); ++i) {
    if (!states[i].present) continue;
    const auto number = static_cast<std::uint16_t>(states[i].moved ? i + 1 : 0);
    shapesOf(scene.objects[i], states[i].place, boxes);
    for (const Box& box : boxes) {
      const ScreenRect rect = screenRectOf(rig, boundsOf(box));
      for (int row = rect.top; row <= rect.bottom; ++row) {
        for (int column = rect.left; column <= rect.right; ++column) {
          // The ray advances 1 m along the optical axis per unit of t, so t compares directly with
          // the stored depth.
          const float t = hitBox(box, origin, rig.ray(column, row));
          const int p = row * kWidth + column;
          if (!(t < view.depth[p])) continue;
          view.depth[p] = t;
          view.isFloor[p] = 0;
          view.material[p] = static_cast<std::uint8_t>(box.material);
          view.sunlit[p] = 0;
          if (!view.multipath.empty()) view.multipath[p] = 0;
          // Written for unmoved objects too: their 0 replaces the number of a moved object drawn
          // earlier behind them.
          view.object[p] = number;
        }
      }
    }
  }
}

}  // namespace crowdscope::simcam
