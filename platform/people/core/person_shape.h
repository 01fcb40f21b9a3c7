// Whether a component has the shape of a person standing on the floor: as tall
// as a grown-up, much taller than wide, reaching down to the floor (or to the
// bottom of the picture), and not cut by its top (a pillar cut there would pass
// for one).
#pragma once

#include "segmenter.h"

namespace crowdscope::people {

inline bool looksLikeStandingPerson(const Component& component) {
  if (component.pixels == 0 || component.atTop) return false;
  const float width = component.width;
  const bool reachesFloor = component.bottom <= 400.0f || component.atBottom;
  return component.top >= 1200.0f && component.top <= 2300.0f && reachesFloor &&
         width <= 1000.0f && component.top >= 1.5f * width && component.area >= 0.1 &&
         component.area <= 2.0;
}

}  // namespace crowdscope::people
