#include "body.h"

#include <cmath>

namespace crowdscope::simcam {

// Proportions of an average adult, as fractions of the height.
Body bodyOf(const Person& person, const Placement& placement) {
  const float h = person.height;
  const float w = person.build;
  const FloorPoint c = placement.position;
  const FloorPoint f = placement.facing;
  const FloorPoint right{f.z, -f.x};

  Body body;
  const float headRadius = 0.062f * h;
  body.head = {{c.x, h - headRadius, c.z}, headRadius};
  body.neck = {c, f, 0.035f * h, 0.035f * h, 0.84f * h, h - headRadius};
  body.torso = {c, f, 0.12f * h * w, 0.07f * h * w, 0.47f * h, 0.86f * h};

  // Legs swing forwards and backwards by a stride of about 0.4 h per step.
  const float swing = placement.walking ? 0.08f * h * std::sin(placement.walked / (0.4f * h) * 3.14159265f) : 0;
  const float apart = 0.055f * h * w;
  const float legRadius = 0.042f * h * w;
  auto leg = [&](float side, float forward) {
    const FloorPoint at{c.x + side * right.x + forward * f.x, c.z + side * right.z + forward * f.z};
    return UprightCylinder{at, f, legRadius, legRadius, 0, 0.5f * h};
  };
  body.leftLeg = leg(-apart, swing);
  body.rightLeg = leg(apart, -swing);
  return body;
}

}  // namespace crowdscope::simcam
