/*
 * Builds a person's solid shape from a posed skeleton: spheres for the head, cylinders for neck
 * and torso, capsules for limbs and feet, sized by the skeleton's proportions. The top of the body
 * is then measured, and what the person carries is added last.
 */
#include "body.h"

#include <algorithm>

#include "carried.h"

namespace crowdscope::simcam {

void shapeBody(const Person& person, const Skeleton& s, Body& body) {
  body.spheres.clear();
  body.cylinders.clear();
  body.capsules.clear();
  body.cuboids.clear();
  const Proportions& p = s.size;

  body.spheres.push_back({{s.headCentre, p.headRadius}, false, person.hair});
  if (person.hair != Material::matte) {
    // The face, in front and below the hair, stands out of the head a little
    // and reads; the hair covers the top, the back and the sides.
    body.spheres.push_back(
        {{s.headCentre + p.headRadius * (0.15f * s.torsoFacing - 0.1f * s.torsoAxis), 0.88f * p.headRadius}});
  }
  // The neck starts inside the torso, 0.035 below its top for a height of 1.75, so that no gap
  // opens between them.
  const Vec3 neckBase = s.torsoTop - 0.02f * p.height * s.torsoAxis;
  body.cylinders.push_back(
      {{neckBase, s.torsoAxis, s.torsoFacing, p.neckRadius, p.neckRadius, length(s.headCentre - neckBase)}});
  body.cylinders.push_back({{s.torsoBase, s.torsoAxis, s.torsoFacing, p.torsoAcross, p.torsoAlong,
                             length(s.torsoTop - s.torsoBase)},
                            false,
                            person.top});
  for (Side side : {kLeft, kRight}) {
    body.capsules.push_back({{s.shoulder[side], s.elbow[side], p.upperArmRadius}, false, person.top});
    body.capsules.push_back({{s.elbow[side], s.hand[side], p.forearmRadius}, false, person.top});
    body.capsules.push_back({{s.hip[side], s.knee[side], p.thighRadius}, false, person.trousers});
    body.capsules.push_back({{s.knee[side], s.ankle[side], p.shinRadius}, false, person.trousers});
    // The foot starts behind the ankle by 15% of the distance from ankle to toe, which gives it a
    // heel.
    body.capsules.push_back(
        {{s.ankle[side] - 0.15f * (s.toe[side] - s.ankle[side]), s.toe[side], p.footRadius}, false, person.trousers});
  }

  // Measured before addCarriedThings, so only the body's own parts count here; no cuboid has been
  // added yet, hence no loop over them.
  body.top = 0;
  for (const auto& part : body.spheres) body.top = std::max(body.top, boundsOf(part.shape).high.y);
  for (const auto& part : body.cylinders) body.top = std::max(body.top, boundsOf(part.shape).high.y);
  for (const auto& part : body.capsules) body.top = std::max(body.top, boundsOf(part.shape).high.y);

  addCarriedThings(person, s, body);
}

}  // namespace crowdscope::simcam
