/*
 * Turns the name of a kind and a number into the text of one scene. A kind's builder first settles
 * the place: camera, sensor range, walls, furniture, then light and moving things. After that a
 * PeoplePlanner takes in groups drawn by Behaviours, because both work from the room as it stands.
 * A builder that cannot get what it needs returns nothing, and the whole draw, room included,
 * starts again from a generator of its own. The order of draws is part of the result, so a draw
 * added, dropped or moved changes what later ones give for the same number. Before the text is
 * returned it is parsed, compared with the plan and searched for collisions.
 */
#include "kinds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

#include "behaviours.h"
#include "people_planner.h"
#include "plan_values.h"
#include "random.h"
#include "room_changes.h"
#include "scene_text.h"
#include "simcam/scene_check.h"
#include "simcam/scene_file.h"
#include "site.h"

namespace crowdscope::scenes {

namespace {

// Every draw is a statement or an element of a braced list of its own, so that
// the draws come in one order whatever the compiler (it may evaluate a
// function's arguments in any order).
struct Range {
  // Equal ends pin a value, as in {0.45, 0.45} for the height of a bench, while the value still
  // goes through the same call.
  double low, high;
};
double draw(Random& random, Range range) { return random.uniform(range.low, range.high); }

// The elements of the braced list are drawn from left to right: height, tilt, roll. Roll lies
// evenly to both sides of level. checkReadBack compares with ==, so what is drawn here has to
// survive being written as text and read again.
simcam::CameraPose drawCamera(Random& random, Range height, Range tilt, double mostRoll) {
  return {metres(draw(random, height)), tenths(draw(random, tilt)), tenths(random.uniform(-mostRoll, mostRoll))};
}

// How often each thing is done by the people of a kind of place.
struct Mix {
  // These are weights, not shares that must add up to 1: populate divides by their sum. In the
  // gallery they add up to 1.2, so sitting, at 0.2, is chosen in one draw of six. They weigh draws
  // rather than people, since a pair or a group brings in more than one person at a time.
  double walkThrough = 0, stopAndLook = 0, run = 0, standFromStart = 0, pair = 0, group = 0, sit = 0, lean = 0;
  // Has to be at least 1 where stopAndLook can be chosen, as populate draws from 1 up to this
  // number.
  int stops = 2;             // at most, for those who stop and look
  double longestStop = 8;    // seconds
  // populate lowers this further to the number of people still wanted.
  int largestGroup = 3;
  double touching = 0.3;     // of groups: standing shoulder to shoulder
  Visitors visitors;
  // The bounds of the number populate aims for. The scene may end with fewer when the room is
  // full, or with more when fillEmptyTimes adds walkers.
  int fewest = 2, most = 8;  // people drawn for the scene
  // Compared with the number of people after the quiet times are filled, so the walkers added
  // there count too.
  int fewestKept = 1;        // a scene with fewer is drawn again
  bool fillQuietTimes = true;
};

// Draws people until `count` are in the scene, or until drawing keeps failing
// (the room or the view is full).
void populate(Random& random, PeoplePlanner& planner, const Behaviours& behaviours, int count, const Mix& mix) {
  // The order has to match `weights` below, which is indexed by it. Pair and group stay last:
  // `choice >= pair` then means "brings more than one person", and `group` is the bound of the
  // search.
  enum Doing { walkThrough, stopAndLook, run, standFromStart, sit, lean, pair, group };
  const double weights[] = {mix.walkThrough, mix.stopAndLook, mix.run, mix.standFromStart,
                            mix.sit,         mix.lean,        mix.pair, mix.group};
  double total = 0;
  for (const double w : weights) total += w;
  // Without this, a mix of zeros would draw 0, step past each zero weight and end at group.
  if (total <= 0) return;
  // The bar planner.add is given for most doings: 3 for scenes of 10 s or more, less for shorter
  // ones, such as 2.4 for 8 s.
  const double seen = std::min(3.0, 0.3 * planner.length());
  // Failures are counted over the whole call, not in a row: with a count of 8, drawing ends after
  // 96 of them. A count of 0, or one already reached, draws nothing.
  for (int failures = 0; static_cast<int>(planner.people().size()) < count && failures < 12 * count;) {
    const int left = count - static_cast<int>(planner.people().size());
    // Picks an index by walking down the weights. In the gallery a draw of 0.6 loses 0.15 for
    // walkThrough and 0.4 for stopAndLook, passes run, whose weight is 0, and stops at
    // standFromStart because the 0.05 left is below 0.15. The bound `choice < group` keeps the
    // index inside the array even if rounding leaves a remainder.
    double draw = random.uniform(0, total);
    int choice = 0;
    while (choice < group && draw >= weights[choice]) draw -= weights[choice++];
    std::optional<Group> drawn;
    double needed = seen;
    // With room for just one more, a pair or a group would overshoot the count, so one person who
    // stops and looks is drawn instead.
    switch (left < 2 && choice >= pair ? stopAndLook : choice) {
      case walkThrough: drawn = behaviours.walker(random, 0, 0); break;
      // A single argument draws here, so the order in which the compiler evaluates arguments does
      // not matter.
      case stopAndLook: drawn = behaviours.walker(random, random.integer(1, mix.stops), mix.longestStop); break;
      // A runner is through the view quickly, so the planner is asked for less than from the
      // others.
      case run: drawn = behaviours.runner(random); needed = 1.0; break;
      case standFromStart: drawn = behaviours.standerFromStart(random); break;
      case sit: drawn = behaviours.sitter(random); break;
      case lean: drawn = behaviours.leaner(random); break;
      case pair: drawn = behaviours.pair(random); break;
      default: {
        // Drawn in a statement of its own, before the draws that standingGroup makes.
        const bool touching = random.chance(mix.touching);
        // At least 2 people are still wanted here, because the switch sends smaller remainders to
        // stopAndLook.
        drawn = behaviours.standingGroup(random, std::min(left, mix.largestGroup), touching);
        break;
      }
    }
    // A doing that found no place and a group the planner turned down count alike. The next round
    // draws a new doing rather than trying the same one again.
    if (!drawn || !planner.add(*drawn, needed)) ++failures;
  }
}

// More people walking in while the view stays empty for long, up to 16 in all.
void fillEmptyTimes(Random& random, PeoplePlanner& planner, const Behaviours& behaviours, const Mix& mix) {
  // Gaps up to this long are left as they are, so a scene may still have moments with nobody in
  // view.
  constexpr double longestEmpty = 6;  // seconds
  for (int failures = 0; planner.people().size() < 16 && failures < 40;) {
    // Asked anew in each round, since a walker who was added may have split the longest gap or
    // made another one the longest. After a failure the same gap comes back and gets a different
    // walker.
    const auto [start, length] = planner.longestEmptySpan();
    if (length <= longestEmpty) return;
    // The walker starts out of sight and needs time to come into view, so the start may lie up to
    // 2 s before the gap. For a gap from 10 s lasting 20 s, the time falls between 8 s and 14 s;
    // for one lasting 6.5 s, between 8 s and 13.5 s. As the gap is longer than 6 s, the upper end
    // stays above the lower one, and the outer max keeps the time from going below 0.
    const double enter = std::max(0.0, start + random.uniform(-2, std::min(length - 3, 4.0)));
    // Unlike in populate, 0 stops are possible here, which gives a plain walk through.
    const std::optional<Group> group = behaviours.walker(random, random.integer(0, mix.stops), mix.longestStop, enter);
    if (!group || !planner.add(*group, 2.0)) ++failures;
  }
}

// Up to `count` pieces of furniture drawn by `draw`; some may not fit.
void furnish(Site& site, Random& random, int count, const std::string& what,
             const std::function<simcam::Box(Random&)>& draw) {
  // The attempts are shared by all the pieces: 3 plinths have 75 between them. Each attempt draws
  // size and place anew, so a smaller piece may fit where a larger one did not. A count of 0 makes
  // no draw.
  for (int placed = 0, attempt = 0; placed < count && attempt < 25 * count; ++attempt) {
    placed += site.addBox(draw(random), what);
  }
}

// The centre is drawn over the whole floor without regard to walls or other furniture; it is the
// caller's addBox that accepts or refuses the box. Place comes first, then width, depth, height
// and yaw, in the order of the braces.
simcam::Box boxAt(Random& random, const Site& site, Range width, Range depth, Range height, Range yaw) {
  return {{metres(random.uniform(site.left(), site.right())), metres(random.uniform(site.near(), site.far()))},
          metres(draw(random, width)), metres(draw(random, depth)), metres(draw(random, height)), tenths(draw(random, yaw))};
}

// The same scheme as furnish, with 25 attempts for each pillar wanted, but through addPillar, as a
// pillar has a radius in place of sides.
void addPillars(Site& site, Random& random, int count) {
  for (int placed = 0, attempt = 0; placed < count && attempt < 25 * count; ++attempt) {
    const simcam::Pillar pillar{{metres(random.uniform(site.left(), site.right())), metres(random.uniform(site.near(), site.far()))},
                                metres(random.uniform(0.15, 0.4)), metres(random.uniform(2.6, 4.0))};
    placed += site.addPillar(pillar, "pillar");
  }
}

// Benches of seat height, along x or z, for people to sit on.
void addBenches(Site& site, Random& random, int count) {
  furnish(site, random, count, "bench", [&](Random& r) {
    // Drawn before the call so that both ends of the yaw range can be the same number: a bench
    // stands exactly along x or z, not at an angle between.
    const double yaw = r.chance(0.5) ? 0 : 90;
    return boxAt(r, site, {1.4, 2.0}, {0.45, 0.6}, {0.45, 0.45}, {yaw, yaw});
  });
}

// A room of width x depth with the camera's floor point `across` of the way from
// its left wall and `into` of the way from its near wall.
void setRoom(Site& site, Random& random, Range width, Range depth, Range across, Range into) {
  // Width is drawn before depth, each in full before the next. The camera's floor point is the
  // origin, so the room is shifted around it: 10 m wide with `across` at 0.3 runs from x = -3 to x
  // = 7, and 10 m deep with `into` at 0.05 runs from z = -0.5 to z = 9.5. The far sides are
  // reckoned from the rounded near ones.
  const double w = draw(random, width), d = draw(random, depth);
  const float left = tenths(-draw(random, across) * w);
  const float near = tenths(-draw(random, into) * d);
  site.setRoom(left, tenths(left + w), near, tenths(near + d));
}

// Walls on the sides that `walled` names, each with up to `doors` doors.
void addWalls(Site& site, Random& random, std::initializer_list<Side> walled, int leastDoors, int mostDoors,
              double lowest = 2.6, double highest = 3.6) {
  // One height for all the walls of this call, while the number of doors is drawn for each wall.
  // Callers that want walls of different heights call once for each side.
  const float height = metres(random.uniform(lowest, highest));
  for (const Side side : walled) site.addWall(side, height, random.integer(leastDoors, mostDoors), random);
}

std::string sizeText(const Site& site) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f x %.1f m", site.right() - site.left(), site.far() - site.near());
  return text;
}

// Covers the words used in the notes: shelf becomes shelves, bench benches and box boxes, while
// plinth takes a plain s because it ends in "th", not "ch".
std::string plural(const std::string& word) {
  if (word.size() > 1 && word.compare(word.size() - 1, 1, "f") == 0) return word.substr(0, word.size() - 1) + "ves";
  if (word.size() > 2 && (word.compare(word.size() - 2, 2, "ch") == 0 || word.compare(word.size() - 1, 1, "x") == 0)) {
    return word + "es";
  }
  return word + "s";
}

// Zero takes the plural, as in "0 doors".
std::string count(std::size_t n, const std::string& one) { return std::to_string(n) + " " + (n == 1 ? one : plural(one)); }

// Describes the room from what the site holds at the end rather than from what was asked for, so
// pieces that did not fit are not mentioned.
std::string roomText(const Site& site) {
  int walls = 0;
  for (const Side side : {Side::left, Side::right, Side::near, Side::far}) walls += !site.open(side);
  // Names the open sides rather than the walls when there are some of both: three walls give "1
  // side open". The size comes first and the doors last, as in "8.0 x 7.5 m, walled, 2 doors".
  std::string text = sizeText(site) + ", " + (walls == 4 ? "walled" : walls == 0 ? "open on every side" : count(4 - walls, "side") + " open") +
                     ", " + count(site.doors().size(), "door");
  // A list of pairs instead of a map, so that the pieces are named in the order in which they
  // first appear: plinth, plinth, bench gives ", 2 plinths, 1 bench".
  std::vector<std::pair<std::string, int>> pieces;
  for (const std::string& piece : site.furniture()) {
    auto found = std::find_if(pieces.begin(), pieces.end(), [&](const auto& p) { return p.first == piece; });
    if (found == pieces.end()) pieces.push_back({piece, 1}); else ++found->second;
  }
  for (const auto& [piece, n] : pieces) text += ", " + count(static_cast<std::size_t>(n), piece);
  const simcam::Scene& scene = site.scene();
  // Counts over all boxes together, so the note does not say which kind of furniture is black.
  const auto dark = std::count_if(scene.boxes.begin(), scene.boxes.end(),
                                  [](const simcam::Box& box) { return box.material == simcam::Material::dark; });
  if (dark > 0) text += " (" + std::to_string(dark) + " black)";
  if (!scene.windows.empty()) text += ", " + count(scene.windows.size(), "window");
  for (const simcam::FloorPatch& patch : scene.floorPatches) {
    text += patch.material == simcam::Material::dark ? ", a black rug" : ", a polished patch of floor";
  }
  if (!scene.objects.empty()) text += ", " + count(scene.objects.size(), "moving object");
  for (const simcam::Sunlight& sun : scene.sunlight) {
    char sunText[64];
    std::snprintf(sunText, sizeof sunText, ", sunlight on the floor from %.1f s to %.1f s", sun.time.from, sun.time.to);
    text += sunText;
  }
  return text;
}

// How a kind of place dresses its room and what its camera goes through, as
// shares of scenes (of pieces of furniture for `darkFurniture`).
struct Dressing {
  // The builders fill this struct by position, as in {0.2, 0.4, 0.3, 0.1, 0.25}. A field moved or
  // put in between would silently give the numbers of each kind another meaning.
  double darkFurniture = 0.1;  // black upholstery: no reading
  double windows = 0.3;        // one or two panes of glass in the walls
  double floorPatch = 0.3;     // a polished patch of floor (now and then a black rug)
  double bump = 0.1;           // the camera knocked once
  double timeOfFlight = 0.25;  // the second sensor profile
};

// What changes in the room while the scene runs, as shares of scenes.
struct Changes {
  // Filled by position as well: door, curtain, pushed, setDown. The stage adds a fifth value to
  // push a prop instead of a chair.
  double door = 0;     // a door of its own that swings open and shut
  double curtain = 0;  // drawn back or closed
  double pushed = 0;   // a chair or a prop pushed aside
  double setDown = 0;  // a crate set down (now and then taken away again)
  const char* pushedThing = "chair";
};

// Sunlight falls through a window onto the floor before it, in a third of the
// scenes with windows (a sunny day; a gallery or a shop front faces the sun
// part of the day), else from a skylight or an open side in one scene in
// twenty; for the whole scene or while a cloud lets it through.
void addSunlight(Site& site, Random& random, double length) {
  // A reference to the site's own scene, so the windows dress has just added are seen here. That
  // is why this has to run after them.
  const simcam::Scene& scene = site.scene();
  if (!random.chance(scene.windows.empty() ? 0.05 : 0.33)) return;
  FloorPoint a, b;
  if (!scene.windows.empty()) {
    const simcam::Window& window = random.pick(scene.windows);
    // Windows stand in the walls along the sides, so one of x and z stays.
    const bool alongX = window.from.z == window.to.z;
    // The direction from the window into the room: +1 from the near or the left wall, -1 from the
    // far or the right one. A window in the far wall at z = 9 with a depth of 2 lights the floor
    // from z = 8.8 to z = 7.
    const float inward = alongX ? (window.from.z == site.near() ? 1.0f : -1.0f) : (window.from.x == site.left() ? 1.0f : -1.0f);
    const float depth = metres(random.uniform(1.5, 3.5));
    a = alongX ? FloorPoint{window.from.x, window.from.z + inward * 0.2f} : FloorPoint{window.from.x + inward * 0.2f, window.from.z};
    b = alongX ? FloorPoint{window.to.x, window.from.z + inward * depth} : FloorPoint{window.from.x + inward * depth, window.to.z};
  } else {
    // With no window to start from, the light begins at a random place at least 0.5 m in front of
    // the camera's floor point and reaches 1 to 3 m further along x and z.
    const float x = metres(random.uniform(site.left(), site.right()));
    const float z = metres(random.uniform(std::max(site.near(), 0.5f), site.far()));
    a = {x, z};
    b = {x + metres(random.uniform(1, 3)), z + metres(random.uniform(1, 3))};
  }
  simcam::Sunlight sun;
  // For a far or right wall `a` and `b` come in falling order, so the corners are sorted here as
  // well as cut to the room.
  sun.from = quantised(FloorPoint{std::max(site.left(), std::min(a.x, b.x)), std::max(site.near(), std::min(a.z, b.z))});
  sun.to = quantised(FloorPoint{std::min(site.right(), std::max(a.x, b.x)), std::min(site.far(), std::max(a.z, b.z))});
  sun.time = {0, length};
  // In half of the cases the light lasts for a part of the scene. It begins in the first half and
  // stays for 5 s up to half the length: in 30 s it may start between 0 s and 15 s and last 5 to
  // 15 s. This needs a length of at least 10 s for the range to be in order; the shortest that the
  // kinds draw is 20 s.
  if (random.chance(0.5)) {
    sun.time.from = quantised(random.uniform(0, 0.5) * length, 0.1);
    sun.time.to = quantised(std::min(length, sun.time.from + random.uniform(5, 0.5 * length)), 0.1);
  }
  // A patch that begins at the right or far edge of the room is cut down to no area and is left
  // out.
  if (sun.from.x < sun.to.x && sun.from.z < sun.to.z) site.addSunlight(sun);
}

// Comes after the furniture of a kind, since the first loop darkens only boxes that already stand.
// The queue adds its counter later, so that counter keeps its material. Each feature draws its
// details only when its chance comes up, so changing a share can shift the draws that follow.
void dress(Site& site, Random& random, double length, const Dressing& dressing, const Changes& changes) {
  for (std::size_t i = 0; i < site.scene().boxes.size(); ++i) {
    if (random.chance(dressing.darkFurniture)) site.setBoxMaterial(i, simcam::Material::dark);
  }
  // A door of its own before the windows, which then keep clear of it; a
  // curtain after them, which may hang before one.
  if (random.chance(changes.door)) swingDoor(site, random, length);
  if (random.chance(dressing.windows)) {
    const int panes = random.integer(1, 2);
    for (int i = 0; i < panes; ++i) {
      // The side is drawn for each pane on its own, so two panes may be meant for the same wall.
      const Side sides[] = {Side::left, Side::right, Side::near, Side::far};
      site.addWindow(sides[random.integer(0, 3)], random);
    }
  }
  if (random.chance(dressing.floorPatch)) {
    // The centre of the patch; its corners are cut to the room below, so near a wall it comes out
    // smaller than the size drawn.
    const float x = metres(random.uniform(site.left(), site.right()));
    const float z = metres(random.uniform(std::max(site.near(), 0.5f), site.far()));
    const float width = metres(random.uniform(1, 3)), depth = metres(random.uniform(1, 3));
    // One patch in five is a black rug, the others are polished.
    const simcam::Material material = random.chance(0.2) ? simcam::Material::dark : simcam::Material::glossy;
    site.addFloorPatch({quantised(FloorPoint{std::max(site.left(), x - width / 2), std::max(site.near(), z - depth / 2)}),
                        quantised(FloorPoint{std::min(site.right(), x + width / 2), std::min(site.far(), z + depth / 2)}),
                        material});
  }
  if (random.chance(changes.curtain)) drawCurtain(site, random, length);
  if (random.chance(changes.pushed)) pushAside(site, random, length, changes.pushedThing);
  if (random.chance(changes.setDown)) setDown(site, random, length);
  addSunlight(site, random, length);
  if (random.chance(dressing.bump)) {
    simcam::CameraBump bump;
    // Between 30 % and 80 % of the scene, so there is a steady stretch both before and after the
    // knock: in 60 s it comes between 18 s and 48 s.
    bump.time = quantised(random.uniform(0.3, 0.8) * length, 0.1);
    bump.tilt = tenths(random.uniform(-3, 3));
    bump.roll = tenths(random.uniform(-2, 2));
    bump.pan = tenths(random.uniform(-3, 3));
    site.bump(bump);
  }
  if (random.chance(dressing.timeOfFlight)) site.setProfile(simcam::SensorProfile::timeOfFlight);
  // The device: one installation in seven loses frames (a camera on a USB bus
  // it shares, a small computer that falls behind), one in five has a clock
  // that jitters.
  const double dropped = random.chance(0.15) ? quantised(random.uniform(0.005, 0.03), 0.001) : 0;
  // Drawn and rounded in milliseconds, then kept in seconds: 1.3 ms becomes 0.0013. finish
  // multiplies by 1000 again for the note.
  const double jitter = random.chance(0.2) ? quantised(random.uniform(0.3, 2.0), 0.1) / 1000 : 0;
  // Called for a sound device too, with 0 for both.
  site.setDevice(dropped, jitter);
}

// Everything a kind draws before its people are placed.
struct Place {
  // Held by value, while Behaviours keeps a reference to it. The Place therefore has to outlive
  // the Behaviours made from it and must not be moved meanwhile.
  Site site;
  double length = 30;
  std::string name;  // "a gallery", "a shop", ...
};

Place drawPlace(Random& random, const simcam::CameraPose& camera, Range sensorRange, Range length, std::string name) {
  // Range, seed and length are drawn in statements of their own to fix their order; inside the
  // constructor's arguments it would be up to the compiler.
  const float range = metres(draw(random, sensorRange));
  // The seed for the sensor, kept to five digits at most. It is written with the scene, and
  // sameRoom checks that it comes back.
  const auto seed = static_cast<std::uint32_t>(random.next() % 100000);
  // A whole number of seconds.
  const double seconds = quantised(draw(random, length), 1);
  return {Site(camera, range, seed), seconds, std::move(name)};
}

// emptyShare is a fraction, shown as a percentage: 0.25 reads "25 %".
std::string busyText(const PeoplePlanner& planner) {
  char text[96];
  std::snprintf(text, sizeof text, "in view: %.1f people on average, nobody %.0f %% of the time", planner.meanInView(),
                100 * planner.emptyShare());
  return text;
}

// Copies the site's scene and adds what the site does not hold: people, length and the names of
// the truth files. The place is left unchanged.
GeneratedScene finish(const Place& place, const PeoplePlanner& planner, const std::string& kind, std::uint32_t number) {
  GeneratedScene generated;
  generated.scene = place.site.scene();
  generated.furniture = place.site.furniture();
  generated.changes = place.site.changes();
  int children = 0, fromStart = 0;
  for (const Planned& planned : planner.people()) {
    generated.scene.people.push_back(planned.person);
    // Roles stay in step with people: the role at an index belongs to the person at the same
    // index.
    generated.roles.push_back(planned.role);
    // For the note, anyone below 1.4 m counts as a child; the planner's people carry no such mark
    // here.
    children += planned.person.height < 1.4f;
    // Entering at 0 is not enough: someone who sets out at 0 from behind a door is not yet in
    // view, so the first place on the path has to be seen as well.
    fromStart += planned.person.enter == 0 && place.site.sees(planned.person.path.front().at, planned.person.height);
  }
  generated.scene.loopSeconds = place.length;
  // The object map is named only when something in the room moves; an empty name stands for none.
  generated.scene.truth = {"truth.txt", "truth.personmap", generated.scene.objects.empty() ? "" : "truth.objectmap"};
  const simcam::CameraPose& camera = generated.scene.camera;
  char cameraText[200];
  const bool timeOfFlight = generated.scene.sensor.profile == simcam::SensorProfile::timeOfFlight;
  // The text of the knock is a temporary string. It lives until the end of this whole statement,
  // so its c_str() is still valid while snprintf reads it; taken out into a pointer beforehand, it
  // would dangle.
  std::snprintf(cameraText, sizeof cameraText, "camera %.2f m high, tilt %.1f, roll %.1f%s; %s sensor, range %.2f m; %.0f s",
                camera.height, camera.tilt, camera.roll,
                generated.scene.cameraBumps.empty() ? "" : (", knocked at " + seconds(generated.scene.cameraBumps.front().time)).c_str(),
                timeOfFlight ? "time-of-flight" : "structured-light", generated.scene.sensor.range, place.length);
  std::string cameraNote = cameraText;
  const simcam::SensorModel& sensor = generated.scene.sensor;
  // The device is mentioned when either figure is above 0, and then both are printed, so one of
  // them may read 0.0.
  if (sensor.droppedFrames > 0 || sensor.clockJitter > 0) {
    char device[96];
    std::snprintf(device, sizeof device, "; the device loses %.1f %% of frames, its clock jitters by %.1f ms",
                  100 * sensor.droppedFrames, 1000 * sensor.clockJitter);
    cameraNote += device;
  }
  // The first note carries the kind and the number, which are all that is needed to draw the scene
  // again. The line about people has its own singular and plural, as plural() would give "persons"
  // and "childs"; none at all reads "0 people".
  generated.notes = {
      kind + " " + std::to_string(number) + ": written by crowdscope-scene-generate " + kind + " " +
          std::to_string(number) + " (regenerate it rather than edit it)",
      place.name + ", " + roomText(place.site),
      cameraNote,
      (planner.people().size() == 1 ? std::string("1 person") : std::to_string(planner.people().size()) + " people") + (children > 0 ? ", " + (children == 1 ? std::string("1 child") : std::to_string(children) + " children") : "") +
          (fromStart > 0 ? ", " + std::to_string(fromStart) + " in view from the first frame" : ""),
      busyText(planner),
  };
  return generated;
}

// The people of a place, drawn by the mix; nothing when too few of them fit.
std::optional<GeneratedScene> withPeople(Random& random, const Place& place, const Mix& mix, const std::string& kind,
                                         std::uint32_t number) {
  // The room has to be complete by now, since the planner and the behaviours are made from it and
  // place people in it as it is.
  PeoplePlanner planner(place.site, place.length);
  const Behaviours behaviours(place.site, place.length, mix.visitors);
  populate(random, planner, behaviours, random.integer(mix.fewest, mix.most), mix);
  if (mix.fillQuietTimes) fillEmptyTimes(random, planner, behaviours, mix);
  // Nothing is returned rather than a thin scene. generateScene then draws again from the camera
  // on, because a room that holds too few people would probably do so again.
  if (static_cast<int>(planner.people().size()) < mix.fewestKept) return std::nullopt;
  return finish(place, planner, kind, number);
}

using Build = std::function<std::optional<GeneratedScene>(Random&, const std::string&, std::uint32_t)>;

// Ties what is shown to the user to the function that builds the scene. A builder returns nothing
// when its draw does not work out.
struct Kind {
  KindInfo info;
  Build build;
};

std::optional<GeneratedScene> gallery(Random& random, const std::string& kind, std::uint32_t number) {
  const simcam::CameraPose camera = drawCamera(random, {2.2, 3.2}, {15, 35}, 3);
  Place place = drawPlace(random, camera, {6, 9}, {45, 75}, "a gallery");
  Site& site = place.site;
  setRoom(site, random, {8, 14}, {7, 12}, {0.3, 0.7}, {0.03, 0.1});
  // These walls get a door or none each. The near wall is added afterwards, because its least
  // number of doors depends on them: it asks for one when there is none yet, so that visitors have
  // a door to come through although no side is open.
  addWalls(site, random, {Side::left, Side::right, Side::far}, 0, 1, 2.8, 4.0);
  addWalls(site, random, {Side::near}, site.doors().empty() ? 1 : 0, 1, 3.0, 3.0);
  furnish(site, random, random.integer(1, 3), "plinth", [&](Random& r) {
    // One draw used for both width and depth makes the plinth square.
    const double side = r.uniform(0.5, 0.9);
    return boxAt(r, site, {side, side}, {side, side}, {0.9, 1.3}, {0, 45});
  });
  addBenches(site, random, random.integer(1, 2));
  addPillars(site, random, random.integer(0, 1));

  dress(site, random, place.length, {0.2, 0.4, 0.3, 0.1, 0.25}, {0.2, 0.15, 0.1, 0.05});

  Mix mix;
  mix.stopAndLook = 0.4, mix.walkThrough = 0.15, mix.standFromStart = 0.15, mix.pair = 0.15, mix.group = 0.1;
  mix.sit = 0.2, mix.lean = 0.05;
  mix.stops = 3, mix.longestStop = 12;
  mix.visitors.carrying = 0.2, mix.visitors.postures = 0.15;
  mix.fewest = 2, mix.most = 8, mix.fewestKept = 1;
  return withPeople(random, place, mix, kind, number);
}

std::optional<GeneratedScene> shop(Random& random, const std::string& kind, std::uint32_t number) {
  const simcam::CameraPose camera = drawCamera(random, {2.5, 3.5}, {30, 55}, 5);
  Place place = drawPlace(random, camera, {6, 8}, {40, 70}, "a shop");
  Site& site = place.site;
  setRoom(site, random, {6, 10}, {6, 10}, {0.2, 0.8}, {0.03, 0.1});
  addWalls(site, random, {Side::left, Side::right, Side::near}, 0, 1, 2.6, 3.2);
  // The same arrangement as in the gallery, but here the far wall is the one that makes up for a
  // missing door.
  addWalls(site, random, {Side::far}, site.doors().empty() ? 1 : 0, 1, 2.6, 3.2);
  // Drawn once, outside the function that draws a shelf, so that all shelves of a shop run the
  // same way and leave aisles between them. Drawn inside, each would turn on its own.
  const bool lengthwise = random.chance(0.5);
  furnish(site, random, random.integer(2, 4), "shelf", [&](Random& r) {
    const Range across{0.5, 0.7}, along{2, 4};
    // Yaw stays 0; swapping width and depth is what turns the shelves.
    return lengthwise ? boxAt(r, site, across, along, {1.3, 1.9}, {0, 0}) : boxAt(r, site, along, across, {1.3, 1.9}, {0, 0});
  });
  furnish(site, random, 1, "counter", [&](Random& r) {
    const double yaw = r.chance(0.5) ? 0 : 90;
    return boxAt(r, site, {1.2, 2.0}, {0.6, 0.6}, {1.0, 1.0}, {yaw, yaw});
  });

  dress(site, random, place.length, {0.15, 0.5, 0.3, 0.1, 0.25}, {0.25, 0.05, 0.05, 0.3});

  Mix mix;
  mix.stopAndLook = 0.6, mix.walkThrough = 0.2, mix.pair = 0.1, mix.standFromStart = 0.1;
  mix.stops = 3, mix.longestStop = 8;
  mix.visitors.carrying = 0.3, mix.visitors.postures = 0.35;
  mix.fewest = 2, mix.most = 8, mix.fewestKept = 1;
  return withPeople(random, place, mix, kind, number);
}

std::optional<GeneratedScene> stage(Random& random, const std::string& kind, std::uint32_t number) {
  const simcam::CameraPose camera = drawCamera(random, {0.8, 1.5}, {0, 12}, 5);
  Place place = drawPlace(random, camera, {7, 10}, {25, 50}, "a stage");
  Site& site = place.site;
  setRoom(site, random, {10, 16}, {8, 12}, {0.35, 0.65}, {0.05, 0.15});
  // The far wall is the backdrop. The other three sides stay open, so performers can come and go
  // without doors.
  addWalls(site, random, {Side::far}, 0, 1, 3.5, 6.0);
  furnish(site, random, random.integer(0, 2), "prop",
          [&](Random& r) { return boxAt(r, site, {0.5, 1.2}, {0.5, 1.2}, {0.4, 1.2}, {0, 90}); });

  dress(site, random, place.length, {0.3, 0, 0.3, 0.1, 0.25}, {0, 0.4, 0.3, 0.2, "prop"});

  Mix mix;
  mix.run = 0.25, mix.stopAndLook = 0.35, mix.standFromStart = 0.25, mix.pair = 0.15;
  mix.stops = 2, mix.longestStop = 8;
  // Gestures apply to people standing from the first frame, which is a quarter of the weight here,
  // so they are set high to show up often.
  mix.visitors.children = 0.1, mix.visitors.carrying = 0.05, mix.visitors.wheelchairs = 0, mix.visitors.gestures = 0.6;
  mix.fewest = 2, mix.most = 6, mix.fewestKept = 1;
  return withPeople(random, place, mix, kind, number);
}

std::optional<GeneratedScene> corridor(Random& random, const std::string& kind, std::uint32_t number) {
  const bool along = random.chance(0.6);
  // Seen along its length, a corridor needs a flatter look than one seen across its width of a few
  // metres.
  const simcam::CameraPose camera = drawCamera(random, {2.2, 3.0}, along ? Range{10, 35} : Range{30, 60}, 3);
  Place place = drawPlace(random, camera, {6, 10}, {20, 45}, along ? "a corridor seen from one end" : "a corridor seen from its side");
  Site& site = place.site;
  if (along) {
    // Drawn beforehand and given as both ends of the range, so that the corridor gets just this
    // width. The two ends stay without walls and are the ways in.
    const double width = random.uniform(2.2, 3.5);
    setRoom(site, random, {width, width}, {12, 20}, {0.35, 0.65}, {0.03, 0.03});
    addWalls(site, random, {Side::left, Side::right}, 0, 2, 2.5, 3.2);
  } else {
    const double width = random.uniform(2.5, 4.0);
    setRoom(site, random, {12, 20}, {width, width}, {0.4, 0.6}, {0.1, 0.1});
    // The wall behind the camera has no doors, so people come from the far wall or the open ends
    // on the left and right. The camera stands a tenth of the width from it, 0.25 to 0.4 m.
    addWalls(site, random, {Side::near}, 0, 0, 2.5, 3.2);
    addWalls(site, random, {Side::far}, 0, 2, 2.5, 3.2);
  }

  dress(site, random, place.length, {0, 0.3, 0.3, 0.1, 0.25}, {0.4, 0, 0, 0.1});

  Mix mix;
  mix.walkThrough = 0.5, mix.stopAndLook = 0.1, mix.run = 0.15, mix.pair = 0.2, mix.standFromStart = 0.05;
  mix.lean = 0.05;
  mix.stops = 1, mix.longestStop = 3;
  mix.visitors.carrying = 0.35, mix.visitors.wheelchairs = 0.05;
  mix.fewest = 4, mix.most = 12, mix.fewestKept = 2;
  return withPeople(random, place, mix, kind, number);
}

std::optional<GeneratedScene> queue(Random& random, const std::string& kind, std::uint32_t number) {
  const simcam::CameraPose camera = drawCamera(random, {2.2, 3.5}, {20, 45}, 4);
  Place place = drawPlace(random, camera, {6, 8}, {45, 90}, "a queue at a counter");
  Site& site = place.site;
  setRoom(site, random, {9, 13}, {7, 11}, {0.4, 0.6}, {0.03, 0.1});
  addWalls(site, random, {Side::left, Side::right, Side::far, Side::near}, 0, 1, 2.6, 3.4);
  // Done before the counter is placed, so the counter has to fit a room that already has its
  // windows, curtain and other changes.
  dress(site, random, place.length, {0.1, 0.3, 0.2, 0.1, 0.25}, {0.25, 0.05, 0.1, 0.1});
  // With each wall drawing 0 or 1 door, a room may end up with none. It is given up early, before
  // the search for a line.
  if (site.doors().empty()) return std::nullopt;

  // The counter stands to one side of the view; the line runs across it, in view.
  const float sideways = random.chance(0.5) ? 1.0f : -1.0f;
  const double slant = random.uniform(-0.3, 0.3);
  // A unit vector from the counter along the line: sine and cosine of one angle, with only the
  // sign of x changed. With the counter on the right and no slant it is (-1, 0). The slant of up
  // to 0.3 radians is about 17 degrees.
  const simcam::FloorPoint back{static_cast<float>(-sideways * std::cos(slant)), static_cast<float>(std::sin(slant))};
  simcam::FloorPoint head;
  bool seen = false;
  // Looks for a head of the line that is in view together with a point 3 m behind it, both for
  // someone 1.7 m tall. A head at (2, 4) without slant also needs (-1, 4) in view. After 40 misses
  // the whole draw is dropped.
  for (int attempt = 0; attempt < 40 && !seen; ++attempt) {
    const float x = metres(sideways * random.uniform(0.8, 2.5));
    head = {x, metres(random.uniform(1.5, 6))};
    seen = site.sees(head, 1.7f) && site.sees({head.x + 3 * back.x, head.z + 3 * back.z}, 1.7f);
  }
  if (!seen) return std::nullopt;
  // The centre lies 0.75 m in front of the first person, against the direction of the line. The
  // box is 0.6 m wide, so its face is about 0.45 m from them, which leaves room for a body.
  const simcam::Box counter{{metres(head.x - back.x * 0.75), metres(head.z - back.z * 0.75)}, 0.6f, 1.6f, 1.05f,
                            tenths(-slant * 57.29577951)};
  if (!site.addBox(counter, "counter")) return std::nullopt;

  // Made only now, when the counter stands, so that people are planned around it.
  PeoplePlanner planner(site, place.length);
  Mix mix;
  mix.walkThrough = 0.6, mix.pair = 0.2, mix.stopAndLook = 0.2;
  mix.visitors.carrying = 0.3, mix.visitors.wheelchairs = 0.04;
  const Behaviours behaviours(site, place.length, mix.visitors);
  bool queued = false;
  for (int attempt = 0; attempt < 30 && !queued; ++attempt) {
    // About one served every 7 s; fewer when a long line does not fit.
    const int served = std::clamp(static_cast<int>(place.length / 7) + random.integer(-1, 2) - attempt / 4, 3, 12);
    const std::optional<Group> line = behaviours.queue(random, head, back, served);
    queued = line && planner.add(*line, 2.0);
  }
  // The line is what makes this kind, so without one the scene is not kept, however well others
  // would fit.
  if (!queued) return std::nullopt;
  const int passing = random.integer(0, 3);
  // populate counts everyone in the scene, so those in line are added to the target. With 0
  // passing, the target is already met and it draws nothing.
  populate(random, planner, behaviours, static_cast<int>(planner.people().size()) + passing, mix);
  fillEmptyTimes(random, planner, behaviours, mix);
  return finish(place, planner, kind, number);
}

std::optional<GeneratedScene> crowd(Random& random, const std::string& kind, std::uint32_t number) {
  const simcam::CameraPose camera = drawCamera(random, {2.5, 4.5}, {25, 50}, 5);
  Place place = drawPlace(random, camera, {7, 10}, {30, 60}, "a crowded hall");
  Site& site = place.site;
  setRoom(site, random, {14, 20}, {12, 16}, {0.4, 0.6}, {0.05, 0.15});
  // In the other scenes no side has a wall, so people can come in from all around.
  if (random.chance(0.6)) addWalls(site, random, {Side::far}, 0, 2, 3.0, 5.0);
  addPillars(site, random, random.integer(0, 2));
  addBenches(site, random, random.integer(0, 2));

  dress(site, random, place.length, {0.1, 0.2, 0.3, 0.1, 0.25}, {0.1, 0.05, 0.15, 0.1});

  Mix mix;
  mix.walkThrough = 0.15, mix.stopAndLook = 0.3, mix.standFromStart = 0.2, mix.pair = 0.1, mix.group = 0.2, mix.run = 0.05;
  mix.sit = 0.1;
  mix.stops = 2, mix.longestStop = 15, mix.largestGroup = 4, mix.touching = 0.5;
  mix.visitors.carrying = 0.2;
  // Keeps as many as the lowest target, so a hall that cannot hold 10 people is drawn again
  // instead of passing as a crowd.
  mix.fewest = 10, mix.most = 16, mix.fewestKept = 10;
  return withPeople(random, place, mix, kind, number);
}

std::optional<GeneratedScene> topDown(Random& random, const std::string& kind, std::uint32_t number) {
  const simcam::CameraPose camera = drawCamera(random, {3.0, 4.5}, {70, 85}, 15);
  // Reaches at least 1.5 m beyond the camera's height, so that the floor is in range although the
  // camera is not quite plumb: from 4.5 m up, the range is 6 m or more.
  const double range = std::max(camera.height + 1.5, random.uniform(5, 7));
  Place place = drawPlace(random, camera, {range, range}, {20, 45}, "a floor seen from above");
  Site& site = place.site;
  // The camera hangs near the middle of the room in both directions, not close to the near wall as
  // in the other named kinds.
  setRoom(site, random, {6, 10}, {6, 10}, {0.35, 0.65}, {0.35, 0.65});
  for (const Side side : {Side::left, Side::right, Side::near, Side::far}) {
    // One call for each side, so every wall that is drawn also has a height of its own.
    if (random.chance(0.5)) addWalls(site, random, {side}, 0, 1, 2.6, 3.0);
  }
  addBenches(site, random, random.integer(0, 1));

  dress(site, random, place.length, {0.1, 0.1, 0.3, 0.15, 0.3}, {0.1, 0, 0.2, 0.1});

  Mix mix;
  mix.walkThrough = 0.3, mix.stopAndLook = 0.2, mix.pair = 0.15, mix.standFromStart = 0.15, mix.run = 0.1, mix.group = 0.1;
  mix.sit = 0.1, mix.lean = 0.05;
  mix.stops = 2, mix.longestStop = 6;
  mix.visitors.children = 0.2, mix.visitors.carrying = 0.25, mix.visitors.postures = 0.25;
  mix.fewest = 2, mix.most = 8, mix.fewestKept = 1;
  return withPeople(random, place, mix, kind, number);
}

// Anything an installation may be: the camera anywhere in its envelope (a low
// camera looks about level, a high one may look straight down), rooms of any
// size, walled or open, furniture of any size, 0 to 16 people doing anything.
std::optional<GeneratedScene> anything(Random& random, const std::string& kind, std::uint32_t number) {
  const double height = random.uniform(0.8, 4.5);
  // The limit of the tilt grows evenly with height: 20 degrees at 0.8 m, 52.5 at 2.65 m and 85 at
  // 4.5 m. The height is drawn first and then passed as a fixed range, because the tilt depends on
  // it.
  const double steepest = 20 + (height - 0.8) / 3.7 * 65;
  const simcam::CameraPose camera = drawCamera(random, {height, height}, {0, steepest}, 15);
  Place place = drawPlace(random, camera, {4, 10}, {20, 70}, "a room");
  Site& site = place.site;
  setRoom(site, random, {4, 20}, {4, 16}, {0.1, 0.9}, {0.03, 0.6});
  for (const Side side : {Side::left, Side::right, Side::near, Side::far}) {
    if (random.chance(0.6)) addWalls(site, random, {side}, 0, 2, 2.4, 5.0);
  }
  furnish(site, random, random.integer(0, 4), "box",
          [&](Random& r) { return boxAt(r, site, {0.3, 3}, {0.3, 1.5}, {0.3, 2.0}, {0, 90}); });
  addPillars(site, random, random.integer(0, 2));

  dress(site, random, place.length, {0.2, 0.3, 0.3, 0.2, 0.4}, {0.2, 0.15, 0.2, 0.15});

  Mix mix;
  mix.walkThrough = 1, mix.stopAndLook = 1, mix.run = 0.5, mix.standFromStart = 1, mix.pair = 0.7, mix.group = 0.7;
  mix.sit = 0.3, mix.lean = 0.3;
  mix.stops = 3, mix.longestStop = 10, mix.largestGroup = 5, mix.touching = 0.5;
  // By position: children, carrying, wheelchairs, postures, gestures.
  mix.visitors = {0.2, 0.3, 0.04, 0.25, 0.25};
  // With nobody required and quiet times left alone, an empty room is a valid scene here, and this
  // builder does not turn down a draw.
  mix.fewest = 0, mix.most = 16, mix.fewestKept = 0;
  mix.fillQuietTimes = false;
  return withPeople(random, place, mix, kind, number);
}

// Built once, on first use, and listed in this order by kinds(). The name is more than a label:
// generateScene looks it up and seeds from it, so renaming a kind gives other scenes for the same
// numbers.
const std::vector<Kind>& kindTable() {
  static const std::vector<Kind> table = {
      {{"gallery", "a walled gallery with plinths and benches; 2 to 8 visitors who stop and look, pairs, small groups"}, gallery},
      {{"shop", "a shop with shelves and a counter, a steep camera; 2 to 8 shoppers stopping along the aisles"}, shop},
      {{"stage", "a low, level camera before a stage open at both wings; 2 to 6 performers walking, running, standing"}, stage},
      {{"corridor", "a corridor seen from one end or from its side; 4 to 12 people passing each other, some running"}, corridor},
      {{"queue", "a line of people at a counter, served one by one, 3 to 12 through the scene, others passing"}, queue},
      {{"crowd", "a large hall with 10 to 16 people walking, standing, in pairs and groups"}, crowd},
      {{"top-down", "a camera 3 to 4.5 m up looking almost straight down; 2 to 8 people from every side"}, topDown},
      {{"random", "anything in the envelope of installations: camera 0.8 to 4.5 m, tilt 0 to 85, roll up to 15, range 4 to 10 m; any room; 0 to 16 people"}, anything},
  };
  return table;
}

// Declared ahead because the comparison of waypoints below needs it before it is defined.
bool same(FloorPoint a, FloorPoint b);

// A seat matters only to someone who sits, so a value left over at another waypoint is not taken
// for a difference.
bool same(const simcam::Waypoint& a, const simcam::Waypoint& b) {
  return same(a.at, b.at) && a.wait == b.wait && a.posture == b.posture &&
         (a.posture != simcam::Posture::sit || a.seat == b.seat) && a.face == b.face && a.arms == b.arms;
}

// Numbers are compared exactly, without a tolerance, so a value that loses digits in the file is
// caught. A field added to Person has to be added here too, or its loss would go unnoticed.
bool same(const simcam::Person& a, const simcam::Person& b) {
  const simcam::Carried &x = a.carries, &y = b.carries;
  bool path = a.path.size() == b.path.size();
  for (std::size_t i = 0; path && i < a.path.size(); ++i) path = same(a.path[i], b.path[i]);
  return path && a.id == b.id && a.height == b.height && a.build == b.build && a.speed == b.speed &&
         a.enter == b.enter && a.leave == b.leave && a.repeat == b.repeat && a.arms == b.arms &&
         a.holdsHandOf == b.holdsHandOf && x.bag == y.bag && x.backpack == y.backpack && x.suitcase == y.suitcase &&
         x.pushchair == y.pushchair && x.wheelchair == y.wheelchair && a.top == b.top && a.trousers == b.trousers &&
         a.hair == b.hair;
}

bool same(FloorPoint a, FloorPoint b) { return a.x == b.x && a.z == b.z; }

bool same(const simcam::ObjectPlace& a, const simcam::ObjectPlace& b) {
  return same(a.at, b.at) && a.yaw == b.yaw && a.open == b.open;
}

bool same(const simcam::MovingObject& a, const simcam::MovingObject& b) {
  // This local name hides the functions called same, which is why they are called as scenes::same
  // in here.
  bool same = a.kind == b.kind && a.width == b.width && a.depth == b.depth && a.height == b.height &&
              scenes::same(a.from, b.from) && scenes::same(a.to, b.to) && a.material == b.material &&
              a.enter == b.enter && a.leave == b.leave && scenes::same(a.start, b.start) && a.moves.size() == b.moves.size();
  for (std::size_t i = 0; same && i < a.moves.size(); ++i) {
    same = a.moves[i].time == b.moves[i].time && scenes::same(a.moves[i].place, b.moves[i].place);
  }
  return same;
}

// The room, the camera and the sensor, as far as the generator sets them.
bool sameRoom(const simcam::Scene& a, const simcam::Scene& b) {
  // The single values and the sizes of all lists come first. The loops below run only while
  // everything matches, so indexing `b` by the size of `a` stays in bounds.
  bool same = a.camera.height == b.camera.height && a.camera.tilt == b.camera.tilt && a.camera.roll == b.camera.roll &&
              a.sensor.profile == b.sensor.profile && a.sensor.seed == b.sensor.seed && a.sensor.range == b.sensor.range &&
              a.loopSeconds == b.loopSeconds && a.paced == b.paced && a.walls.size() == b.walls.size() &&
              a.boxes.size() == b.boxes.size() && a.pillars.size() == b.pillars.size() &&
              a.windows.size() == b.windows.size() && a.floorPatches.size() == b.floorPatches.size() &&
              a.cameraBumps.size() == b.cameraBumps.size() && a.sunlight.size() == b.sunlight.size() &&
              a.objects.size() == b.objects.size() && a.sensor.droppedFrames == b.sensor.droppedFrames &&
              a.sensor.clockJitter == b.sensor.clockJitter;
  for (std::size_t i = 0; same && i < a.walls.size(); ++i) {
    const simcam::Wall &x = a.walls[i], &y = b.walls[i];
    same = scenes::same(x.from, y.from) && scenes::same(x.to, y.to) && x.height == y.height && x.material == y.material;
  }
  for (std::size_t i = 0; same && i < a.boxes.size(); ++i) {
    const simcam::Box &x = a.boxes[i], &y = b.boxes[i];
    same = scenes::same(x.center, y.center) && x.width == y.width && x.depth == y.depth && x.height == y.height &&
           x.yaw == y.yaw && x.material == y.material;
  }
  for (std::size_t i = 0; same && i < a.pillars.size(); ++i) {
    const simcam::Pillar &x = a.pillars[i], &y = b.pillars[i];
    same = scenes::same(x.center, y.center) && x.radius == y.radius && x.height == y.height && x.material == y.material;
  }
  for (std::size_t i = 0; same && i < a.windows.size(); ++i) {
    const simcam::Window &x = a.windows[i], &y = b.windows[i];
    same = scenes::same(x.from, y.from) && scenes::same(x.to, y.to) && x.bottom == y.bottom && x.top == y.top;
  }
  for (std::size_t i = 0; same && i < a.floorPatches.size(); ++i) {
    const simcam::FloorPatch &x = a.floorPatches[i], &y = b.floorPatches[i];
    same = scenes::same(x.from, y.from) && scenes::same(x.to, y.to) && x.material == y.material;
  }
  for (std::size_t i = 0; same && i < a.sunlight.size(); ++i) {
    const simcam::Sunlight &x = a.sunlight[i], &y = b.sunlight[i];
    same = scenes::same(x.from, y.from) && scenes::same(x.to, y.to) && x.time.from == y.time.from && x.time.to == y.time.to;
  }
  for (std::size_t i = 0; same && i < a.objects.size(); ++i) same = scenes::same(a.objects[i], b.objects[i]);
  for (std::size_t i = 0; same && i < a.cameraBumps.size(); ++i) {
    const simcam::CameraBump &x = a.cameraBumps[i], &y = b.cameraBumps[i];
    same = x.time == y.time && x.tilt == y.tilt && x.roll == y.roll && x.pan == y.pan;
  }
  return same;
}

// The generator checks its own work: the file, read back, holds the room and
// the people as planned, and none of them walks through another or the room.
void checkReadBack(const std::string& text, const std::string& name, const simcam::Scene& planned) {
  // What follows works on the scene as read back, not on the plan. A file that does not parse
  // fails here already.
  const simcam::Scene scene = simcam::parseScene(text, name);
  if (!sameRoom(scene, planned)) throw std::logic_error(name + ": the room is not as planned once written");
  if (scene.people.size() != planned.people.size()) throw std::logic_error(name + ": people lost in writing");
  // People are matched by position, so writing has to keep their order as well.
  for (std::size_t i = 0; i < scene.people.size(); ++i) {
    if (!same(scene.people[i], planned.people[i])) {
      throw std::logic_error(name + ": person " + std::to_string(planned.people[i].id) + " is not as planned once written");
    }
  }
  // Searched in the scene as read, over its full length, so an overlap that is there only after
  // writing counts too. Failures here are logic errors and generateScene does not catch them: they
  // stop the run rather than lead to another draw.
  const std::vector<simcam::Collision> collisions = simcam::findCollisions(scene, scene.loopSeconds);
  if (!collisions.empty()) throw std::logic_error(name + ": " + collisions.front().describe());
}

}  // namespace

const std::vector<KindInfo>& kinds() {
  // Copied once from the table, leaving out the builders. The list lives as long as the program,
  // so callers may keep the reference.
  static const std::vector<KindInfo> list = [] {
    std::vector<KindInfo> infos;
    for (const Kind& kind : kindTable()) infos.push_back(kind.info);
    return infos;
  }();
  return list;
}

std::string generateScene(const std::string& kind, std::uint32_t number) {
  const auto found = std::find_if(kindTable().begin(), kindTable().end(), [&](const Kind& k) { return k.info.name == kind; });
  // An unknown name is the caller's mistake and is reported before anything is drawn.
  if (found == kindTable().end()) throw std::invalid_argument("no kind of scene called '" + kind + "'");
  // Seeded by kind and number together, so the same pair starts from the same state in each run.
  Random random(sceneSeed(kind.c_str(), number));
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Each attempt gets a generator split off for it, so the number of draws a failed attempt used
    // up does not affect the attempts after it.
    Random draw = random.split();
    const std::optional<GeneratedScene> generated = found->build(draw, kind, number);
    if (!generated) continue;
    const std::string text = sceneText(*generated);
    checkReadBack(text, kind + "-" + std::to_string(number), generated->scene);
    return text;
  }
  // Reached only when all 50 attempts gave nothing.
  throw std::runtime_error("cannot generate " + kind + " " + std::to_string(number) + ": no draw gave a scene of that kind");
}

}  // namespace crowdscope::scenes
