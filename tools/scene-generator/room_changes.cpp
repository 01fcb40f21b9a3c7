/*
 * Adds changes to a site's room during the scene: doors that swing, curtains that are drawn,
 * things pushed aside and crates set down. Each function draws a candidate, drops it if it fits
 * badly, ends too late or is out of view, and then offers it to the site, which has the last word.
 * The first one accepted ends the search with true; when the attempts run out the result is false.
 * Rejected attempts use up random draws as well, so changing a test changes what the same seed
 * gives.
 */
#include "room_changes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "plan_values.h"

namespace crowdscope::scenes {

namespace {

// Bounds the search, so that a site with no fitting place ends in false rather than a loop without
// end.
constexpr int kAttempts = 20;
constexpr double kPi = 3.14159265358979;

double time(double value) { return quantised(value, 0.1); }
// Changes start between 15% and 50% of the scene and must be over by 75%: in 60 s, a start from 9
// to 30 s and an end by 45 s.
double firstChange(Random& random, double length) { return time(random.uniform(0.15, 0.5) * length); }
double lastChange(double length) { return 0.75 * length; }

FloorPoint along(FloorPoint p, FloorPoint direction, float metres) {
  return {p.x + metres * direction.x, p.z + metres * direction.z};
}
FloorPoint middle(FloorPoint a, FloorPoint b) { return {(a.x + b.x) / 2, (a.z + b.z) / 2}; }

// A straight piece of wall or a pane: its unit direction, the unit direction
// into the room, and its length.
struct Line {
  FloorPoint from, direction, inward;
  float length = 0;
};

// Finds the inner side by probing 0.3 m to either side of the middle; if both lie in the room, the
// first wins. From (0, 0) to (2, 0) the direction is (1, 0) and the first side tried is (0, 1).
// Gives nothing for a line of no length, which could not be divided by, or with no room on either
// side.
std::optional<Line> lineOf(const Site& site, FloorPoint from, FloorPoint to) {
  const float length = distance(from, to);
  if (length <= 0) return std::nullopt;
  const FloorPoint direction{(to.x - from.x) / length, (to.z - from.z) / length};
  for (const float side : {1.0f, -1.0f}) {
    const FloorPoint inward{-side * direction.z, side * direction.x};
    if (site.insideRoom(along(middle(from, to), inward, 0.3f))) return Line{from, direction, inward, length};
  }
  return std::nullopt;
}

// Place and turn stay at zero because doors and curtains are placed by their ends, `from` and
// `to`; only `open` changes.
simcam::ObjectKeyframe key(double time, float open) { return {time, {{}, 0, open}}; }

}  // namespace

// Tries a random wall each time, and ends at once if the site has none.
bool swingDoor(Site& site, Random& random, double length) {
  for (int attempt = 0; attempt < kAttempts && !site.scene().walls.empty(); ++attempt) {
    const std::size_t index = static_cast<std::size_t>(random.integer(0, static_cast<int>(site.scene().walls.size()) - 1));
    const simcam::Wall wall = site.scene().walls[index];
    const std::optional<Line> line = lineOf(site, wall.from, wall.to);
    const float width = tenths(random.uniform(0.8, 1.0));
    // The extra metre leaves 0.5 m of wall on each side of the door and keeps the range below from
    // turning negative: a 3 m wall and a 0.9 m door allow offsets from 0.5 to 1.6 m.
    if (!line || line->length < width + 1.0f || wall.height < 2.3f) continue;
    const float offset = tenths(random.uniform(0.5, line->length - width - 0.5));
    FloorPoint hinge = quantised(along(wall.from, line->direction, offset));
    FloorPoint edge = quantised(along(wall.from, line->direction, offset + width));
    // Either end may carry the hinge; the sense of opening is worked out after this swap and
    // depends on it.
    if (random.chance(0.5)) std::swap(hinge, edge);
    if (!site.sees(along(middle(hinge, edge), line->inward, 0.6f), 1.8f)) continue;

    simcam::MovingObject door;
    door.kind = simcam::ObjectKind::door;
    door.from = hinge;
    door.to = edge;
    door.height = metres(std::min(2.1, wall.height - 0.1));
    // It opens into the room: clockwise, seen from above, when that turns the leaf inwards.
    const float sense = (edge.z - hinge.z) * line->inward.x - (edge.x - hinge.x) * line->inward.z > 0 ? 1.0f : -1.0f;
    std::string what = "a door";
    // The first opening is always tried, and each further one follows with a chance of 40%. `t`
    // moves on inside the body.
    for (double t = firstChange(random, length); door.moves.empty() || random.chance(0.4);) {
      const float open = tenths(sense * random.uniform(70, 100));
      const double opened = time(t + random.uniform(0.8, 1.5));
      const double closing = time(opened + random.uniform(1.5, 8));
      const double shut = time(closing + random.uniform(0.8, 1.5));
      // Tested before the keyframes are added, so a door is never left open by a cycle that ran
      // out of time. If even the first does not fit, `moves` stays empty and the attempt is
      // dropped below.
      if (shut > lastChange(length)) break;
      door.moves.insert(door.moves.end(), {key(t, 0), key(opened, open), key(closing, open), key(shut, 0)});
      // The four keyframes of this cycle are already in, so more than 4 means a second or later
      // opening.
      what += (door.moves.size() > 4 ? ", again at " : " opening at ") + seconds(t) + ", shut at " + seconds(shut);
      t = time(shut + random.uniform(2, 10));
    }
    if (!door.moves.empty() && site.addDoor(index, door, length, what)) return true;
  }
  return false;
}

// Hangs a curtain in one of three places chosen by one draw: across the room (below 0.3, or always
// without walls), at a window (up to 0.75, if there is one), or else along a wall.
bool drawCurtain(Site& site, Random& random, double length) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const simcam::Scene& scene = site.scene();
    std::optional<Line> line;
    float height = 0;
    const double where = random.uniform(0, 1);
    if (scene.walls.empty() || where < 0.3) {
      // Across the room, seen from the front: a stage's backdrop, a partition.
      const float rail = tenths(random.uniform(2, 4));
      // Starts the rail so that it ends within the room's width, at a depth kept between 1.5 and 6
      // m.
      const FloorPoint from{tenths(random.uniform(site.left(), site.right() - rail)),
                            tenths(random.uniform(std::max(site.near(), 1.5f), std::min(site.far(), 6.0f)))};
      line = Line{from, {1, 0}, {0, -1}, rail};
      height = metres(random.uniform(2.2, 2.8));
    } else if (!scene.windows.empty() && where < 0.75) {
      const simcam::Window& window = random.pick(scene.windows);
      line = lineOf(site, window.from, window.to);
      if (!line) continue;
      // Reaches 0.15 m past the pane on both sides: a 1.2 m window gets a 1.5 m curtain.
      line->from = along(window.from, line->direction, -0.15f);
      line->length += 0.3f;
      height = metres(window.top + 0.15);
    } else {
      const simcam::Wall& wall = random.pick(scene.walls);
      line = lineOf(site, wall.from, wall.to);
      // Below 2 m the ranges that follow would become too tight. At exactly 2 m the rail is 1.2 to
      // 1.6 m long, with 0.2 m left at each end of the wall.
      if (!line || line->length < 2.0f) continue;
      const float rail = tenths(random.uniform(1.2, std::min(3.0f, line->length - 0.4f)));
      line->from = along(wall.from, line->direction, tenths(random.uniform(0.2, line->length - rail - 0.2)));
      line->length = rail;
      height = metres(std::min(wall.height - 0.1, random.uniform(2.2, 2.8)));
    }
    // It hangs a hand's breadth off the wall; drawn back to either end.
    FloorPoint from = quantised(along(line->from, line->inward, 0.1f));
    FloorPoint to = quantised(along(from, line->direction, line->length));
    if (random.chance(0.5)) std::swap(from, to);
    if (!site.sees(along(middle(from, to), line->inward, 0.5f), 1.8f)) continue;

    simcam::MovingObject curtain;
    curtain.kind = simcam::ObjectKind::curtain;
    curtain.from = from;
    curtain.to = to;
    curtain.height = height;
    const bool drawnBack = random.chance(0.6);
    const float wide = metres(random.uniform(0.6, 0.9));
    // `open` is 0 with the curtain fully across and 0.6 to 0.9 when drawn back. The start and the
    // first keyframe share one value, so nothing jumps when the movement begins.
    const float first = drawnBack ? 0 : wide, then = drawnBack ? wide : 0;
    curtain.start.open = first;
    const double t = firstChange(random, length);
    const double done = time(t + random.uniform(2, 4));
    if (done > lastChange(length)) continue;
    curtain.moves = {key(t, first), key(done, then)};
    std::string what = std::string(drawnBack ? "a curtain drawn back" : "a curtain drawn") + " at " + seconds(t);
    const double back = time(done + random.uniform(3, 10)), over = time(back + random.uniform(2, 4));
    // The return to the first state is optional, and is left out if it would end too late; the
    // single movement then stands.
    if (over <= lastChange(length) && random.chance(0.3)) {
      curtain.moves.insert(curtain.moves.end(), {key(back, then), key(over, first)});
      what += " and again at " + seconds(back);
    }
    if (site.addObject(curtain, length, what)) return true;
  }
  return false;
}

// `what` does more than name the thing in the note: exactly "chair" gives a square footprint and a
// chair's size, anything else a box of freer proportions.
bool pushAside(Site& site, Random& random, double length, const char* what) {
  const bool chair = std::string(what) == "chair";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    simcam::MovingObject thing;
    thing.width = metres(chair ? random.uniform(0.42, 0.52) : random.uniform(0.4, 1.0));
    thing.depth = chair ? thing.width : metres(random.uniform(0.4, 1.0));
    thing.height = metres(chair ? random.uniform(0.8, 1.0) : random.uniform(0.4, 1.2));
    const FloorPoint from = quantised(FloorPoint{static_cast<float>(random.uniform(site.left(), site.right())),
                                                 static_cast<float>(random.uniform(std::max(site.near(), 0.5f), site.far()))});
    const double heading = random.uniform(0, 2 * kPi), distance = random.uniform(0.6, 2.0);
    // Heading 0 points along +z, as the sine goes to x and the cosine to z.
    const FloorPoint to = quantised(along(from, {static_cast<float>(std::sin(heading)), static_cast<float>(std::cos(heading))},
                                          static_cast<float>(distance)));
    const float yaw = tenths(random.uniform(0, 90)), turned = tenths(yaw + random.uniform(-45, 45));
    const double t = firstChange(random, length);
    // Pushed at 0.5 to 1 m/s: 1.2 m at 0.8 m/s takes 1.5 s.
    const double done = time(t + std::max(0.5, distance / random.uniform(0.5, 1.0)));
    if (done > lastChange(length) || !site.sees(from, 1.6f)) continue;
    thing.start = {from, yaw, 0};
    // The first keyframe repeats the start, so the thing rests there until `t` and only then
    // moves.
    thing.moves = {{t, thing.start}, {done, {to, turned, 0}}};
    if (site.addObject(thing, length, std::string("a ") + what + " pushed aside at " + seconds(t))) return true;
  }
  return false;
}

// The crate has no keyframes: it appears at `enter` and, in some scenes, goes again at `leave`.
bool setDown(Site& site, Random& random, double length) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    simcam::MovingObject crate;
    crate.width = metres(random.uniform(0.4, 0.8));
    crate.depth = metres(random.uniform(0.3, 0.6));
    crate.height = metres(random.uniform(0.3, 0.6));
    crate.start.at = quantised(FloorPoint{static_cast<float>(random.uniform(site.left(), site.right())),
                                          static_cast<float>(random.uniform(std::max(site.near(), 0.5f), site.far()))});
    crate.start.yaw = tenths(random.uniform(0, 90));
    crate.enter = firstChange(random, length);
    std::string what = "a crate set down at " + seconds(crate.enter);
    const double gone = time(crate.enter + random.uniform(5, 15));
    // The chance is drawn only if the removal would be in time; otherwise `leave` keeps its
    // default.
    if (gone <= lastChange(length) && random.chance(0.3)) {
      crate.leave = gone;
      what += ", taken away at " + seconds(gone);
    }
    if (!site.sees(crate.start.at, 1.6f)) continue;
    if (site.addObject(crate, length, what)) return true;
  }
  return false;
}

}  // namespace crowdscope::scenes
