// Finds the people standing in the room when the analysis starts, before the
// room could be learned empty. In a frame of everything above the floor, a
// person is a head (see HeadFinder) at a person's height, round at its top or
// with shoulders below it clearly wider than the head, on a body that reaches
// the floor or ends where something in front hides it. The tops of boxes,
// pillars and column displays are flat and as wide as what is below them, a
// wall seen askew turns away in depth, and so they are not taken for people.
// A body that the top edge of the picture cuts may show no head at all: it is
// taken when it stands on two legs seen apart, which pillars, boxes and walls
// do not.
#pragma once

#include <cstdint>
#include <vector>

#include "depth_tolerance.h"
#include "floor_axes.h"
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
  // Or it ends where something nearer hides it, or where it gives no readings:
  // within hidingReach millimetres below its lowest runs (those of the runs
  // within bodyReach * H of its head along the floor that lie within
  // bottomShare * H of the lowest) the picture shows something hidingGap
  // nearer, or nothing, over most of the columns where the body ends.
  float bodyReach = 0.3f;
  float bottomShare = 0.15f;
  float hidingReach = 100.0f;
  DepthTolerance hidingGap{100.0f, 4.0f};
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
  // A person, their arms held out, is at most this share of H wide (their
  // span is about their height): a thing that the top of the picture cuts and
  // that is wider or larger than that is no person.
  float maxSpanShare = 1.2f;
  // A body below a head that the top edge of the picture cuts is at least
  // this share of H squared in square metres large.
  float minCutAreaShare = 0.1f;
  // A head's top does not slant away in depth: along its rows the depth
  // grows by less than they run across, give or take this many standard
  // deviations of the sensor's noise of that growth.
  float slantNoise = 3.0f;
  // A body cut by the top edge of the picture, seen up to a height T there,
  // is taken without a head when, at the height of its shins (between
  // shinBottom * T and shinTop * T, below the knees of anyone at least T
  // tall), at least apartShare of its rows show two legs at least legGap
  // millimetres apart, with the room seen between them (hidingGap behind).
  float shinBottom = 0.1f;
  float shinTop = 0.25f;
  float legGap = 50.0f;
  float apartShare = 0.5f;
};

class StandingPeople {
 public:
  // maxRuns bounds the runs, and so the components, of a frame.
  StandingPeople(const Projection& projection, size_t maxRuns, StandingSettings settings = {});

  // The components of everything above the floor, and the heads found on them.
  // depth is the frame they were found in, runs its runs.
  void find(const std::vector<Component>& components, const std::vector<Run>& runs, const uint16_t* depth,
            const HeadFinder& heads, const Plane& floor);

  // The heads of the people found (a body whose head is out of view: a head
  // placed above the middle of it).
  const std::vector<Head>& people() const { return people_; }
  // Per run: whether it is part of a person standing there.
  const std::vector<uint8_t>& personRuns() const { return personRuns_; }
  // Whether a point lies within a body's reach, along the floor, of the head
  // of someone found: what a person touches (a counter, a shelf, a wall)
  // shares their component and lies farther.
  bool withinReach(const Vec3& point) const;

 private:
  bool hiddenBelow(const Head& head, const BodyBelow& body, const std::vector<Run>& runs, const uint16_t* depth,
                   const Plane& floor) const;
  void findHeadlessBodies(const std::vector<Component>& components, const std::vector<Run>& runs,
                          const uint16_t* depth, const Plane& floor);
  bool standsOnLegs(int32_t component, float seenHeight, const std::vector<Run>& runs, const uint16_t* depth,
                    const Plane& floor) const;
  bool personSized(const Component& component, float height, int people) const;
  bool slantedTop(const Head& head, const HeadFinder& heads, const std::vector<Run>& runs, const uint16_t* depth,
                  const Plane& floor) const;
  void markParts(const Head& head, const HeadFinder& heads, const std::vector<Component>& components,
                 const std::vector<Run>& runs);

  const Projection& projection_;
  StandingSettings settings_;
  std::vector<uint8_t> wholeComponents_;  // per component: all of it is a person's
  std::vector<uint8_t> personRuns_;
  std::vector<Head> people_;  // the heads of those found
  FloorAxes axes_{nullptr};   // of the floor they are being found, or were found, on
};

}  // namespace crowdscope::people
