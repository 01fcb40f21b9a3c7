// Scenes for the simulated camera that the window tests run. Unpaced, so that
// the program and the in-process reference see the same frames in the same
// order; no sensor noise, so that a still scene gives the same frame again.
#pragma once

#include <string>

namespace crowdscope::testing {

// One person walks in from the right, stands still from about 1.5 s of scene
// time on, and is gone at `leave` seconds; the floor is seen unless hidden.
inline std::string person_standing_until(int leave, bool floorHidden = false) {
  return R"(
camera: {height: 2.3, tilt: 20, roll: 0}
floor: true
walls:
  - {from: [-4, 6.5], to: [4, 6.5], height: 3}
people:
  - id: 1
    enter: 0
    leave: )" + std::to_string(leave) + R"(
    speed: 2
    path: [[3.5, 3.0], [0.5, 3.0]]
sensor: {model: false}
pacing: unpaced
)" + (floorHidden ? "faults: {floor_hidden: [{from: 0, to: 100000}]}\n" : "");
}

inline const std::string kStandingPerson = person_standing_until(100000);
inline const std::string kStandingPersonFloorHidden = person_standing_until(100000, true);
inline const std::string kVisitor = person_standing_until(4);

}  // namespace crowdscope::testing
