// Finds the people standing in the room when the analysis starts, before the
// room could be learned empty. In a frame of everything above the floor, a
// person is a head (see HeadFinder) at a person's height, with shoulders below
// it clearly wider than the head, on a body that reaches the floor. The tops of
// boxes, pillars and column displays are as wide as what is below them, and
// so are not taken for people.
#pragma once

#include <cstdint>
#include <vector>

#include "head_finder.h"
#include "projection.h"
#include "segmenter.h"
#include "vec3.h"

namespace crowdscope::people {

struct StandingSettings {
  float minHeight = 850.0f;      // millimetres above the floor, of the head
  float maxHeight = 2400.0f;
  // Below a head of height H the body reaches down to footShare * H (or to the
  // bottom of the picture).
  float footShare = 0.25f;
  float minCrown = 80.0f;           // millimetres across the head near its top
  float minShoulderRatio = 1.3f;   // shoulders against the head's crown
  float maxShoulderWidth = 1200.0f; // millimetres; wider is a wall or a counter
  double maxPartArea = 1.5;        // square metres: a larger component is no part of a person
};

class StandingPeople {
 public:
  StandingPeople(const Projection& projection, size_t maxComponents, StandingSettings settings = {});

  // The components of everything above the floor, and the heads found on them.
  void find(const std::vector<Component>& components, const HeadFinder& heads, const Plane& floor);

  // Per component: whether it is (part of) a person standing there.
  const std::vector<uint8_t>& personComponents() const { return person_; }

 private:
  const Projection& projection_;
  StandingSettings settings_;
  std::vector<uint8_t> person_;
};

}  // namespace crowdscope::people
