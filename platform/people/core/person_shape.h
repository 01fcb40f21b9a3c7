// Whether a component has the shape of a person standing on the floor: as tall
// as a grown-up, much taller than wide, reaching down to the floor, and not cut
// by the top of the picture (a pillar cut there would pass for one).
#pragma once

#include "segmenter.h"

namespace crowdscope::people {

inline bool looksLikeStandingPerson(const Component& component) {
  if (component.pixels == 0 || component.atTop) return false;
  const float width = component.width;
  return component.top >= 1200.0f && component.top <= 2300.0f && component.bottom <= 400.0f &&
         width <= 1000.0f && component.top >= 1.5f * width && component.area >= 0.1 &&
         component.area <= 2.0;
}

}  // namespace crowdscope::people
