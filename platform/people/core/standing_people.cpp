#include "standing_people.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::people {
namespace {

// Rows of the picture above a top that show it is a top, not a cut.
constexpr int kRowsAboveHead = 2;

// The square of a point's distance from a head along the floor.
float floorDistanceSquared(const Vec3& point, const Head& head, const FloorAxes& axes) {
  const float du = dot(point, axes.u) - head.u;
  const float dv = dot(point, axes.v) - head.v;
  return du * du + dv * dv;
}

// How many heads on a component no side edge of the picture cuts.
int wholeHeads(const HeadFinder& heads, int32_t component) {
  int whole = 0;
  for (int h = heads.first(component); h < heads.first(component) + heads.count(component); ++h) {
    whole += !heads.heads()[h].cut;
  }
  return whole;
}

}  // namespace

StandingPeople::StandingPeople(const Projection& projection, size_t maxRuns, StandingSettings settings)
    : projection_(projection), settings_(settings) {
  wholeComponents_.reserve(maxRuns);
  personRuns_.reserve(maxRuns);
  people_.reserve(maxRuns);
}

void StandingPeople::find(const std::vector<Component>& components, const std::vector<Run>& runs,
                          const uint16_t* depth, const HeadFinder& heads, const Plane& floor) {
  wholeComponents_.assign(components.size(), 0);
  personRuns_.assign(runs.size(), 0);
  people_.clear();
  axes_ = FloorAxes(&floor);
  // Farther away the sensor's noise blurs the rounding of a head.
  const float maxDepth = heads.settings().shapeRange.maxDepth();
  for (const Head& head : heads.heads()) {
    // A top on a side edge of the picture may be the corner of something
    // wider: it is taken on something no larger than one person (how many
    // stand beyond the edge is not seen) and those whose whole heads show
    // on it (people side by side, one of them cut by the edge). So may one
    // on something larger than a person that the top edge cuts (a wall,
    // whose corner seen askew tapers off like a head), or that both the top
    // and a side edge cut, whose size is not seen. One on the top edge
    // itself may be anything's, cut there: it is taken on a body of a
    // person's size with shoulders alone (cut flat, a head does not round
    // off), not on a piece of wall that noise broke off.
    const Component& own = components[head.component];
    const float metres = head.height * 1e-3f;
    const bool cutAtTop = runs[head.run].row < kRowsAboveHead;
    if (head.height < settings_.minHeight || head.height > settings_.maxHeight ||
        (head.cut && !personSized(own, head.height, 1 + wholeHeads(heads, head.component))) ||
        (own.atTop && (own.atSide || own.width > settings_.maxSpanShare * head.height ||
                       own.area > settings_.maxAreaShare * metres * metres)) ||
        (cutAtTop && own.area < settings_.minCutAreaShare * metres * metres)) {
      continue;
    }
    // A head is as narrow as a head, and so is everything as high around it
    // (the top of a box, broken up by noise, is not).
    const BodyBelow body = heads.measureBody(head);
    const float crown = std::max(head.crown, body.crown);
    const bool reachesFloor = body.atBottom || body.lowest <= settings_.footShare * head.height ||
                              hiddenBelow(head, body, runs, depth, floor);
    // Shoulders are told by widths, which the depth noise hardly blurs; the
    // rounding of the head's top by depths, which it does far away.
    // A surface turned away from the camera (a wall seen askew) widens below
    // its top as shoulders do: shoulders count below a top that faces it.
    const bool round = head.point.z <= maxDepth && !cutAtTop && heads.isRound(head);
    const bool shaped = round || (body.shoulders >= settings_.minShoulderRatio * crown &&
                                  !slantedTop(head, heads, runs, depth, floor));
    if (crown < heads.settings().minCrownWidth || crown > heads.settings().maxCrownWidth || !reachesFloor || !shaped ||
        body.shoulders > settings_.maxShoulderWidth) {
      continue;
    }
    people_.push_back(head);
    markParts(head, heads, components, runs);
  }
  findHeadlessBodies(components, runs, depth, floor);
  for (size_t r = 0; r < runs.size(); ++r) personRuns_[r] |= wholeComponents_[runs[r].component];
}

// Bodies that the top edge of the picture cuts (a side edge may cut them as
// well), their heads out of view, on which no head was taken: someone's,
// whole, if they stand on two legs and what shows of them is no larger than
// the tallest person. Their head, out of view, is taken to be above the
// middle of their body, at the least height of a person as tall and as wide
// as what shows, so that all of the body is within their reach.
void StandingPeople::findHeadlessBodies(const std::vector<Component>& components, const std::vector<Run>& runs,
                                        const uint16_t* depth, const Plane& floor) {
  for (size_t c = 0; c < components.size(); ++c) {
    const Component& body = components[c];
    if (!body.atTop || wholeComponents_[c] != 0 || body.top < settings_.minHeight ||
        body.bottom > settings_.footShare * body.top || !personSized(body, settings_.maxHeight, 1)) {
      continue;
    }
    const auto onIt = [&](const Head& head) { return head.component == static_cast<int32_t>(c); };
    if (std::any_of(people_.begin(), people_.end(), onIt) ||
        !standsOnLegs(static_cast<int32_t>(c), body.top, runs, depth, floor)) {
      continue;
    }
    wholeComponents_[c] = 1;
    Head head{};
    head.component = static_cast<int32_t>(c);
    head.point = body.centroid();
    head.u = dot(head.point, axes_.u);
    head.v = dot(head.point, axes_.v);
    head.height = std::max(body.top, body.width / settings_.maxWidthShare);
    people_.push_back(head);
  }
}

// Whether a body seen up to a height stands on two legs seen apart: see
// StandingSettings::apartShare. Runs come row by row, left to right.
bool StandingPeople::standsOnLegs(int32_t component, float seenHeight, const std::vector<Run>& runs,
                                  const uint16_t* depth, const Plane& floor) const {
  const float bottom = settings_.shinBottom * seenHeight;
  const float top = settings_.shinTop * seenHeight;
  const int width = projection_.width();
  int rows = 0, apart = 0;
  int row = -1;
  bool rowApart = false;
  const Run* left = nullptr;  // the body's previous run at shin height in the row
  for (const Run& run : runs) {
    if (run.component != component) continue;
    const float height = floor.signedDistance(run.meanPoint(projection_));
    if (height < bottom || height > top) continue;
    if (run.row != row) {
      apart += rowApart;
      ++rows;
      row = run.row;
      rowApart = false;
      left = nullptr;
    }
    if (left != nullptr && !rowApart) {
      const float z = std::min(left->meanDepth(), run.meanDepth());
      const float behind = z + settings_.hidingGap.at(z);
      if ((run.begin - left->end) * z / projection_.focalLength() >= settings_.legGap) {
        const uint16_t* line = depth + static_cast<size_t>(run.row) * width;
        int seen = 0, room = 0;
        for (int column = left->end; column < run.begin; ++column) {
          if (line[column] == 0) continue;
          ++seen;
          room += line[column] > behind;
        }
        rowApart = 2 * room > seen && seen > 0;
      }
    }
    left = &run;
  }
  apart += rowApart;
  return rows > 0 && apart >= settings_.apartShare * rows;
}

// Whether the top of a head faces away from the camera as a wall seen askew
// does: along the rows near its top, the depth grows from one side to the
// other faster than the rows run across, by more than the sensor's noise (the
// surface is turned more than 45 degrees away). A head's top rounds off to its
// outline on both sides, at much the same depth.
bool StandingPeople::slantedTop(const Head& head, const HeadFinder& heads, const std::vector<Run>& runs,
                                const uint16_t* depth, const Plane& floor) const {
  const float apart = heads.settings().minSeparation;
  // The depth's growth per column, fitted to the readings of each run within
  // a crown's depth of the top (each run about its own mean).
  double spread = 0, covariance = 0, sumDepth = 0, readings = 0;
  for (const Run& run : runs) {
    if (run.component != head.component) continue;
    const Vec3 point = run.meanPoint(projection_);
    if (head.height - floor.signedDistance(point) > heads.settings().crownDepth ||
        floorDistanceSquared(point, head, axes_) > apart * apart) {
      continue;
    }
    const uint16_t* row = depth + static_cast<size_t>(run.row) * projection_.width();
    double n = 0, sumX = 0, sumZ = 0, sumXZ = 0, sumXX = 0;
    for (int column = run.begin; column < run.end; ++column) {
      if (row[column] == 0) continue;
      const double x = column - run.begin;
      n += 1;
      sumX += x;
      sumZ += row[column];
      sumXZ += x * row[column];
      sumXX += x * x;
    }
    if (n < 2) continue;
    spread += sumXX - sumX * sumX / n;
    covariance += sumXZ - sumX * sumZ / n;
    sumDepth += sumZ;
    readings += n;
  }
  if (spread <= 0) return false;
  const double z = sumDepth / readings;
  const double growth = std::fabs(covariance / spread);
  const double noise = heads.settings().shapeRange.noisePerSquareMetre * z * z * 1e-6 / std::sqrt(spread);
  const double across = z / projection_.focalLength();  // millimetres a column spans
  return growth - settings_.slantNoise * noise > across;
}

bool StandingPeople::withinReach(const Vec3& point) const {
  const float reach = settings_.bodyReach;
  for (const Head& head : people_) {
    if (floorDistanceSquared(point, head, axes_) <= reach * head.height * reach * head.height) return true;
  }
  return false;
}

// Whether a component is no larger than that many people of a height.
bool StandingPeople::personSized(const Component& component, float height, int people) const {
  const float metres = height * 1e-3f;
  return component.width <= people * settings_.maxWidthShare * height &&
         component.area <= people * settings_.maxAreaShare * metres * metres;
}

// A person's parts: the component of the head and those right below it, no
// higher, wider or larger than a person of that height. A head's component
// larger than the people on it (wider than they stand side by side, or of more
// area) also holds what they stand before or on, such as the noise of a far
// floor or the wall they lean on: only its runs within their reach are theirs.
void StandingPeople::markParts(const Head& head, const HeadFinder& heads, const std::vector<Component>& components,
                               const std::vector<Run>& runs) {
  const float partReach = settings_.partReach * head.height;
  for (size_t c = 0; c < components.size(); ++c) {
    const Component& part = components[c];
    if (static_cast<int32_t>(c) == head.component) continue;
    if (part.top <= head.height && personSized(part, head.height, 1) &&
        floorDistanceSquared(part.centroid(), head, axes_) <= partReach * partReach) {
      wholeComponents_[c] = 1;
    }
  }
  if (personSized(components[head.component], head.height, std::max(1, heads.count(head.component)))) {
    wholeComponents_[head.component] = 1;
    return;
  }
  const float bodyReach = settings_.bodyReach * head.height;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].component == head.component &&
        floorDistanceSquared(runs[r].meanPoint(projection_), head, axes_) <= bodyReach * bodyReach) {
      personRuns_[r] = 1;
    }
  }
}

// Whether the body below a head ends where something nearer hides it (a
// person behind a counter, a bench or someone else) or where it gives no
// readings (dark trousers): right below the lowest runs of the body (within
// bottomShare of its height above the lowest), the picture shows something
// well in front of them or nothing at all, over most of the columns where the
// body ends there. A thing that ends above the floor (a sign on a wall) shows
// the wall below it, and a hand hanging beside the hips the floor.
bool StandingPeople::hiddenBelow(const Head& head, const BodyBelow& body, const std::vector<Run>& runs,
                                 const uint16_t* depth, const Plane& floor) const {
  const float reach = settings_.bodyReach * head.height;
  const float bottom = body.lowest + settings_.bottomShare * head.height;
  const int width = projection_.width();
  int hidden = 0;
  int ends = 0;
  for (const Run& run : runs) {
    const Vec3 point = run.meanPoint(projection_);
    if (floorDistanceSquared(point, head, axes_) > reach * reach || floor.signedDistance(point) > bottom) {
      continue;
    }
    const float z = run.meanDepth();
    const float gap = settings_.hidingGap.at(z);
    const int rows = std::max(1, static_cast<int>(settings_.hidingReach * projection_.focalLength() / z));
    const int lastRow = std::min(projection_.height() - 1, run.row + rows);
    for (int column = run.begin; column < run.end; ++column) {
      bool seen = false;
      for (int row = run.row + 1; row <= lastRow && !seen; ++row) {
        const uint16_t reading = depth[static_cast<size_t>(row) * width + column];
        if (reading == 0) continue;
        seen = true;
        if (reading < z - gap) {
          ++hidden;
          ++ends;
        } else if (reading > z + gap) {
          ++ends;
        }
      }
      if (!seen) {
        ++hidden;
        ++ends;
      }
    }
  }
  return 2 * hidden > ends;
}

}  // namespace crowdscope::people
