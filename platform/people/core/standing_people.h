// Finds the people standing in the room when the analysis starts, before the
// room could be learned empty. In a frame of everything above the floor, a
// person is a head (see HeadFinder) at a person's height, round at its top or
// with shoulders below it clearly wider than the head, on a body that reaches
// the floor. The tops of boxes, pillars and column displays are flat and as
// wide as what is below them, and so are not taken for people.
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
  // The shape is told only where the depth noise (standard deviation of a
  // structured-light sensor: noisePerSquareMetre times the depth in metres
  // squared) is reliefInNoise times smaller than a head's relief.
  float noisePerSquareMetre = 1.6f;
  float headRelief = 100.0f;
  float reliefInNoise = 1.5f;
  float maxHeight = 2400.0f;
  // Below a head of height H the body reaches down to footShare * H (or to the
  // bottom of the picture).
  float footShare = 0.25f;
  // A person's head rounds off toward its top, or has shoulders below it
  // clearly wider than itself (seen from the side, a head may be as deep as
  // the body); the top of a box or a pillar is as wide as the thing itself.
  float minShoulderRatio = 1.3f;   // shoulders against the head's crown
  float maxShoulderWidth = 1200.0f; // millimetres; wider is a wall or a counter
  // A part of a person of height H lies within partReach * H of their head along
  // the floor, is at most this share of H wide, and at most
  // this share of H squared in square metres (H in metres) large.
  float partReach = 0.15f;
  float maxWidthShare = 0.5f;
  float maxAreaShare = 0.3f;
};

class StandingPeople {
 public:
  StandingPeople(const Projection& projection, size_t maxComponents, StandingSettings settings = {});

  // The components of everything above the floor, and the heads found on them.
  void find(const std::vector<Component>& components, const HeadFinder& heads, const Plane& floor);

  // Per component: whether it is (part of) a person standing there.
  const std::vector<uint8_t>& personComponents() const { return person_; }
  // The heads of the people found.
  const std::vector<Head>& people() const { return people_; }

 private:
  const Projection& projection_;
  StandingSettings settings_;
  std::vector<uint8_t> person_;
  std::vector<Head> people_;
};

}  // namespace crowdscope::people
