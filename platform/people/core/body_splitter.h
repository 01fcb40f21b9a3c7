// Finds bodies that hold two people, one behind the other. Someone who steps in
// just behind a tracked user touches them in the picture, and where their legs
// or outlines meet in depth the two become one component, which the user in
// front then holds whole: the newcomer would get no number until they walk
// apart. Seen from above, the pixels of such a body stand in two places on the
// floor; those of one person stand in one.
//
// Each frame, every body that a single user holds is cut in two along the
// floor (two-means over the runs of its upper body, started across its widest
// spread; legs swing and touch, so they are left out). Where both parts have a
// person's size and height and stand far enough apart, the user keeps the part
// nearer to them and the other goes to another user expected there or to a
// new user (UserTracker::shareBody); the label writer then divides the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "floor_axes.h"
#include "projection.h"
#include "segmenter.h"
#include "user_tracker.h"
#include "vec3.h"

namespace crowdscope::people {

struct SplitSettings {
  float minSeparation = 300.0f;  // millimetres along the floor between the parts' centres
  float minSpread = 120.0f;      // standard deviation along the floor of a body worth cutting
  float minRunHeight = 800.0f;   // lower runs (legs, which swing and touch) are left out
  float minPartTop = 1200.0f;    // millimetres above the floor that each part reaches
  double minPartArea = 0.06;     // square metres facing the camera, of each part
  int rounds = 3;                // of the two-means
};

class BodySplitter {
 public:
  BodySplitter(const Projection& projection, size_t maxComponents, SplitSettings settings = {});

  // Looks at the bodies that the tracker has given one user each, and shares
  // those that hold two people.
  void split(const std::vector<Run>& runs, const std::vector<Component>& components,
             const Plane& floor, UserTracker& tracker);

 private:
  struct Part {
    double pixels = 0;
    double u = 0, v = 0;                  // pixel sums of the floor coordinates
    double sumX = 0, sumY = 0, sumZ = 0;  // pixel sums of the real-world point
    double area = 0;
    float top = -1e9f;

    Vec3 centre() const { return {float(sumX / pixels), float(sumY / pixels), float(sumZ / pixels)}; }
  };
  struct Candidate {
    int32_t component;
    int owner;
    bool active;  // still worth cutting
    std::array<float, 2> centreU, centreV;
    std::array<Part, 2> parts;
  };

  bool chooseCandidates(const std::vector<Component>& components, const UserTracker& tracker);
  void startAcrossSpread(const std::vector<Run>& runs, const Plane& floor, const FloorAxes& axes);
  void assignRuns(const std::vector<Run>& runs, const Plane& floor, const FloorAxes& axes);
  bool holdsTwo(const Candidate& candidate) const;

  const Projection& projection_;
  SplitSettings settings_;
  std::vector<int8_t> candidateOf_;  // per component, its index in candidates_, or -1
  std::array<Candidate, 2 * kMaxUsers> candidates_;
  int candidateCount_ = 0;
};

}  // namespace crowdscope::people
