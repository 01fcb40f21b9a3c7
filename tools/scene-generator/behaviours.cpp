/*
 * Composes the people of a scene as Groups of planned persons, each with a body, timed waypoints
 * and a note in words. A behaviour draws its people, finds them a place, joins it to ways in and
 * out whose outer ends the camera cannot see, and writes the note last, from what was really
 * drawn. The searches make a limited number of tries, so a behaviour may return nullopt, and the
 * caller gets no half-built group. The methods are const and share the site, the visitors' chances
 * and the scene's length; only the random generator moves on, even after a failure.
 */
#include "behaviours.h"
#include "simcam/scene_check.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plan_values.h"
#include "simcam/pinhole.h"
#include "simcam/scene_queries.h"

namespace crowdscope::scenes {

namespace {

// Adds up the straight legs; fewer than two points give 0. Divided by a person's speed, this is
// the walking time from which standingGroup and queue work out arrivals.
double walkLength(const std::vector<FloorPoint>& points) {
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) total += distance(points[i - 1], points[i]);
  return total;
}

// The waypoints get a wait of 0, so the person passes them without stopping. Rounding here also
// covers points that were not rounded before, such as the places beside a pair's route.
void append(simcam::Person& person, const std::vector<FloorPoint>& points) {
  for (const FloorPoint p : points) person.path.push_back({quantised(p), 0});
}

std::vector<FloorPoint> reversed(std::vector<FloorPoint> points) {
  std::reverse(points.begin(), points.end());
  return points;
}

// Where a place out of view lies as the camera sees it: "the left", "behind the camera".
std::string sideOfImage(const Site& site, FloorPoint p) {
  // Judges the point 1 m above the floor, not the feet. Depth is tested before the picture's
  // edges, because for a point behind the camera the projected left and right mean nothing.
  const simcam::Vec3 image = simcam::imagePoint(site.scene().camera, {p.x, 1.0f, p.z});
  if (image.z <= 0) return "behind the camera";
  if (image.z > site.scene().sensor.range * 1000) return "beyond the range";
  if (image.x < 0) return "the left";
  if (image.x > simcam::kWidth) return "the right";
  if (image.y < 0) return "the far side";
  if (image.y > simcam::kHeight) return "below the picture";
  return "out of sight";
}

// For the scene file's notes: "from the left", "through a door on the right".
std::string way(const Site& site, FloorPoint p, const char* direction) {
  // Left and right come before near and far, so a point beyond a corner counts as left or right. A
  // point inside the room ends up as far, which does no harm, as insideRoom is asked before the
  // side is used.
  const Side side = p.x < site.left() ? Side::left : p.x > site.right() ? Side::right : p.z < site.near() ? Side::near : Side::far;
  const std::string where = sideOfImage(site, p);
  // Outside the room and beyond a side that is not open, the only way through is a door. The
  // bracket is dropped when the camera's view gives no better word than "out of sight".
  if (!site.insideRoom(p) && !site.open(side)) return "through a door" + (where == "out of sight" ? "" : " (" + where + ")");
  return direction + std::string(" ") + where;
}

std::string comingFrom(const Site& site, FloorPoint p) { return way(site, p, "from"); }
std::string goingTo(const Site& site, FloorPoint p) { return way(site, p, "to"); }

std::string ordinal(int n) {
  // The test on n % 100 keeps the teens regular: 21 gives "21st", but 11 gives "11th" and 112
  // gives "112th".
  const char* suffix = n % 10 == 1 && n % 100 != 11 ? "st" : n % 10 == 2 && n % 100 != 12 ? "nd" : n % 10 == 3 && n % 100 != 13 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

std::string times(int n) { return n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times"; }

constexpr double kPi = 3.14159265358979;

// A direction as the scene file's `face`: degrees clockwise from +z seen from above.
float facingDegrees(FloorPoint direction) { return tenths(std::atan2(direction.x, direction.z) * 180 / kPi); }

// A backpack does not count, so its wearer may still wave or hold hands.
bool handsFree(const simcam::Carried& carries) {
  return !carries.bag && !carries.suitcase && !carries.pushchair && !carries.wheelchair;
}

bool rolls(const simcam::Carried& carries) { return carries.suitcase || carries.pushchair || carries.wheelchair; }

// Who a note is about: "a child", "with a suitcase", "in a wheelchair".
std::string who(const simcam::Person& person) {
  // Builds the text from left to right, and each part looks at whether something stands before it
  // to choose its joining words. A child with a suitcase and a dark top gives "a child with a
  // suitcase, in a dark top"; an adult with nothing notable gives an empty text.
  std::string text = person.height < 1.4f ? "a child" : "";
  const simcam::Carried& carries = person.carries;
  // A wheelchair ends the description; other things carried and dark clothes are then not
  // mentioned.
  if (carries.wheelchair) return text + (text.empty() ? "" : " ") + "in a wheelchair";
  std::string with;
  const std::pair<bool, const char*> things[] = {
      {carries.bag, "a bag"}, {carries.backpack, "a backpack"}, {carries.suitcase, "a suitcase"}, {carries.pushchair, "a pushchair"}};
  for (const auto& [has, name] : things) {
    if (has) with += (with.empty() ? "" : " and ") + std::string(name);
  }
  if (!with.empty()) text += (text.empty() ? "with " : " with ") + with;
  const bool top = person.top == simcam::Material::dark, trousers = person.trousers == simcam::Material::dark;
  if (top || trousers) {
    text += (text.empty() ? "in " : ", in ") + std::string(top && trousers ? "dark clothes" : top ? "a dark top" : "dark trousers");
  }
  if (person.hair == simcam::Material::dark) text += text.empty() ? "with black hair" : ", with black hair";
  return text;
}

std::string noted(const simcam::Person& person, const std::string& action) {
  // Without a description the action stands alone, so that no note begins with a colon.
  const std::string about = who(person);
  return about.empty() ? action : about + ": " + action;
}

}  // namespace

// Draws a kind of entrance and its points until one fits, and returns them from the outside
// inwards. The target `to` is not among them; callers add it themselves. An empty list means that
// 30 tries found nothing.
std::vector<FloorPoint> Behaviours::wayIn(Random& random, float height, float radius, FloorPoint to) const {
  enum Way { door, openSide, room };
  // Starting inside the room is always a candidate, so there is something to pick even without
  // doors or open sides. The open sides together count as one entry, however many there are.
  std::vector<Way> ways{room};
  if (!site_.doors().empty()) ways.push_back(door);
  for (const Side side : {Side::left, Side::right, Side::near, Side::far}) {
    if (site_.open(side)) {
      ways.push_back(openSide);
      break;
    }
  }
  for (int attempt = 0; attempt < 30; ++attempt) {
    std::vector<FloorPoint> points;
    switch (random.pick(ways)) {
      case door: {
        const Door& d = random.pick(site_.doors());
        const float outside = static_cast<float>(random.uniform(1.2, 2.5));
        // One point outside the door and one 0.7 inside it, both on the line through its centre,
        // so that the person crosses the opening squarely. With the centre at z = 5, outward +z
        // and outside = 2, they lie at z = 7 and z = 4.3.
        points = {{d.centre.x + outside * d.outward.x, d.centre.z + outside * d.outward.z},
                  {d.centre.x - 0.7f * d.outward.x, d.centre.z - 0.7f * d.outward.z}};
        break;
      }
      case openSide: {
        std::vector<Side> open;
        for (const Side side : {Side::left, Side::right, Side::near, Side::far}) {
          if (site_.open(side)) open.push_back(side);
        }
        const Side side = random.pick(open);
        const float beyond = static_cast<float>(random.uniform(0.6, 2.5));
        const float x = static_cast<float>(random.uniform(site_.left() + radius, site_.right() - radius));
        const float z = static_cast<float>(random.uniform(site_.near() + radius, site_.far() - radius));
        // Both coordinates were drawn within the room; the chosen side replaces one of them with a
        // place 0.6 to 2.5 beyond it.
        points = {side == Side::left    ? FloorPoint{site_.left() - beyond, z}
                  : side == Side::right ? FloorPoint{site_.right() + beyond, z}
                  : side == Side::near  ? FloorPoint{x, site_.near() - beyond}
                                        : FloorPoint{x, site_.far() + beyond}};
        break;
      }
      case room:
        points = {{static_cast<float>(random.uniform(site_.left() + radius + 0.1, site_.right() - radius - 0.1)),
                   static_cast<float>(random.uniform(site_.near() + radius + 0.1, site_.far() - radius - 0.1))}};
        break;
    }
    // Rounded before the tests, so that what is tested is exactly what append later writes.
    for (FloorPoint& p : points) p = quantised(p);
    // The start must be hidden, or the person would appear in the middle of the picture, and must
    // have room for the body. The last point must have a clear straight path to the target.
    if (site_.hides(points.front(), height, radius) && site_.clear(points.front(), radius) &&
        site_.clearPath(points.back(), to, radius)) {
      return points;
    }
  }
  return {};
}

std::vector<FloorPoint> Behaviours::wayOut(Random& random, float height, float radius, FloorPoint from) const {
  // A way out is a way in walked backwards, so it ends hidden and begins after `from`, which is
  // not included. The points are drawn anew, so a person need not leave where they came in.
  return reversed(wayIn(random, height, radius, from));
}

// Keeps 0.2 more than the radius from the room's edges and asks for 0.15 more around the body, so
// that a place is never a tight fit. After 40 tries it gives up.
std::optional<FloorPoint> Behaviours::placeInView(Random& random, float height, float radius) const {
  for (int attempt = 0; attempt < 40; ++attempt) {
    const FloorPoint p = quantised(FloorPoint{
        static_cast<float>(random.uniform(site_.left() + radius + 0.2, site_.right() - radius - 0.2)),
        static_cast<float>(random.uniform(site_.near() + radius + 0.2, site_.far() - radius - 0.2))});
    if (site_.sees(p, height) && site_.clear(p, radius + 0.15f)) return p;
  }
  return std::nullopt;
}

// Draws an adult or child and at most one kind of load. The radius is worked out last because it
// depends on what is carried; a caller that changes `carries` afterwards must work it out again.
Planned Behaviours::someone(Random& random) const {
  Planned planned{drawBody(random, visitors_.children), 0, ""};
  simcam::Person& person = planned.person;
  const bool child = person.height < 1.4f;
  // Only adults get a wheelchair, and having one rules out the loads below.
  if (!child && random.chance(visitors_.wheelchairs)) {
    person.carries.wheelchair = true;
    person.speed = metres(random.uniform(0.7, 1.2));
  } else if (random.chance(visitors_.carrying)) {
    const double thing = random.uniform(0, 1);
    simcam::Carried& carries = person.carries;
    // One draw is split into bands. For adults 30 % get a backpack, 25 % a bag, 20 % a suitcase,
    // 12 % a pushchair and the last 13 % backpack and bag; 0.6, for example, is a suitcase. A
    // child who carries something gets a backpack whatever the draw.
    if (child || thing < 0.3) {
      carries.backpack = true;
    } else if (thing < 0.55) {
      carries.bag = true;
    } else if (thing < 0.75) {
      carries.suitcase = true;
    } else if (thing < 0.87) {
      carries.pushchair = true;
    } else {
      carries.backpack = carries.bag = true;
    }
  }
  planned.radius = personalSpace(person);
  return planned;
}

// May give a stop a posture or a direction to look, but leaves waits under 2 seconds as they are.
void Behaviours::stopAt(Random& random, const simcam::Person& person, simcam::Waypoint& stop) const {
  if (stop.wait < 2) return;
  const double draw = random.uniform(0, 1);
  // One draw serves both cases: with postures at 0.1, below 0.1 the person crouches or bends, and
  // from 0.1 to 0.2 they turn. A wheelchair user drawn below 0.1 falls to the second test, but
  // rolls() excludes them there too, so they just wait.
  if (draw < visitors_.postures && !person.carries.wheelchair) {
    stop.posture = random.chance(0.5) ? simcam::Posture::crouch : simcam::Posture::bend;
  } else if (draw < 2 * visitors_.postures && !rolls(person.carries)) {
    stop.face = tenths(random.uniform(0, 360));
  }
}

double Behaviours::enterTime(Random& random) const {
  if (random.chance(0.15)) return 0;  // already walking when the scene starts
  // The last 8 seconds are kept free of entries, so that there is time to be seen: a scene of 30
  // allows entries up to 22. The floor of 0.5 keeps the range valid in short scenes.
  return quantised(random.uniform(0, std::max(0.5, length_ - 8)), 0.1);
}

// Plans a walk through one or more places in view. The places are drawn first, since the way in
// must reach the first of them and the way out must start from the last. A given `enter` replaces
// the random entry time.
std::optional<Group> Behaviours::walker(Random& random, int stops, double longestStop,
                                       std::optional<double> enter) const {
  Planned planned = someone(random);
  simcam::Person& person = planned.person;
  // Through at least one place in view, so that the walk crosses it.
  std::vector<simcam::Waypoint> places;
  int stood = 0;
  // With stops = 0 there is still one place, passed without waiting, so that the walk leads
  // through the picture.
  for (int i = 0; i < std::max(1, stops); ++i) {
    const std::optional<FloorPoint> place = placeInView(random, person.height, planned.radius);
    if (!place) return std::nullopt;
    // Even when stops are asked for, about three in ten places are only passed. Those have a wait
    // of 0, so stopAt leaves them alone and `stood` does not count them.
    simcam::Waypoint stop{*place, stops == 0 || random.chance(0.3) ? 0 : quantised(random.uniform(1, longestStop), 0.1)};
    stopAt(random, person, stop);
    stood += stop.wait > 0;
    places.push_back(stop);
  }
  const std::vector<FloorPoint> in = wayIn(random, person.height, planned.radius, places.front().at);
  const std::vector<FloorPoint> out = wayOut(random, person.height, planned.radius, places.back().at);
  if (in.empty() || out.empty()) return std::nullopt;
  append(person, in);
  person.path.insert(person.path.end(), places.begin(), places.end());
  append(person, out);
  person.enter = enter ? quantised(*enter, 0.1) : enterTime(random);
  std::string doing;
  for (const simcam::Waypoint& stop : places) {
    const char* what = stop.posture == simcam::Posture::crouch ? ", crouches"
                       : stop.posture == simcam::Posture::bend ? ", bends down"
                       : stop.face                             ? ", turns to look"
                                                               : "";
    // Names each action once. For a plain stop `what` is empty, and since an empty text is found
    // in any string, nothing is added.
    if (doing.find(what) == std::string::npos) doing += what;
  }
  planned.role = noted(person, "walks in " + comingFrom(site_, in.front()) + (stood > 0 ? ", stops " + times(stood) : "") +
                                   doing + ", leaves " + goingTo(site_, out.back()));
  return Group{planned};
}

std::optional<Group> Behaviours::runner(Random& random) const {
  Planned planned = someone(random);
  simcam::Person& person = planned.person;
  // This also clears a wheelchair, so the speed is drawn anew and the radius worked out again
  // below before any place is looked for.
  person.carries = {};  // nobody runs with a suitcase or a pushchair
  person.speed = metres(random.uniform(2.5, 4.0));
  planned.radius = personalSpace(person);
  const std::optional<FloorPoint> place = placeInView(random, person.height, planned.radius);
  if (!place) return std::nullopt;
  const std::vector<FloorPoint> in = wayIn(random, person.height, planned.radius, *place);
  const std::vector<FloorPoint> out = wayOut(random, person.height, planned.radius, *place);
  if (in.empty() || out.empty()) return std::nullopt;
  append(person, in);
  person.path.push_back({*place, 0});
  append(person, out);
  person.enter = enterTime(random);
  planned.role = noted(person, "runs in " + comingFrom(site_, in.front()) + ", out " + goingTo(site_, out.back()));
  return Group{planned};
}

// The path starts at the standing place itself, with no way in and no entry time set here, so the
// person is there from the first frame.
std::optional<Group> Behaviours::standerFromStart(Random& random) const {
  Planned planned = someone(random);
  simcam::Person& person = planned.person;
  const std::optional<FloorPoint> place = placeInView(random, person.height, planned.radius);
  if (!place) return std::nullopt;
  simcam::Waypoint stand{*place, 0};
  std::string doing = "stands still";
  // Either a gesture or one of stopAt's postures, not both.
  if (handsFree(person.carries) && random.chance(visitors_.gestures)) {
    static constexpr std::pair<simcam::ArmPose, const char*> kGestures[] = {
        {simcam::ArmPose::wave, "waves"}, {simcam::ArmPose::point, "points"},
        {simcam::ArmPose::raise, "raises the arms"}, {simcam::ArmPose::out, "holds the arms out"}};
    const auto& [arms, what] = kGestures[random.integer(0, 3)];
    stand.arms = arms;
    doing = what;
  } else {
    stand.wait = 2;  // long enough for stopAt to give a posture
    stopAt(random, person, stand);
    if (stand.posture == simcam::Posture::crouch) doing = "crouches";
    if (stand.posture == simcam::Posture::bend) doing = "bends down";
    if (stand.face) doing = "stands turned aside";
  }
  if (random.chance(0.5)) {
    // One second longer than the scene, so the wait does not end within it; the person needs no
    // way out.
    stand.wait = quantised(length_ + 1, 0.1);
    person.path.push_back(stand);
    planned.role = noted(person, doing + " from the first frame to the end");
  } else {
    // This replaces the wait of 2 set for stopAt. In a scene of 20 the person leaves after 3 to 14
    // seconds; the floor of 4 keeps the range valid in scenes shorter than 10.
    stand.wait = quantised(random.uniform(3, std::max(4.0, length_ - 6)), 0.1);
    const std::vector<FloorPoint> out = wayOut(random, person.height, planned.radius, *place);
    if (out.empty()) return std::nullopt;
    person.path.push_back(stand);
    append(person, out);
    planned.role = noted(person, doing + " from the first frame, leaves after " + seconds(stand.wait) + " " +
                                     goingTo(site_, out.back()));
  }
  return Group{planned};
}

// Plans one route for the first person and shifts it sideways for the second. The places are
// searched with the taller height and the larger radius, so that the tests suit either of the two.
std::optional<Group> Behaviours::pair(Random& random) const {
  Planned first = someone(random);
  Planned second{drawBody(random, 0.4), 0, ""};  // a child now and then, whatever the place
  second.radius = personalSpace(second.person);
  const float tallest = std::max(first.person.height, second.person.height);
  // Something rolling gets 0.6 more room on the shared route.
  const float radius = std::max(first.radius, second.radius) + (rolls(first.person.carries) ? 0.6f : 0.0f);
  const std::optional<FloorPoint> middle = placeInView(random, tallest, radius);
  if (!middle) return std::nullopt;
  std::vector<FloorPoint> route = wayIn(random, tallest, radius, *middle);
  const std::vector<FloorPoint> out = wayOut(random, tallest, radius, *middle);
  if (route.empty() || out.empty()) return std::nullopt;
  route.push_back(*middle);
  route.insert(route.end(), out.begin(), out.end());

  // The second walks beside the first, to their right, at the pace of the
  // slower; within reach, often hand in hand.
  const float apart = first.radius + second.radius + 0.08f;
  const float speed = std::min(first.person.speed, second.person.speed);
  const double enter = enterTime(random);
  std::vector<FloorPoint> beside;
  for (std::size_t i = 0; i < route.size(); ++i) {
    // The walking direction at a point is taken from the point before to the point after it; at
    // the ends of the route the point itself stands in for the missing neighbour.
    const FloorPoint from = route[i == 0 ? 0 : i - 1], to = route[i + 1 < route.size() ? i + 1 : i];
    // The lower limit avoids a division by zero when both neighbours are the same place.
    const float length = std::max(distance(from, to), 1e-3f);
    // A quarter turn to the right of the walk: heading along +z gives (1, 0), so with apart = 0.6
    // the point (2, 3) gets (2.6, 3) beside it.
    const FloorPoint right{(to.z - from.z) / length, -(to.x - from.x) / length};
    beside.push_back({route[i].x + apart * right.x, route[i].z + apart * right.z});
  }
  for (Planned* planned : {&first, &second}) {
    // Both need the same speed and entry time, or one would draw ahead and the pair would come
    // apart.
    planned->person.speed = speed;
    planned->person.enter = enter;
  }
  const bool handInHand = handsFree(first.person.carries) && handsFree(second.person.carries) && random.chance(0.6);
  if (handInHand) {
    first.holdsHandOf = 1;
    first.together = second.together = 1;
  }
  append(first.person, route);
  append(second.person, beside);
  const bool child = second.person.height < 1.4f;
  const std::string how = handInHand ? "hand in hand with " : "beside ";
  first.role = noted(first.person, "walks " + how + (child ? "a child " : "someone ") + comingFrom(site_, route.front()) +
                                       " " + goingTo(site_, route.back()));
  second.role = noted(second.person, "walks " + how + "the one before");
  return Group{first, second};
}

// Places two or more people evenly around a circle, either there from the first frame or arriving
// one by one. All share the circle, so if a single member finds no way in or out, the whole group
// is given up.
std::optional<Group> Behaviours::standingGroup(Random& random, int largest, bool touching) const {
  const int count = random.integer(2, std::max(2, largest));
  Group group;
  float widest = 0, tallest = 0, broadest = 0;
  for (int i = 0; i < count; ++i) {
    Planned planned = someone(random);
    if (touching) {
      planned.person.carries = {};  // shoulder to shoulder, with nothing between them
      // Without the load the person may need less room, so the radius from someone() no longer
      // applies.
      planned.radius = personalSpace(planned.person);
      planned.together = 1;
    }
    widest = std::max(widest, planned.radius);
    tallest = std::max(tallest, planned.person.height);
    broadest = std::max(broadest, 0.12f * planned.person.height * planned.person.build);  // half the shoulders
    group.push_back(planned);
  }
  // Around a circle: neighbours just clear of each other, or touching.
  const double gap = touching ? 2 * broadest + 0.01 : 2 * widest + 0.05;
  // Neighbours on a circle of radius ring are 2 * ring * sin(pi / count) apart; solved for ring,
  // this gives exactly `gap`. Four people with a gap of 0.65 need a ring of about 0.46; for two it
  // is half the gap, and they stand opposite each other.
  const double ring = gap / (2 * std::sin(kPi / count));
  // The search radius covers the circle and the widest person on it, so the whole group fits
  // around the centre.
  const std::optional<FloorPoint> centre = placeInView(random, tallest, static_cast<float>(ring + widest));
  if (!centre) return std::nullopt;
  const double turn = random.uniform(0, 2 * kPi);
  const bool fromStart = random.chance(0.5);
  const double together = quantised(random.uniform(8, std::max(9.0, length_ * 0.8)), 0.1);  // when the first leaves
  // This is when the first member enters, before the walk to the spot; for a group there from the
  // start it is 0.
  const double firstArrival = fromStart ? 0 : quantised(random.uniform(0, std::max(1.0, length_ * 0.4)), 0.1);
  for (int i = 0; i < count; ++i) {
    Planned& planned = group[static_cast<std::size_t>(i)];
    simcam::Person& person = planned.person;
    const double angle = turn + 2 * kPi * i / count;
    const FloorPoint spot = quantised(FloorPoint{static_cast<float>(centre->x + ring * std::cos(angle)),
                                                 static_cast<float>(centre->z + ring * std::sin(angle))});
    // Members leave 2 seconds apart, in the order in which they entered.
    const double leaving = firstArrival + together + 2.0 * i;
    double arrival = 0;
    if (!fromStart) {
      const std::vector<FloorPoint> in = wayIn(random, person.height, planned.radius, spot);
      if (in.empty()) return std::nullopt;
      append(person, in);
      std::vector<FloorPoint> walk = in;
      walk.push_back(spot);
      person.enter = quantised(firstArrival + 1.5 * i, 0.1);
      arrival = person.enter + walkLength(walk) / person.speed;
    }
    // The wait fills the time between arriving and leaving. With firstArrival = 4 and together =
    // 10, the second member enters at 5.5, walks 6 m at 1.2 m/s, arrives at 10.5 and leaves at 16,
    // so waits 5.5. Someone who arrives too late waits 0 and walks on.
    simcam::Waypoint stay{spot, std::max(0.0, quantised(leaving - arrival, 0.1))};
    // Those who touch look at the centre of the circle, so that they stand side by side along it.
    if (touching) stay.face = facingDegrees({centre->x - spot.x, centre->z - spot.z});
    person.path.push_back(stay);
    const std::vector<FloorPoint> out = wayOut(random, person.height, planned.radius, spot);
    if (out.empty()) return std::nullopt;
    append(person, out);
    planned.role = noted(person, std::string(fromStart ? "stands in a group of " : "joins a group of ") +
                                     std::to_string(count) + (touching ? ", shoulder to shoulder" : "") +
                                     (fromStart ? " from the first frame" : ""));
  }
  return group;
}

// Finishes what sitter and leaner begin: it adds the time and the walks around a posture at a
// fixed place. The wait in `at` is ignored and set here. The ways lead to `approach`, a step in
// front, because the place itself lies too close to the bench or wall for the path tests.
std::optional<Group> Behaviours::visit(Random& random, Planned planned, const simcam::Waypoint& at, FloorPoint approach,
                                      bool fromStart, const std::string& what) const {
  simcam::Person& person = planned.person;
  simcam::Waypoint stay = at;
  approach = quantised(approach);
  if (fromStart) {
    const bool staying = random.chance(0.5);
    // Half of those there from the start stay beyond the end of the scene; the others leave after
    // at least 5 seconds, in a scene of 20 after at most 14.
    stay.wait = staying ? quantised(length_ + 1, 0.1) : quantised(random.uniform(5, std::max(6.0, length_ - 6)), 0.1);
    person.path.push_back(stay);
    if (staying) {
      planned.role = noted(person, what + " from the first frame to the end");
      return Group{planned};
    }
    const std::vector<FloorPoint> out = wayOut(random, person.height, planned.radius, approach);
    if (out.empty()) return std::nullopt;
    // The step forward comes first, since the way out was searched from there.
    append(person, {approach});
    append(person, out);
    planned.role = noted(person, what + " from the first frame, leaves after " + seconds(stay.wait) + " " +
                                     goingTo(site_, out.back()));
    return Group{planned};
  }
  const std::vector<FloorPoint> in = wayIn(random, person.height, planned.radius, approach);
  const std::vector<FloorPoint> out = wayOut(random, person.height, planned.radius, approach);
  if (in.empty() || out.empty()) return std::nullopt;
  stay.wait = quantised(random.uniform(4, 15), 0.1);
  append(person, in);
  // The same point is used before and after the stay, so the person steps in and out straight from
  // the front.
  append(person, {approach});
  person.path.push_back(stay);
  append(person, {approach});
  append(person, out);
  person.enter = enterTime(random);
  planned.role = noted(person, "walks in " + comingFrom(site_, in.front()) + ", " + what + " for " + seconds(stay.wait) +
                                   ", leaves " + goingTo(site_, out.back()));
  return Group{planned};
}

std::optional<Group> Behaviours::sitter(Random& random) const {
  const std::vector<Seat> seats = site_.seats();
  if (seats.empty()) return std::nullopt;
  Planned planned = someone(random);
  simcam::Person& person = planned.person;
  // The wheelchair is a seat already, so the draw is given up, not changed.
  if (person.carries.wheelchair) return std::nullopt;
  person.carries = {};  // put down to sit
  planned.radius = personalSpace(person);
  const Seat& seat = random.pick(seats);
  // Keeps 0.3 from both ends of the bench: a half length of 1 gives places from -0.7 to 0.7. A
  // short seat is used at its centre, where the range would otherwise be empty or turned round.
  const float along = seat.halfLength > 0.35f ? static_cast<float>(random.uniform(-seat.halfLength + 0.3, seat.halfLength - 0.3)) : 0;
  // Sitting, the pelvis ends a fifth of the height behind the waypoint: over
  // the seat, with the body's disc clear of the bench's edge.
  const float out = std::max(0.2f * person.height, seat.halfDepth + simcam::bodyRadius(person) + 0.03f);
  // The pelvis must be at least 0.05 inside the front edge. For a height of 1.75 and a half depth
  // of 0.2, a body radius of 0.25 gives 0.48 - 0.35 = 0.13, which fits within 0.15; a radius of
  // 0.3 gives 0.18, and the sitter is refused.
  if (out - 0.2f * person.height > seat.halfDepth - 0.05f) return std::nullopt;
  const FloorPoint place{seat.centre.x + along * seat.along.x + out * seat.outward.x,
                         seat.centre.z + along * seat.along.z + out * seat.outward.z};
  simcam::Waypoint sit{quantised(place), 0, simcam::Posture::sit, metres(seat.height), facingDegrees(seat.outward)};
  const FloorPoint approach{place.x + 0.6f * seat.outward.x, place.z + 0.6f * seat.outward.z};
  return visit(random, planned, sit, approach, random.chance(0.5), "sits on a bench");
}

std::optional<Group> Behaviours::leaner(Random& random) const {
  const std::vector<simcam::Wall>& walls = site_.scene().walls;
  if (walls.empty()) return std::nullopt;
  Planned planned = someone(random);
  simcam::Person& person = planned.person;
  if (person.carries.wheelchair) return std::nullopt;
  person.carries = {};
  planned.radius = personalSpace(person);
  const simcam::Wall& wall = random.pick(walls);
  const float length = distance(wall.from, wall.to);
  // Checked before the divisions by length below, and long enough to leave a choice between the
  // margins of 0.5: a wall of 1.2 allows 0.5 to 0.7.
  if (length < 1.2f) return std::nullopt;
  const float s = static_cast<float>(random.uniform(0.5, length - 0.5)) / length;
  const FloorPoint onWall{wall.from.x + s * (wall.to.x - wall.from.x), wall.from.z + s * (wall.to.z - wall.from.z)};
  // At right angles to the wall, but on which side depends on the order of its ends. From (0, 0)
  // to (4, 0) it is (0, -1); if the room lies at positive z, the next line turns it to (0, 1).
  FloorPoint normal{(wall.to.z - wall.from.z) / length, -(wall.to.x - wall.from.x) / length};
  if (!site_.insideRoom({onWall.x + 0.5f * normal.x, onWall.z + 0.5f * normal.z})) normal = {-normal.x, -normal.z};
  // After the turn the other side is tested as well; a wall with the room on neither side cannot
  // be leaned on.
  if (!site_.insideRoom({onWall.x + 0.5f * normal.x, onWall.z + 0.5f * normal.z})) return std::nullopt;
  // The back touches what stands about 0.16 of the height behind the waypoint.
  const float out = 0.16f * person.height;
  simcam::Waypoint lean{quantised({onWall.x + out * normal.x, onWall.z + out * normal.z}), 0, simcam::Posture::lean};
  lean.face = facingDegrees(normal);
  const FloorPoint approach{lean.at.x + 0.6f * normal.x, lean.at.z + 0.6f * normal.z};
  return visit(random, planned, lean, approach, random.chance(0.5), "leans on a wall");
}

// Plans a line in which slot 0 is the counter and slot k lies k spacings along `back`. The service
// times are fixed first and all movement follows from them, so people move up together without
// watching each other. Person p is served at served[p], whether waiting from the start or joining
// later.
std::optional<Group> Behaviours::queue(Random& random, FloorPoint counter, FloorPoint back, int people) const {
  Group group;
  float widest = 0;
  for (int i = 0; i < people; ++i) {
    Planned planned = someone(random);
    widest = std::max(widest, planned.radius);
    group.push_back(planned);
  }
  // One spacing for all, wide enough for the widest: a radius of 0.35 asks for at least 0.8, and a
  // draw of 0.9 then wins.
  const float spacing = static_cast<float>(std::max<double>(2 * widest + 0.1, random.uniform(0.75, 0.95)));
  auto slot = [&](int k) { return quantised(FloorPoint{counter.x + back.x * spacing * k, counter.z + back.z * spacing * k}); };
  // Served one after another: the head leaves at served[0], the next at served[1], ...
  std::vector<double> served;
  double t = random.uniform(3, 8);
  for (int i = 0; i < people; ++i, t += random.uniform(4, 10)) served.push_back(quantised(t, 0.1));
  // With ten people, 2 to 6 stand in line at the start; with one, the range shrinks to that one.
  const int waitingAtStart = random.integer(std::min(2, people), std::min(6, people));
  constexpr int longestLine = 8;
  constexpr double ripple = 0.4;  // each one further back starts to move a little later
  // `back` turned by a quarter, so that people leave the counter sideways and not through the
  // line.
  const FloorPoint aside{back.z, -back.x};

  int servedBefore = 0;  // of those ahead, served before this one is in line
  double lastArrival = 0;
  for (int p = 0; p < people; ++p) {
    Planned& planned = group[static_cast<std::size_t>(p)];
    simcam::Person& person = planned.person;
    int place = p;  // slot while waiting
    double arrival = 0;
    if (p >= waitingAtStart) {
      // Arrives during a service, after those before, behind those still waiting then.
      servedBefore = random.integer(std::max(servedBefore, p - longestLine), p);
      // Looks for the first service into which the arrival fits: midway through it, at least 2
      // seconds after the arrival before, and 0.5 before it ends. With served at 5, 11 and 18,
      // person 2 with servedBefore = 1 aims for 8 and takes slot 1.
      for (;; ++servedBefore) {
        // Past p, the person would have to arrive after their own service, so the queue is given
        // up.
        if (servedBefore > p) return std::nullopt;
        const double from = servedBefore == 0 ? 0 : served[static_cast<std::size_t>(servedBefore - 1)];
        const double until = served[static_cast<std::size_t>(servedBefore)];
        arrival = std::max((from + until) / 2, lastArrival + 2.0);
        if (arrival <= until - 0.5) break;
      }
      lastArrival = arrival;
      place = p - servedBefore;
      const std::vector<FloorPoint> in = wayIn(random, person.height, planned.radius, slot(place));
      if (in.empty()) return std::nullopt;
      std::vector<FloorPoint> walk = in;
      walk.push_back(slot(place));
      // Counts back from the wanted arrival by the walking time. A result under 0.1 would mean
      // setting out before the scene starts, so the queue fails.
      person.enter = quantised(arrival - walkLength(walk) / person.speed, 0.1);
      if (person.enter < 0.1) return std::nullopt;
      // Worked out again from the rounded entry time, so that the waits below start from the real
      // arrival.
      arrival = person.enter + walkLength(walk) / person.speed;
      append(person, in);
      planned.role = "joins the queue at " + seconds(person.enter);
    } else {
      planned.role = "waits in the queue from the first frame, " + ordinal(p + 1) + " in line";
    }
    // j + place stays equal to p: each service moves the person one slot forward. With served at
    // 5, 11 and 18, a spacing of 0.8 and a speed of 1, person 2 leaves slot 2 at 5.8, waits at
    // slot 1 from 6.6 to 11.4, and stands at the counter from 12.2 to 18.
    for (int j = p < waitingAtStart ? 0 : servedBefore; place >= 0; ++j, --place) {
      const double moves = place == 0 ? served[static_cast<std::size_t>(p)] : served[static_cast<std::size_t>(j)] + ripple * place;
      // When the line has moved on before the person gets there, the wait is 0 and they walk
      // straight to the next slot.
      person.path.push_back({slot(place), std::max(0.0, quantised(moves - arrival, 0.1))});
      // Whichever is later, the arrival or the time to move, starts the step to the next slot.
      arrival = std::max(arrival, moves) + spacing / person.speed;
    }
    // Steps aside from the counter, then leaves.
    const FloorPoint stepAside{counter.x + 1.0f * aside.x, counter.z + 1.0f * aside.z};
    // Searched from the side step, not the counter, so the path test covers the stretch the person
    // walks after it.
    const std::vector<FloorPoint> out = wayOut(random, person.height, planned.radius, stepAside);
    if (out.empty()) return std::nullopt;
    append(person, {stepAside});
    append(person, out);
  }
  return group;
}

}  // namespace crowdscope::scenes
