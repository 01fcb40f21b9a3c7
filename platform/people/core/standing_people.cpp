#include "standing_people.h"

#include "floor_axes.h"

namespace crowdscope::people {

StandingPeople::StandingPeople(const Projection& projection, size_t maxComponents, StandingSettings settings)
    : projection_(projection), settings_(settings) {
  candidates_.reserve(maxComponents);
  person_.reserve(maxComponents);
}

void StandingPeople::find(const std::vector<Run>& runs, const std::vector<Component>& components,
                          const HeadFinder& heads, const Plane& floor) {
  candidates_.clear();
  for (const Head& head : heads.heads()) {
    // A narrow top on the edge of the picture may be the corner of something wider.
    if (head.height >= settings_.minHeight && head.height <= settings_.maxHeight &&
        head.crown >= settings_.minCrown && !components[head.component].atTop) {
      candidates_.push_back({&head});
    }
  }
  const FloorAxes axes(&floor);
  const float focal = projection_.focalLength();
  for (const Run& run : runs) {
    if (components[run.component].area > settings_.maxPartArea) continue;
    const Vec3 point = run.meanPoint(projection_);
    const float height = floor.signedDistance(point);
    const float u = dot(point, axes.u);
    const float v = dot(point, axes.v);
    const float width = run.pixels() * run.meanDepth() / focal;
    const bool atBottom = run.row == projection_.height() - 1;
    for (Candidate& candidate : candidates_) {
      const Head& head = *candidate.head;
      const float reach = settings_.bodyReach * head.height;
      const float du = u - head.u;
      const float dv = v - head.v;
      if (du * du + dv * dv > reach * reach) continue;
      if (height <= settings_.shoulderTop * head.height && height >= settings_.shoulderBottom * head.height) {
        candidate.shoulders = std::max(candidate.shoulders, width);
      }
      candidate.reachesFloor = candidate.reachesFloor || atBottom || height <= settings_.footShare * head.height;
    }
  }
  // A person's parts: the component of the head and those beside it (a head
  // often stands apart from its torso in depth) no higher than the head.
  person_.assign(components.size(), 0);
  for (const Candidate& candidate : candidates_) {
    const Head& head = *candidate.head;
    if (!candidate.reachesFloor || candidate.shoulders < settings_.minShoulderRatio * head.crown ||
        candidate.shoulders > settings_.maxShoulderWidth) {
      continue;
    }
    const float reach = settings_.bodyReach * head.height;
    for (size_t c = 0; c < components.size(); ++c) {
      const Component& part = components[c];
      if (part.area > settings_.maxPartArea || part.top > head.height + 50.0f) continue;
      const Vec3 centroid = part.centroid();
      const float du = dot(centroid, axes.u) - head.u;
      const float dv = dot(centroid, axes.v) - head.v;
      if (static_cast<int32_t>(c) == head.component || du * du + dv * dv <= reach * reach) person_[c] = 1;
    }
  }
}

}  // namespace crowdscope::people
