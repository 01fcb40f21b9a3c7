#include "people_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simcam/scene_queries.h"

namespace crowdscope::scenes {

namespace {

// Fine enough that two runners meeting (8 m/s together) move less than the
// smallest pair of bodies' room between two steps.
constexpr double kStep = 0.04;

float quantised(double value, double step) { return static_cast<float>(std::round(value / step) * step); }

bool present(FloorPoint p) { return !std::isnan(p.x); }

}  // namespace

simcam::Person drawBody(Random& random, double childShare) {
  simcam::Person person;
  if (random.chance(childShare)) {
    person.height = quantised(random.uniform(0.9, 1.4), 0.01);
    person.build = quantised(random.uniform(0.8, 1.1), 0.01);
    person.speed = quantised(random.uniform(0.8, 1.4), 0.01);
  } else {
    person.height = quantised(std::clamp(random.normal(1.72, 0.1), 1.45, 2.1), 0.01);
    person.build = quantised(std::clamp(random.normal(1.0, 0.13), 0.75, 1.4), 0.01);
    person.speed = quantised(std::clamp(random.normal(1.3, 0.15), 0.8, 1.8), 0.01);
  }
  return person;
}

float bodyRadius(const simcam::Person& person) { return 0.13f * person.height * person.build + 0.04f; }

PeoplePlanner::PeoplePlanner(const Site& site, double length) : site_(site), length_(length) {}

PeoplePlanner::Track PeoplePlanner::follow(const Planned& planned) const {
  Track track;
  const simcam::Person& person = planned.person;
  const long steps = static_cast<long>(std::floor(length_ / kStep)) + 1;
  track.at.assign(static_cast<std::size_t>(steps), {std::numeric_limits<float>::quiet_NaN(), 0});
  track.seen.assign(static_cast<std::size_t>(steps), false);
  for (std::size_t i = 0; i + 1 < person.path.size(); ++i) {
    if (!site_.clearPath(person.path[i].at, person.path[i + 1].at, planned.radius)) return track;
  }
  if (!site_.clear(person.path.front().at, planned.radius)) return track;

  long first = -1, last = -1;
  for (long i = 0; i < steps; ++i) {
    FloorPoint p;
    if (!simcam::personPosition(person, i * kStep, p)) continue;
    track.at[static_cast<std::size_t>(i)] = p;
    if (first < 0) first = i;
    last = i;
    if (site_.sees(p, person.height)) {
      track.seen[static_cast<std::size_t>(i)] = true;
      track.seenSeconds += kStep;
    }
  }
  if (first < 0) return track;
  const FloorPoint start = track.at[static_cast<std::size_t>(first)], end = track.at[static_cast<std::size_t>(last)];
  const bool arrivesUnseen = person.enter == 0 || site_.hides(start, person.height, planned.radius);
  const bool leavesUnseen = last == steps - 1 || site_.hides(end, person.height, planned.radius);
  track.sound = arrivesUnseen && leavesUnseen;
  return track;
}

bool PeoplePlanner::apart(const Track& a, float radiusA, const Track& b, float radiusB) {
  const float least = radiusA + radiusB;
  for (std::size_t i = 0; i < a.at.size(); ++i) {
    if (present(a.at[i]) && present(b.at[i]) && std::hypot(a.at[i].x - b.at[i].x, a.at[i].z - b.at[i].z) < least) {
      return false;
    }
  }
  return true;
}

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

std::pair<double, double> PeoplePlanner::longestEmptySpan() const {
  const std::vector<bool> nobody = empty();
  std::size_t bestStart = 0, bestLength = 0;
  for (std::size_t i = 0; i < nobody.size();) {
    std::size_t j = i;
    while (j < nobody.size() && nobody[j]) ++j;
    if (j - i > bestLength) bestStart = i, bestLength = j - i;
    i = j + 1;
  }
  return {bestStart * kStep, bestLength * kStep};
}

void PeoplePlanner::hide(Track& behind, const Planned& who, const Track& inFront, const Planned& other) const {
  const float height = other.person.height, radius = 0.12f * other.person.height * other.person.build;
  for (std::size_t i = 0; i < behind.at.size(); ++i) {
    if (!behind.seen[i] || !present(inFront.at[i])) continue;
    const simcam::Vec3 middle{behind.at[i].x, 0.55f * who.person.height, behind.at[i].z};
    if (site_.blocks(middle, inFront.at[i], radius, height)) {
      behind.seen[i] = false;
      behind.seenSeconds -= kStep;
    }
  }
}

bool PeoplePlanner::add(std::vector<Planned> group, double seenSeconds) {
  // On copies: nothing changes unless the whole group fits.
  std::vector<Planned> people = people_;
  std::vector<Track> tracks = tracks_;
  for (Planned& planned : group) {
    planned.person.id = static_cast<int>(people.size() + 1);
    Track track = follow(planned);
    if (!track.sound) return false;
    track.neededSeconds = seenSeconds;
    for (std::size_t j = 0; j < people.size(); ++j) {
      if (!apart(track, planned.radius, tracks[j], people[j].radius)) return false;
      hide(track, planned, tracks[j], people[j]);
      hide(tracks[j], people[j], track, planned);
    }
    people.push_back(std::move(planned));
    tracks.push_back(std::move(track));
  }
  for (const Track& track : tracks) {
    if (track.seenSeconds < track.neededSeconds - 1e-6) return false;
  }
  people_ = std::move(people);
  tracks_ = std::move(tracks);
  return true;
}

}  // namespace crowdscope::scenes
