/*
 * Cuts a body held by one user into two parts along the floor and, where each part could be a
 * person, passes both centres to the tracker. The order is fixed: split() chooses candidates,
 * places two starting centres in each, assigns runs to them for some rounds, and only then judges
 * the parts. The steps share candidates_ and candidateOf_, which leads from a run's component to
 * its candidate. A candidate that fails a step loses its active flag; later steps pass over it and
 * the body stays whole.
 */
#include "body_splitter.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::people {
namespace {

// Clearing the lowest set bit leaves zero only if it was the sole one: 0b0100 & 0b0011 is 0, while
// 0b0110 & 0b0101 leaves 0b0100.
bool hasOneOwner(UserMask owners) { return owners != 0 && (owners & (owners - 1)) == 0; }

// Where a run stands: its mean point, that point on the floor's axes, its
// height above the floor and the area it covers.
struct RunPlace {
  Vec3 point;
  float u, v;
  float height;
  int pixels;
  double area;
};

RunPlace placeOf(const Run& run, const Projection& projection, const Plane& floor, const FloorAxes& axes) {
  const Vec3 point = run.meanPoint(projection);
  return {point, dot(point, axes.u), dot(point, axes.v), floor.signedDistance(point), run.pixels(),
          run.area(projection)};
}

}  // namespace

// The projection is kept by reference, so it must outlive the splitter.
BodySplitter::BodySplitter(const Projection& projection, size_t maxComponents, SplitSettings settings)
    : projection_(projection), settings_(settings) {
  // Lets chooseCandidates() refill the table each frame without allocating, as long as there are
  // no more than maxComponents components.
  candidateOf_.reserve(maxComponents);
}

void BodySplitter::split(const std::vector<Run>& runs, const std::vector<Component>& components,
                         const Plane& floor, UserTracker& tracker) {
  if (!chooseCandidates(components, tracker)) return;
  const FloorAxes axes(&floor);
  startAcrossSpread(runs, floor, axes);
  // Each round clears and refills the parts, so those judged below come from the last round alone.
  // At least one round is needed, as nothing else fills them.
  for (int round = 0; round < settings_.rounds; ++round) assignRuns(runs, floor, axes);
  for (int i = 0; i < candidateCount_; ++i) {
    const Candidate& candidate = candidates_[i];
    if (!candidate.active || !holdsTwo(candidate)) continue;
    // The owner keeps the part nearer to where they were expected.
    const Vec3 expected = tracker.predicted(candidate.owner);
    const Vec3 first = candidate.parts[0].centre();
    const Vec3 second = candidate.parts[1].centre();
    // The height difference between the centres should not decide who is who, hence distances
    // along the ground; a tie keeps the first part.
    const bool keepsFirst = UserTracker::groundDistanceSquared(expected, first, &floor) <=
                            UserTracker::groundDistanceSquared(expected, second, &floor);
    tracker.shareBody(candidate.component, candidate.owner, keepsFirst ? first : second,
                      keepsFirst ? second : first, &floor);
  }
}

// Bodies held by one user that are big and tall enough for two people.
bool BodySplitter::chooseCandidates(const std::vector<Component>& components, const UserTracker& tracker) {
  candidateOf_.assign(components.size(), -1);
  candidateCount_ = 0;
  const std::vector<UserMask>& owners = tracker.owners();
  for (size_t c = 0; c < components.size(); ++c) {
    // Twice the area of one part is the least that can yield two: with 0.06 square metres per
    // part, a body of 0.11 is passed over before any run is looked at.
    if (!hasOneOwner(owners[c]) || components[c].area < 2 * settings_.minPartArea ||
        components[c].top < settings_.minPartTop) {
      continue;
    }
    // Once the slots are full, the remaining components keep their -1 and stay whole this frame.
    if (candidateCount_ == static_cast<int>(candidates_.size())) break;
    candidateOf_[c] = static_cast<int8_t>(candidateCount_);
    Candidate& candidate = candidates_[candidateCount_++];
    candidate.component = static_cast<int32_t>(c);
    // The index of the single set bit is the user's number, so 0b0100 gives user 2. The builtin is
    // undefined for 0, which hasOneOwner() has ruled out.
    candidate.owner = __builtin_ctz(owners[c]);
    candidate.active = true;
  }
  return candidateCount_ > 0;
}

// The two centres start one standard deviation either side of the mean, along
// the direction in which the body spreads most over the floor. A body that
// spreads little is one person.
void BodySplitter::startAcrossSpread(const std::vector<Run>& runs, const Plane& floor, const FloorAxes& axes) {
  struct Moments {
    double w = 0, u = 0, v = 0, uu = 0, vv = 0, uv = 0;
  };
  std::array<Moments, 2 * kMaxUsers> moments{};
  for (const Run& run : runs) {
    const int k = candidateOf_[run.component];
    if (k < 0) continue;
    const RunPlace place = placeOf(run, projection_, floor, axes);
    // The same limit as in assignRuns(), so that the starting centres come from the very runs that
    // are then divided.
    if (place.height < settings_.minRunHeight) continue;
    Moments& m = moments[k];
    m.w += place.pixels;
    m.u += place.pixels * place.u;
    m.v += place.pixels * place.v;
    m.uu += place.pixels * place.u * place.u;
    m.vv += place.pixels * place.v * place.v;
    m.uv += place.pixels * place.u * place.v;
  }
  for (int k = 0; k < candidateCount_; ++k) {
    const Moments& m = moments[k];
    Candidate& candidate = candidates_[k];
    // Every run was below the height limit, and the means below would divide by zero.
    if (m.w == 0) {
      candidate.active = false;
      continue;
    }
    const double meanU = m.u / m.w;
    const double meanV = m.v / m.w;
    const double a = m.uu / m.w - meanU * meanU;
    const double c = m.vv / m.w - meanV * meanV;
    const double b = m.uv / m.w - meanU * meanV;
    // The larger eigenvalue of the covariance and its eigenvector.
    const double largest = (a + c) / 2 + std::sqrt((a - c) * (a - c) / 4 + b * b);
    if (largest < double(settings_.minSpread) * settings_.minSpread) {
      candidate.active = false;
      continue;
    }
    double axisU = largest - c;
    double axisV = b;
    if (std::fabs(axisU) + std::fabs(axisV) < 1e-9) {  // as wide every way
      axisU = 1.0;
      axisV = 0.0;
    }
    // Dividing by the axis's length makes the offset exactly one deviation long: with the axis
    // (30000, 0) and a deviation of 200, the centres start 200 mm either side of the mean.
    const double spread = std::sqrt(largest) / std::hypot(axisU, axisV);
    for (int side = 0; side < 2; ++side) {
      const double sign = side == 0 ? -1.0 : 1.0;
      candidate.centreU[side] = float(meanU + sign * spread * axisU);
      candidate.centreV[side] = float(meanV + sign * spread * axisV);
    }
  }
}

// One round of the two-means: each run joins the nearer centre, then the
// centres move to their parts.
void BodySplitter::assignRuns(const std::vector<Run>& runs, const Plane& floor, const FloorAxes& axes) {
  for (int k = 0; k < candidateCount_; ++k) candidates_[k].parts = {};
  for (const Run& run : runs) {
    const int k = candidateOf_[run.component];
    if (k < 0 || !candidates_[k].active) continue;
    Candidate& candidate = candidates_[k];
    const RunPlace place = placeOf(run, projection_, floor, axes);
    if (place.height < settings_.minRunHeight) continue;
    float distance[2];
    for (int side = 0; side < 2; ++side) {
      const float du = place.u - candidate.centreU[side];
      const float dv = place.v - candidate.centreV[side];
      distance[side] = du * du + dv * dv;
    }
    // Squared distances suffice for the comparison; a run equally far from both joins part 0.
    Part& part = candidate.parts[distance[1] < distance[0] ? 1 : 0];
    part.pixels += place.pixels;
    part.u += double(place.pixels) * place.u;
    part.v += double(place.pixels) * place.v;
    part.sumX += double(place.pixels) * place.point.x;
    part.sumY += double(place.pixels) * place.point.y;
    part.sumZ += double(place.pixels) * place.point.z;
    part.area += place.area;
    part.top = std::max(part.top, place.height);
  }
  for (int k = 0; k < candidateCount_; ++k) {
    Candidate& candidate = candidates_[k];
    if (!candidate.active) continue;
    for (int side = 0; side < 2; ++side) {
      const Part& part = candidate.parts[side];
      // An empty part has no mean to move its centre to, so the candidate is given up for this
      // frame.
      if (part.pixels == 0) {
        candidate.active = false;
        break;
      }
      candidate.centreU[side] = float(part.u / part.pixels);
      candidate.centreV[side] = float(part.v / part.pixels);
    }
  }
}

bool BodySplitter::holdsTwo(const Candidate& candidate) const {
  // Both limits apply to the upper body alone: assignRuns() left the lower runs out of each part's
  // area, so two parts may fail here although the whole component passed chooseCandidates().
  for (const Part& part : candidate.parts) {
    if (part.area < settings_.minPartArea || part.top < settings_.minPartTop) return false;
  }
  const float du = candidate.centreU[0] - candidate.centreU[1];
  const float dv = candidate.centreV[0] - candidate.centreV[1];
  // The centres moved after the last assignment, so they are the means of these very parts.
  // Offsets of 240 and 200 mm give 97600, enough for a separation of 300 mm (90000).
  return du * du + dv * dv >= settings_.minSeparation * settings_.minSeparation;
}

}  // namespace crowdscope::people
