/*
 * Draws bodies and decides whether a group of people fits a site. Each planned person is sampled
 * into a track with one entry per time step, and since every track has the same number of steps,
 * index i means the same moment in all of them. Adding a group builds its tracks, compares them
 * step by step with those already kept, and takes away the time in which one person hides another.
 * The measures of how busy the view is read only the kept tracks, which run parallel to the list
 * of people.
 */
#include "people_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plan_values.h"
#include "simcam/scene_check.h"
#include "simcam/scene_queries.h"

namespace crowdscope::scenes {

namespace {

// Fine enough that two runners meeting (8 m/s together) move less than the
// smallest pair of bodies' room between two steps.
constexpr double kStep = 0.04;

// Room kept beyond the collision check's discs of what people push or roll.
constexpr float kThingMargin = 0.03f;

bool seated(const simcam::Waypoint& waypoint) {
  return waypoint.posture == simcam::Posture::sit || waypoint.posture == simcam::Posture::lean;
}

}  // namespace

// Lengths and speeds are rounded to hundredths as they are drawn, so that the checks work on the
// numbers the scene file holds.
simcam::Person drawBody(Random& random, double childShare) {
  simcam::Person person;
  if (random.chance(childShare)) {
    person.height = metres(random.uniform(0.9, 1.4));
    person.build = metres(random.uniform(0.8, 1.1));
    person.speed = metres(random.uniform(0.8, 1.4));
  } else {
    person.height = metres(std::clamp(random.normal(1.72, 0.1), 1.45, 2.1));
    person.build = metres(std::clamp(random.normal(1.0, 0.13), 0.75, 1.4));
    person.speed = metres(std::clamp(random.normal(1.3, 0.15), 0.8, 1.8));
  }
  // Clothes and hair that a structured-light sensor does not read: black
  // coats, tops and jeans are common wear, black hair is the commonest, yet
  // fabrics and hair absorb the infrared light to different degrees; these
  // shares stand for the ones that absorb it all.
  const double clothes = random.uniform(0, 1);
  // One draw decides both garments, so the cases exclude each other: 6% dark all over, 8% only the
  // top, 10% only the trousers, and 76% neither. A draw of 0.10 gives a dark top.
  if (clothes < 0.06) {
    person.top = person.trousers = simcam::Material::dark;
  } else if (clothes < 0.14) {
    person.top = simcam::Material::dark;
  } else if (clothes < 0.24) {
    person.trousers = simcam::Material::dark;
  }
  if (random.chance(0.2)) person.hair = simcam::Material::dark;
  return person;
}

// For a height of 1.72 m and a build of 1 this is 0.13 * 1.72 + 0.04, about 0.26 m.
float personalSpace(const simcam::Person& person) { return 0.13f * person.height * person.build + 0.04f; }

// Keeps a reference, so the site must outlive the planner. Tracks already kept are not worked out
// again if the site changes later.
PeoplePlanner::PeoplePlanner(const Site& site, double length) : site_(site), length_(length) {}

// Samples one person over the whole scene. `sound` starts false and is set only at the end, so
// each early return refuses the person. The path must hold at least one waypoint.
PeoplePlanner::Track PeoplePlanner::follow(const Planned& planned) const {
  Track track;
  const simcam::Person& person = planned.person;
  // One more than the number of intervals, to include both time 0 and the end: 10 s gives 251
  // steps.
  const long steps = static_cast<long>(std::floor(length_ / kStep)) + 1;
  track.at.assign(static_cast<std::size_t>(steps), {});
  track.seen.assign(static_cast<std::size_t>(steps), false);
  // Walking clear of the room; sitting down or leaning, a person comes as close
  // to the seat or the wall as the collision check allows.
  const float close = simcam::bodyRadius(person) + 0.02f;
  for (std::size_t i = 0; i + 1 < person.path.size(); ++i) {
    // A leg that starts or ends at a seat or a leaning place uses the closer radius along its
    // whole length.
    const float radius = seated(person.path[i]) || seated(person.path[i + 1]) ? close : planned.radius;
    if (!site_.clearPath(person.path[i].at, person.path[i + 1].at, radius)) return track;
  }
  // A path of one waypoint has no legs, so the loop above tests nothing for it.
  if (!site_.clear(person.path.front().at, seated(person.path.front()) ? close : planned.radius)) return track;

  long first = -1, last = -1;
  for (long i = 0; i < steps; ++i) {
    std::vector<simcam::Footprint>& discs = track.at[static_cast<std::size_t>(i)];
    discs = simcam::footprints(person, i * kStep);
    if (discs.empty()) continue;
    // Starts at 1 because disc 0 is the body, whose clearance the legs have already settled.
    for (std::size_t thing = 1; thing < discs.size(); ++thing) {
      if (!site_.clear(discs[thing].centre, discs[thing].radius + kThingMargin)) return track;
    }
    if (first < 0) first = i;
    last = i;
    if (site_.sees(discs.front().centre, person.height)) {
      track.seen[static_cast<std::size_t>(i)] = true;
      track.seenSeconds += kStep;
    }
  }
  // Never present at any step, for example when they would enter after the end.
  if (first < 0) return track;
  // Coming and going unseen, with whatever they push or roll along.
  auto unseen = [&](long step) {
    const std::vector<simcam::Footprint>& discs = track.at[static_cast<std::size_t>(step)];
    for (std::size_t d = 0; d < discs.size(); ++d) {
      if (!site_.hides(discs[d].centre, person.height, d == 0 ? planned.radius : discs[d].radius)) return false;
    }
    return true;
  };
  // Someone there from the first frame, or still there at the last step, has no arrival or
  // departure to hide.
  const bool arrivesUnseen = person.enter == 0 || unseen(first);
  const bool leavesUnseen = last == steps - 1 || unseen(last);
  track.sound = arrivesUnseen && leavesUnseen;
  return track;
}

// Compares equal indices, so both tracks must come from the same scene length. People of one group
// may close to the sum of their body discs; others keep the sum of their planned radii.
bool PeoplePlanner::apart(const Track& a, const Planned& first, const Track& b, const Planned& second) {
  const bool together = first.together != 0 && first.together == second.together;
  const float bodies = together ? simcam::bodyRadius(first.person) + simcam::bodyRadius(second.person)
                                : first.radius + second.radius;
  for (std::size_t i = 0; i < a.at.size(); ++i) {
    const std::vector<simcam::Footprint>& mine = a.at[i];
    const std::vector<simcam::Footprint>& theirs = b.at[i];
    if (mine.empty() || theirs.empty()) continue;
    if (distance(mine.front().centre, theirs.front().centre) < bodies) return false;
    // What either pushes or rolls along against the other's body and things.
    for (std::size_t m = 0; m < mine.size(); ++m) {
      // Skips body against body, which was tested above with its own distance; a thing (m of 1 or
      // more) is tested against the other's body as well.
      for (std::size_t t = m == 0 ? 1 : 0; t < theirs.size(); ++t) {
        if (distance(mine[m].centre, theirs[t].centre) < mine[m].radius + theirs[t].radius + kThingMargin) return false;
      }
    }
  }
  return true;
}

// Person-seconds over the length: two people seen for 10 s each in a 40 s scene give 0.5.
double PeoplePlanner::meanInView() const {
  double seen = 0;
  for (const Track& track : tracks_) seen += track.seenSeconds;
  return seen / length_;
}

std::vector<bool> PeoplePlanner::empty() const {
  std::vector<bool> nobody(static_cast<std::size_t>(std::floor(length_ / kStep)) + 1, true);
  for (const Track& track : tracks_) {
    for (std::size_t i = 0; i < nobody.size(); ++i) nobody[i] = nobody[i] && !track.seen[i];
  }
  return nobody;
}

double PeoplePlanner::emptyShare() const {
  const std::vector<bool> nobody = empty();
  return double(std::count(nobody.begin(), nobody.end(), true)) / nobody.size();
}

// Equally long spans give the earliest, and a view that is never empty gives {0, 0}. Steps 50 to
// 149 empty give a start of 2 s and a length of 4 s.
std::pair<double, double> PeoplePlanner::longestEmptySpan() const {
  const std::vector<bool> nobody = empty();
  std::size_t bestStart = 0, bestLength = 0;
  for (std::size_t i = 0; i < nobody.size();) {
    std::size_t j = i;
    while (j < nobody.size() && nobody[j]) ++j;
    if (j - i > bestLength) bestStart = i, bestLength = j - i;
    // Step j is either the end or a step with someone in view, so it can be skipped.
    i = j + 1;
  }
  return {bestStart * kStep, bestLength * kStep};
}

// The test aims at a point 55% up the hidden person, about 0.95 m for a height of 1.72 m. A step
// already lost is skipped, so two people in front do not take the same time twice.
void PeoplePlanner::hide(Track& behind, const Planned& who, const Track& inFront, const Planned& other) const {
  const float height = other.person.height, radius = 0.12f * other.person.height * other.person.build;
  for (std::size_t i = 0; i < behind.at.size(); ++i) {
    if (!behind.seen[i] || inFront.at[i].empty()) continue;
    const FloorPoint at = behind.at[i].front().centre;
    const simcam::Vec3 middle{at.x, 0.55f * who.person.height, at.z};
    if (site_.blocks(middle, inFront.at[i].front().centre, radius, height)) {
      behind.seen[i] = false;
      behind.seenSeconds -= kStep;
    }
  }
}

bool PeoplePlanner::add(std::vector<Planned> group, double seenSeconds) {
  // On copies: nothing changes unless the whole group fits.
  std::vector<Planned> people = people_;
  std::vector<Track> tracks = tracks_;
  const int firstId = static_cast<int>(people.size() + 1);
  // Done before any track is built, so that a member can hold the hand of one later in the group.
  // With three people in the scene, index 0 becomes id 4. Any non-zero `together` becomes a number
  // no earlier group has.
  for (Planned& planned : group) {
    if (planned.together != 0) planned.together = groups_ + 1;
    if (planned.holdsHandOf >= 0) planned.person.holdsHandOf = firstId + planned.holdsHandOf;
  }
  for (Planned& planned : group) {
    planned.person.id = static_cast<int>(people.size() + 1);
    Track track = follow(planned);
    if (!track.sound) return false;
    track.neededSeconds = seenSeconds;
    // `people` already holds the members added before this one, so each pair within the group is
    // tested too.
    for (std::size_t j = 0; j < people.size(); ++j) {
      if (!apart(track, planned, tracks[j], people[j])) return false;
      // Hiding is worked out both ways, since either may stand in front as they move.
      hide(track, planned, tracks[j], people[j]);
      hide(tracks[j], people[j], track, planned);
    }
    people.push_back(std::move(planned));
    tracks.push_back(std::move(track));
  }
  // Checks everyone, not only the newcomers, and only once all are in: a later member may hide an
  // earlier one, or someone from an earlier group, below the time they need. The small tolerance
  // absorbs rounding from summing steps.
  for (const Track& track : tracks) {
    if (track.seenSeconds < track.neededSeconds - 1e-6) return false;
  }
  people_ = std::move(people);
  tracks_ = std::move(tracks);
  ++groups_;
  return true;
}

}  // namespace crowdscope::scenes
