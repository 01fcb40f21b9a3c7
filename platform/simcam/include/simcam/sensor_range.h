// How far the simulated sensor reads, for tools that place people where the
// camera sees them.
#pragma once

#include "simcam/scene.h"

namespace crowdscope::simcam {

// The depth (metres) up to which the sensor keeps its readings: where they
// start to fade out towards the end of the range, or the range itself when
// they do not fade. Holes and the materials still take some.
float fullReadingRange(const SensorModel& sensor);

}  // namespace crowdscope::simcam
