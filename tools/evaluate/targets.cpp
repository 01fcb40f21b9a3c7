/*
 * Holds a finished report against kTargets and names what falls short, with the MOTA limit
 * depending on how crowded the scene got.
 */
#include "targets.h"

namespace crowdscope::evaluate {

double motaTarget(const Report& report) {
  return report.maxPeopleInView >= kTargets.crowdFrom ? kTargets.crowdMota : kTargets.sceneMota;
}

std::vector<std::string> missedTargets(const Report& r) {
  std::vector<std::string> missed;
  // A scene with nobody to find has no MOTA to speak of: its false users count.
  if (r.truthPeople > 0 && r.mota() < motaTarget(r)) missed.push_back("MOTA");
  // Multiplying out avoids dividing by zero people. At a limit of 1, one switch passes in 1000
  // person-frames but not in 999.
  if (r.switches * 1000.0 > kTargets.switchesPerThousandPersonFrames * r.truthPeople) missed.push_back("switches");
  if (r.falseUsers * 10000.0 > kTargets.falseUsersPerTenThousandFrames * r.frames) missed.push_back("false users");
  if (r.floorFailures() > 0) missed.push_back("floor");
  if (r.maxFramesToLabel > kTargets.framesToLabel) missed.push_back("label");
  if (r.maxFramesToLabelAtStart > kTargets.framesToLabelAtStart) missed.push_back("label at start");
  if (r.peopleNeverLabelled > 0) missed.push_back("never labelled");
  return missed;
}

}  // namespace crowdscope::evaluate
