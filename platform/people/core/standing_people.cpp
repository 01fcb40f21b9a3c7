#include "standing_people.h"

#include "floor_axes.h"

namespace crowdscope::people {

StandingPeople::StandingPeople(const Projection& projection, size_t maxComponents, StandingSettings settings)
    : projection_(projection), settings_(settings) {
  person_.reserve(maxComponents);
}

void StandingPeople::find(const std::vector<Component>& components, const HeadFinder& heads,
                          const Plane& floor) {
  person_.assign(components.size(), 0);
  const FloorAxes axes(&floor);
  for (const Head& head : heads.heads()) {
    // A narrow top on the edge of the picture may be the corner of something wider.
    if (head.height < settings_.minHeight || head.height > settings_.maxHeight ||
        head.crown < settings_.minCrown || components[head.component].atTop) {
      continue;
    }
    const BodyBelow body = heads.measureBody(head);
    const bool reachesFloor = body.atBottom || body.lowest <= settings_.footShare * head.height;
    if (!reachesFloor || body.shoulders < settings_.minShoulderRatio * head.crown ||
        body.shoulders > settings_.maxShoulderWidth) {
      continue;
    }
    // A person's parts: the component of the head and those beside it no
    // higher than the head.
    const float reach = heads.settings().bodyReach * head.height;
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
