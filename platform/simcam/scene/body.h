// The solid shapes of a person as the camera sees them: the body (head, neck,
// torso, arms, legs and feet) and what the person carries or pushes.
#pragma once

#include <vector>

#include "shapes.h"
#include "simcam/scene.h"
#include "skeleton.h"

namespace crowdscope::simcam {

template <class Shape>
struct Part {
  Shape shape;
  bool carried = false;  // of something the person carries or pushes, not of the body
  Material material = Material::matte;  // dark: no reading (black hair, dark clothes)
};

struct Body {
  std::vector<Part<Sphere>> spheres;
  std::vector<Part<Cylinder>> cylinders;
  std::vector<Part<Capsule>> capsules;
  std::vector<Part<Cuboid>> cuboids;
  float top = 0;  // the highest point of the body itself above the floor (m)
};

// Refills `body` (keeping its storage) with the shapes of a posed skeleton and
// of what the person carries.
void shapeBody(const Person& person, const Skeleton& skeleton, Body& body);

}  // namespace crowdscope::simcam
