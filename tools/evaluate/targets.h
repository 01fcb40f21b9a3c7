// What the people module is held to, per scene and over a corpus, with the
// short names the tables mark a missed target by.
#pragma once

#include <string>
#include <vector>

#include "scorer.h"

namespace crowdscope::evaluate {

struct Targets {
  double medianMota = 0.99;           // over a corpus
  double fifthPercentileMota = 0.97;  // over a corpus
  double sceneMota = 0.98;            // each scene with fewer than crowdFrom people in view at once
  double crowdMota = 0.95;            // each crowd
  int crowdFrom = 10;
  double switchesPerThousandPersonFrames = 1;
  double falseUsersPerTenThousandFrames = 1;
  int framesToLabel = 3;          // after entering the view
  int framesToLabelAtStart = 15;  // for those there from the first frame
};

inline constexpr Targets kTargets;

// The MOTA a scene is held to.
double motaTarget(const Report& report);

// The names of the targets the report misses: "MOTA", "switches", "false users",
// "floor", "label", "label at start", "never labelled".
std::vector<std::string> missedTargets(const Report& report);

}  // namespace crowdscope::evaluate
