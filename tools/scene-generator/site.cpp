/*
 * Builds the room step by step and answers where things fit and what the camera sees. Furniture
 * and moving objects are tried one at a time against what already stands and join the scene only
 * if they pass, so the order of calls decides what fits. A moving object is reduced to boxes for
 * the places it takes over time, gathered in objectSpace_; the later checks treat these as
 * standing there throughout and need no clock. Sight checks project points through the camera's
 * poses and then follow straight lines from its eye. setRoom belongs before addWall, and the walls
 * before windows and furniture, because each step reads what the earlier one stored.
 */
#include "site.h"

#include <algorithm>
#include <cmath>

#include "plan_values.h"
#include "simcam/geometry.h"
#include "simcam/pinhole.h"
#include "simcam/scene_check.h"
#include "simcam/scene_queries.h"
#include "simcam/sensor_range.h"

namespace crowdscope::scenes {

namespace {

using simcam::kRadiansPerDegree;

// Points along the outline of a box's footprint, no farther apart than 0.2 m;
// the box turns as the renderer turns it (clockwise seen from above).
std::vector<FloorPoint> outline(const simcam::Box& box) {
  // The box's own axes on the floor: the width runs along axisX, the depth along axisZ. At a yaw
  // of 90 degrees axisX is (0, -1) and axisZ is (1, 0), so the width then lies along z. crosses()
  // must use the same axes.
  const float yaw = box.yaw * kRadiansPerDegree;
  const FloorPoint axisX{std::cos(yaw), -std::sin(yaw)};
  const FloorPoint axisZ{std::sin(yaw), std::cos(yaw)};
  auto at = [&](float u, float w) {
    return FloorPoint{box.center.x + u * box.width * axisX.x + w * box.depth * axisZ.x,
                      box.center.z + u * box.width * axisX.z + w * box.depth * axisZ.z};
  };
  std::vector<FloorPoint> points;
  // Rounding up keeps the spacing at or below 0.2 m: a side of 0.5 m gets 3 steps of about 0.17 m.
  // Width and depth must be above zero, as a width of 0 would make the first division 0/0.
  const int across = static_cast<int>(std::ceil(box.width / 0.2f)), along = static_cast<int>(std::ceil(box.depth / 0.2f));
  for (int i = 0; i <= across; ++i) {
    points.push_back(at(float(i) / across - 0.5f, -0.5f));
    points.push_back(at(float(i) / across - 0.5f, 0.5f));
  }
  // The corners are already in from the loop above, so this one leaves out both ends.
  for (int i = 1; i < along; ++i) {
    points.push_back(at(-0.5f, float(i) / along - 0.5f));
    points.push_back(at(0.5f, float(i) / along - 0.5f));
  }
  return points;
}

// The sight line from the eye to eye + sight passes through the box: in the
// box's own axes it meets all three slabs at once.
bool crosses(const simcam::Box& box, simcam::Vec3 eye, simcam::Vec3 sight) {
  const float yaw = box.yaw * kRadiansPerDegree;
  const FloorPoint axisX{std::cos(yaw), -std::sin(yaw)}, axisZ{std::sin(yaw), std::cos(yaw)};
  const float ex = eye.x - box.center.x, ez = eye.z - box.center.z;
  // The eye and the sight line are projected onto the box's axes, which makes the turned box an
  // upright one from -width/2 to width/2, 0 to height and -depth/2 to depth/2.
  const float start[3] = {ex * axisX.x + ez * axisX.z, eye.y, ex * axisZ.x + ez * axisZ.z};
  const float along[3] = {sight.x * axisX.x + sight.z * axisX.z, sight.y, sight.x * axisZ.x + sight.z * axisZ.z};
  const float low[3] = {-box.width / 2, 0, -box.depth / 2}, high[3] = {box.width / 2, box.height, box.depth / 2};
  float enter = 0, leave = 1;
  for (int axis = 0; axis < 3 && enter < leave; ++axis) {
    // Parallel to this slab, where dividing would blow up. A line inside the slab is not limited
    // by it; a line outside can never hit the box, and a `leave` of -1 ends the loop.
    if (std::abs(along[axis]) < 1e-9f) {
      if (start[axis] < low[axis] || start[axis] > high[axis]) leave = -1;
      continue;
    }
    float a = (low[axis] - start[axis]) / along[axis], b = (high[axis] - start[axis]) / along[axis];
    // A line running towards the negative side meets the high face first.
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
  }
  // Strict, so a line that merely touches an edge or a corner does not count as crossing.
  return enter < leave;
}

// Furniture keeps this far from walls and other pieces, so that people pass.
constexpr float kPassage = 0.9f;
// Nothing stands within this of a camera below head height (it stands on the floor).
constexpr float kLowCameraHeight = 2.0f, kCameraKeepOut = 0.8f;

// Moving objects are followed this finely (seconds), and a place they take is
// kept once it lies this far (metres, degrees) from the last one kept.
constexpr double kObjectStep = 0.05;
constexpr float kObjectShift = 0.1f, kObjectTurn = 6.0f;
// Moving objects keep this far from walls, furniture and each other.
constexpr float kObjectPassage = 0.5f;

// Compares box by box in order; a differing number of boxes counts as a move. A change of width
// counts however small it is. Yaw is compared without wrapping, so 359 and 1 degrees look far
// apart, which merely keeps one more place.
bool near(const std::vector<simcam::Box>& a, const std::vector<simcam::Box>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (distance(a[i].center, b[i].center) >= kObjectShift || std::abs(a[i].yaw - b[i].yaw) >= kObjectTurn ||
        a[i].width != b[i].width) {
      return false;
    }
  }
  return true;
}

// Every place a moving object takes in the scene's length, as boxes: those at
// its keyframes, and enough of those between for no gap to open.
std::vector<simcam::Box> spaceOf(const simcam::MovingObject& object, double length) {
  std::vector<std::pair<double, bool>> times{{object.enter, true}};  // and whether a keyframe's
  for (const simcam::ObjectKeyframe& key : object.moves) times.push_back({key.time, true});
  // The time is multiplied out rather than summed, so rounding errors do not pile up over a long
  // scene.
  for (long i = 0; i * kObjectStep <= length; ++i) times.push_back({i * kObjectStep, false});
  std::sort(times.begin(), times.end());
  std::vector<simcam::Box> space, kept;
  for (const auto& [time, keyframe] : times) {
    const std::vector<simcam::Box> now = simcam::objectShapes(object, time);
    // A time at which the object has no shape adds nothing. Keyframes are kept even close to the
    // last place, so the exact resting places are in. `kept` starts empty, so the first shape is
    // always taken.
    if (now.empty() || (near(now, kept) && !keyframe)) continue;
    space.insert(space.end(), now.begin(), now.end());
    // Moves on only when a place is kept, so slow motion adds up: at 0.04 m a step, the third step
    // lies 0.12 m away and is kept.
    kept = now;
  }
  return space;
}

}  // namespace

// The opening pose goes in first, so sees() and hides() have a pose to check even when the camera
// is never bumped.
Site::Site(const simcam::CameraPose& camera, float range, std::uint32_t sensorSeed) : poses_{camera} {
  scene_.camera = camera;
  scene_.sensor.range = range;
  scene_.sensor.seed = sensorSeed;
  scene_.paced = false;
}

// Rebuilds the camera's poses and the space of the moving objects. The room's bounds stay at their
// defaults until setRoom is called, doors() is empty and open() holds for each side, as none of
// these is read from the scene's walls.
Site::Site(const simcam::Scene& scene) : scene_(scene) {
  scene_.people.clear();
  poses_ = {scene_.camera};
  for (const simcam::CameraBump& bump : scene_.cameraBumps) poses_.push_back(simcam::cameraPoseAt(scene_, bump.time));
  // Asked of the scene passed in, because the copy has already lost its people and the length may
  // depend on them.
  const double length = simcam::sceneLength(scene);
  for (const simcam::MovingObject& object : scene_.objects) {
    const std::vector<simcam::Box> space = spaceOf(object, length);
    objectSpace_.boxes.insert(objectSpace_.boxes.end(), space.begin(), space.end());
  }
}

void Site::bump(const simcam::CameraBump& bump) {
  // The bump has to be in the scene before its pose is asked for. Poses stored for earlier bumps
  // are not worked out again, and answers that sees() or hides() gave before this call did not
  // take the new pose into account.
  scene_.cameraBumps.push_back(bump);
  poses_.push_back(simcam::cameraPoseAt(scene_, bump.time));
}

void Site::addWindow(Side side, Random& random) {
  // A wall piece along the side, long enough for a pane with wall beside it.
  std::vector<const simcam::Wall*> pieces;
  // Exact comparison works because addWall copies these very coordinates; calling setRoom with
  // other bounds in between would leave no match. Pieces end at the doorways, so a pane cannot
  // span one.
  for (const simcam::Wall& wall : scene_.walls) {
    const bool along = side == Side::left    ? wall.from.x == left_ && wall.to.x == left_
                       : side == Side::right ? wall.from.x == right_ && wall.to.x == right_
                       : side == Side::near  ? wall.from.z == near_ && wall.to.z == near_
                                             : wall.from.z == far_ && wall.to.z == far_;
    // These minimums keep the draws below in order: a 2 m piece allows a pane of 1.0 to 1.2 m with
    // 0.4 m of wall on either side, and a height of 2.6 m leaves room for a top edge of at least
    // 2.0 m.
    if (along && distance(wall.from, wall.to) >= 2.0f && wall.height >= 2.6f) pieces.push_back(&wall);
  }
  if (pieces.empty()) return;
  const simcam::Wall& wall = *random.pick(pieces);
  const float length = distance(wall.from, wall.to);
  const float width = tenths(random.uniform(1.0, std::min(4.0, length - 0.8)));
  // Drawn in metres, then turned into shares of the wall: on a 5 m piece, a 2 m pane starting at
  // 0.6 m runs from 0.12 to 0.52.
  const float start = tenths(random.uniform(0.4, length - width - 0.4)) / length, end = start + width / length;
  auto at = [&](float s) { return quantised(FloorPoint{wall.from.x + s * (wall.to.x - wall.from.x), wall.from.z + s * (wall.to.z - wall.from.z)}); };
  const float bottom = metres(random.uniform(0.3, 1.0));
  const float top = metres(std::min<double>(wall.height - 0.2, random.uniform(2.0, 2.6)));
  scene_.windows.push_back({at(start), at(end), bottom, top});
}

void Site::setRoom(float left, float right, float near, float far) {
  left_ = left;
  right_ = right;
  near_ = near;
  far_ = far;
}

void Site::addWall(Side side, float height, int doors, Random& random) {
  // Indexed by the value of Side, so the array needs one entry for each side.
  walled_[static_cast<int>(side)] = true;
  const bool alongX = side == Side::near || side == Side::far;
  const float fixed = side == Side::left ? left_ : side == Side::right ? right_ : side == Side::near ? near_ : far_;
  const float from = alongX ? left_ : near_, to = alongX ? right_ : far_;
  const FloorPoint outward = side == Side::left    ? FloorPoint{-1, 0}
                             : side == Side::right ? FloorPoint{1, 0}
                             : side == Side::near  ? FloorPoint{0, -1}
                                                   : FloorPoint{0, 1};
  auto point = [&](float along) { return alongX ? FloorPoint{along, fixed} : FloorPoint{fixed, along}; };

  // Doors in random places, apart from each other and from the corners.
  std::vector<std::pair<float, float>> gaps;
  // At most 20 tries, so a short or crowded wall may end up with fewer doors than asked for.
  for (int attempt = 0; static_cast<int>(gaps.size()) < doors && attempt < 20; ++attempt) {
    const float width = tenths(random.uniform(1.4, 2.0));
    const float middle = tenths(random.uniform(from + 1.0 + width / 2, to - 1.0 - width / 2));
    // Checked again because tenths() may shift the drawn middle past a limit. On a wall shorter
    // than the door's width plus 2 m no middle passes.
    if (middle - width / 2 < from + 1.0f || middle + width / 2 > to - 1.0f) continue;
    bool apart = true;
    // At least 1 m of wall stays between doorways. With one from 3.0 to 4.5, a 1.5 m door centred
    // at 6.0 starts at 5.25 and is refused; centred at 6.3 it starts at 5.55 and fits.
    for (const auto& [a, b] : gaps) apart = apart && (middle + width / 2 + 1.0f < a || middle - width / 2 - 1.0f > b);
    if (!apart) continue;
    gaps.push_back({metres(middle - width / 2), metres(middle + width / 2)});
    doors_.push_back({point(middle), outward, width});
  }
  // The doors were drawn in random order, but the wall is laid from one end to the other. From -5
  // to 5 with a gap from 1.2 to 2.6, it becomes the pieces -5 to 1.2 and 2.6 to 5.
  std::sort(gaps.begin(), gaps.end());
  float start = from;
  for (const auto& [a, b] : gaps) {
    scene_.walls.push_back({point(start), point(a), height});
    start = b;
  }
  scene_.walls.push_back({point(start), point(to), height});
}

bool Site::addBox(const simcam::Box& box, const std::string& what) {
  // Far enough from walls, other furniture and the ways through the room for people to pass.
  simcam::Scene alone;
  alone.boxes = {box};
  for (const FloorPoint point : outline(box)) {
    if (!insideRoom(point) || !simcam::objectAt(scene_, point, kPassage).empty() ||
        !simcam::objectAt(objectSpace_, point, kPassage).empty() || !clearOfWays(point, 0.3f)) {
      return false;
    }
  }
  // The test is repeated the other way round because a small piece can escape the new outline: a
  // 0.5 m stool in the middle of a 3 m square box lies 1.25 m from its edges, beyond kPassage, yet
  // its own points are inside the box.
  for (const simcam::Box& other : scene_.boxes) {
    for (const FloorPoint point : outline(other)) {
      if (!simcam::objectAt(alone, point, kPassage).empty()) return false;
    }
  }
  for (const simcam::Pillar& pillar : scene_.pillars) {
    if (!simcam::objectAt(alone, pillar.center, pillar.radius + kPassage).empty()) return false;
  }
  scene_.boxes.push_back(box);
  // Remarks are stored in the order of adding, while sceneText reads those of the boxes before
  // those of the pillars, so boxes have to be added first.
  furniture_.push_back(what);
  return true;
}

bool Site::addPillar(const simcam::Pillar& pillar, const std::string& what) {
  // Only the centre must lie inside the bounds. clear() keeps the rest away from walls, furniture
  // and moving objects, but on an open side a pillar may reach over the edge.
  if (!insideRoom(pillar.center) || !clear(pillar.center, pillar.radius + kPassage) ||
      !clearOfWays(pillar.center, pillar.radius + 0.3f)) {
    return false;
  }
  scene_.pillars.push_back(pillar);
  furniture_.push_back(what);
  return true;
}

bool Site::placeObject(const simcam::MovingObject& object, double length, bool byWall,
                       std::vector<simcam::Box>& space) const {
  // Filled before the tests, so the caller's list holds the places even when the answer is false.
  space = spaceOf(object, length);
  // Other moving objects are not copied in; they are tested through objectSpace_, wherever they
  // ever stand. With `byWall` the walls stay out and the bounds are not checked, since a curtain
  // or a door leaf may touch or cross the wall's line.
  simcam::Scene room;  // what the object keeps its distance from
  room.boxes = scene_.boxes;
  room.pillars = scene_.pillars;
  if (!byWall) room.walls = scene_.walls;
  for (const simcam::Box& box : space) {
    for (const FloorPoint point : outline(box)) {
      if ((!byWall && !insideRoom(point)) || !simcam::objectAt(room, point, kObjectPassage).empty() ||
          !simcam::objectAt(objectSpace_, point, kObjectPassage).empty() || !clearOfWays(point, 0.2f)) {
        return false;
      }
    }
  }
  return true;
}

bool Site::addObject(const simcam::MovingObject& object, double length, const std::string& what) {
  std::vector<simcam::Box> space;
  // Nothing is stored until the whole course has passed, so a refused object leaves the site
  // unchanged and another place can be tried.
  if (!placeObject(object, length, object.kind == simcam::ObjectKind::curtain, space)) return false;
  objectSpace_.boxes.insert(objectSpace_.boxes.end(), space.begin(), space.end());
  scene_.objects.push_back(object);
  changes_.push_back(what);
  return true;
}

bool Site::addDoor(std::size_t wall, const simcam::MovingObject& door, double length, const std::string& what) {
  std::vector<simcam::Box> space;
  if (!placeObject(door, length, true, space)) return false;
  simcam::Wall& piece = scene_.walls[wall];
  // Tells which end of the leaf comes first along the wall. On a wall from x -5 to 5 with the
  // hinge at 2 and the edge at 1, the edge is nearer to the start, so the pieces become -5 to 1
  // and 2 to 5.
  const bool hingeFirst = distance(piece.from, door.from) < distance(piece.from, door.to);
  // Copied before the cut, so the second piece keeps the wall's far end, height and material.
  simcam::Wall rest = piece;
  piece.to = hingeFirst ? door.from : door.to;
  rest.from = hingeFirst ? door.to : door.from;
  // Indices of later walls move up by one, and the insertion may invalidate `piece`, which must
  // not be used after it. doors_ is left alone, so this doorway is not listed as a way in or out.
  scene_.walls.insert(scene_.walls.begin() + static_cast<std::ptrdiff_t>(wall) + 1, rest);
  objectSpace_.boxes.insert(objectSpace_.boxes.end(), space.begin(), space.end());
  scene_.objects.push_back(door);
  changes_.push_back(what);
  return true;
}

std::vector<Seat> Site::seats() const {
  std::vector<Seat> seats;
  for (const simcam::Box& box : scene_.boxes) {
    const float shorter = std::min(box.width, box.depth), longer = std::max(box.width, box.depth);
    // Both limits on the footprint matter: the short side is at most 0.8 m and the long side at
    // least 0.8 m. A box of 1.8 by 0.7 m and 0.45 m high passes and gives two seats, with a half
    // length of 0.9 and a half depth of 0.35.
    if (box.height < 0.35f || box.height > 0.6f || shorter > 0.8f || longer < 0.8f) continue;
    const float yaw = box.yaw * kRadiansPerDegree;
    const FloorPoint axisX{std::cos(yaw), -std::sin(yaw)}, axisZ{std::sin(yaw), std::cos(yaw)};
    // The seat runs along the longer side whichever of width and depth that is; a square box uses
    // its width.
    const FloorPoint along = box.width >= box.depth ? axisX : axisZ, across = box.width >= box.depth ? axisZ : axisX;
    for (const float side : {1.0f, -1.0f}) {
      seats.push_back({box.center, along, {side * across.x, side * across.z}, longer / 2, shorter / 2, box.height});
    }
  }
  return seats;
}

bool Site::insideRoom(FloorPoint p) const { return p.x > left_ && p.x < right_ && p.z > near_ && p.z < far_; }

bool Site::clear(FloorPoint p, float radius) const {
  // The second test covers places a moving object takes at any time, so a clear spot stays clear
  // for the whole scene.
  return simcam::objectAt(scene_, p, radius).empty() && simcam::objectAt(objectSpace_, p, radius).empty();
}

bool Site::clearPath(FloorPoint a, FloorPoint b, float radius) const {
  // Steps of at most 5 cm with both ends included: 0.12 m takes 3 steps of 0.04 m. The minimum of
  // one step avoids 0/0 when both points are the same.
  const int steps = std::max(1, static_cast<int>(std::ceil(distance(a, b) / 0.05f)));
  for (int i = 0; i <= steps; ++i) {
    const float s = static_cast<float>(i) / steps;
    if (!clear({a.x + s * (b.x - a.x), a.z + s * (b.z - a.z)}, radius)) return false;
  }
  return true;
}

bool Site::clearOfWays(FloorPoint p, float radius) const {
  for (const Door& door : doors_) {
    // A point 1 m into the room from the middle of the doorway. The circle of 1 m around it
    // reaches from the doorway to 2 m inside, so for a door at (0, 8) that leads out along +z, a
    // disc of 0.3 m must stay 1.3 m from (0, 7).
    const FloorPoint front{door.centre.x - 1.0f * door.outward.x, door.centre.z - 1.0f * door.outward.z};
    if (distance(p, front) < 1.0f + radius) return false;
  }
  return scene_.camera.height >= kLowCameraHeight || distance(p, {0, 0}) >= kCameraKeepOut + radius;
}

bool Site::sees(FloorPoint at, float height) const {
  constexpr float margin = 30;  // pixels
  const simcam::Vec3 middle{at.x, 0.55f * height, at.z};
  for (const simcam::CameraPose& pose : poses_) {
    // imagePoint gives pixels in x and y and the depth in millimetres in z, hence the factor of
    // 1000 on the range.
    const simcam::Vec3 point = simcam::imagePoint(pose, middle);
    const bool inside = point.z >= 600 && point.z <= simcam::fullReadingRange(scene_.sensor) * 1000 - 250 &&
                        point.x >= margin && point.x <= simcam::kWidth - margin && point.y >= margin &&
                        point.y <= simcam::kHeight - margin;
    if (!inside) return false;
  }
  // Once is enough for all poses, since a bump turns the camera but does not move its eye. Moving
  // objects count wherever they ever stand, so none of them can come to hide the person later.
  return !occluded(middle, true);
}

bool Site::hides(FloorPoint at, float height, float radius) const {
  // Fifteen points stand in for the body: three heights, each at the centre and at four spots on
  // the radius. One that shows in a single pose is enough to answer false.
  for (const float y : {0.05f * height, 0.5f * height, height}) {
    for (const auto& [dx, dz] : {std::pair{0.0f, 0.0f}, {radius, 0.0f}, {-radius, 0.0f}, {0.0f, radius}, {0.0f, -radius}}) {
      for (const simcam::CameraPose& pose : poses_) {
        const simcam::Vec3 point = simcam::imagePoint(pose, {at.x + dx, y, at.z + dz});
        // The limits are widened by 2 pixels and 300 mm where sees() narrows its own, so a person
        // near the edge of the picture or the range may be neither seen nor hidden.
        const bool outside = point.z <= 0 || point.z > scene_.sensor.range * 1000 + 300 || point.x < -2 ||
                             point.x > simcam::kWidth + 2 || point.y < -2 || point.y > simcam::kHeight + 2;
        // Moving objects do not count as cover here, because a curtain or a door may be out of the
        // way at another time.
        if (!outside && !occluded({at.x + dx, y, at.z + dz}, false)) return false;
      }
    }
  }
  return true;
}

bool Site::occluded(simcam::Vec3 point, bool objects) const {
  const simcam::Vec3 eye{0, scene_.camera.height, 0};
  const simcam::Vec3 sight = point - eye;
  // Walls: where the sight line crosses the wall's line, below its top.
  for (const simcam::Wall& wall : scene_.walls) {
    const float ax = wall.from.x, az = wall.from.z, bx = wall.to.x - ax, bz = wall.to.z - az;
    // Solves s * sight = from + u * (to - from) on the floor; this short form holds because the
    // eye stands above the origin. For a wall from (-2, 3) to (2, 3) and a point at (0, 6) the
    // denominator is -24, and s and u are both 0.5.
    const float denominator = sight.x * bz - sight.z * bx;
    // The sight line runs parallel to the wall, which has no thickness and so hides nothing edge
    // on.
    if (std::abs(denominator) < 1e-6f) continue;
    const float s = (ax * bz - az * bx) / denominator;              // along the sight line
    const float u = (ax * sight.z - az * sight.x) / denominator;    // along the wall
    // The wall must lie between eye and point and reach above the line there: with the eye at 2.5
    // m and the point at 1 m, the line is at 1.75 m halfway, so a 2.6 m wall hides it.
    if (s > 0 && s < 1 && u >= 0 && u <= 1 && eye.y + s * sight.y < wall.height) return true;
  }
  for (const simcam::Box& box : scene_.boxes) {
    if (crosses(box, eye, sight)) return true;
  }
  if (objects) {
    for (const simcam::Box& box : objectSpace_.boxes) {
      if (crosses(box, eye, sight)) return true;
    }
  }
  for (const simcam::Pillar& pillar : scene_.pillars) {
    if (blocks(point, pillar.center, pillar.radius, pillar.height)) return true;
  }
  return false;
}

// Where the sight line passes within the radius of the upright, below its top.
bool Site::blocks(simcam::Vec3 point, FloorPoint centre, float radius, float height) const {
  const simcam::Vec3 eye{0, scene_.camera.height, 0};
  const simcam::Vec3 sight = point - eye;
  const float px = eye.x - centre.x, pz = eye.z - centre.z;
  // Coefficients of the quadratic in s for where the line, seen from above, is exactly `radius`
  // from the centre; its two roots are where it enters and leaves the circle.
  const float a = sight.x * sight.x + sight.z * sight.z, b = 2 * (px * sight.x + pz * sight.z);
  const float c = px * px + pz * pz - radius * radius;
  const float discriminant = b * b - 4 * a * c;
  // A line straight down has no length on the floor, and dividing by `a` would fail; it counts as
  // not blocked. Without two distinct roots the line misses the circle or just touches it.
  if (a < 1e-9f || discriminant <= 0) return false;
  // Clamped to the stretch between eye and point, so an upright behind the point gives s1 >= s2
  // and does not block.
  const float s1 = std::max(0.0f, (-b - std::sqrt(discriminant)) / (2 * a));
  const float s2 = std::min(1.0f, (-b + std::sqrt(discriminant)) / (2 * a));
  // The line is straight, so it is lowest at one end of the stretch. From an eye at 2.5 m to a
  // point 1 m high at (0, 6), an upright of radius 0.3 at (0, 3) covers 0.45 to 0.55, where the
  // line drops to 1.675 m; anything taller blocks it.
  return s1 < s2 && std::min(eye.y + s1 * sight.y, eye.y + s2 * sight.y) < height;
}

}  // namespace crowdscope::scenes
