#include "standing_people.h"

#include <cmath>

#include "floor_axes.h"

namespace crowdscope::people {

StandingPeople::StandingPeople(const Projection& projection, size_t maxComponents, StandingSettings settings)
    : projection_(projection), settings_(settings) {
  person_.reserve(maxComponents);
  people_.reserve(maxComponents);
}

void StandingPeople::find(const std::vector<Component>& components, const HeadFinder& heads,
                          const Plane& floor) {
  person_.assign(components.size(), 0);
  people_.clear();
  const FloorAxes axes(&floor);
  // Farther away the sensor's noise blurs the shape of a head.
  const float maxDepth = 1000.0f * std::sqrt(settings_.headRelief / (settings_.reliefInNoise * settings_.noisePerSquareMetre));
  for (const Head& head : heads.heads()) {
    // A top on the edge of the picture may be the corner of something wider,
    // and one on its top edge is no top at all.
    if (head.height < settings_.minHeight || head.height > settings_.maxHeight || head.cut ||
        components[head.component].atTop || head.point.z > maxDepth) {
      continue;
    }
    // A head is as narrow as a head, and so is everything as high around it
    // (the top of a box, broken up by noise, is not).
    const BodyBelow body = heads.measureBody(head);
    const float crown = std::max(head.crown, body.crown);
    const bool reachesFloor = body.atBottom || body.lowest <= settings_.footShare * head.height;
    const bool shaped = heads.isRound(head) || body.shoulders >= settings_.minShoulderRatio * crown;
    if (crown < heads.settings().minCrownWidth || crown > heads.settings().maxCrownWidth || !reachesFloor || !shaped ||
        body.shoulders > settings_.maxShoulderWidth) {
      continue;
    }
    people_.push_back(head);
    // A person's parts: the component of the head and those right below it,
    // no higher, wider or larger than a person of that height.
    const float reach = settings_.partReach * head.height;
    const float metres = head.height * 1e-3f;
    for (size_t c = 0; c < components.size(); ++c) {
      const Component& part = components[c];
      if (static_cast<int32_t>(c) != head.component &&
          (part.top > head.height || part.width > settings_.maxWidthShare * head.height ||
           part.area > settings_.maxAreaShare * metres * metres)) {
        continue;
      }
      const Vec3 centroid = part.centroid();
      const float du = dot(centroid, axes.u) - head.u;
      const float dv = dot(centroid, axes.v) - head.v;
      if (static_cast<int32_t>(c) == head.component || du * du + dv * dv <= reach * reach) person_[c] = 1;
    }
  }
}

}  // namespace crowdscope::people
