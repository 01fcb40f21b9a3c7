/*
 * Casts one ray per pixel against the floor, the walls and each person, and keeps the nearest hit
 * as that pixel's depth and owner. The constructor derives the floor plane and two axes along it
 * from the camera's height and tilt, and floorPoint() turns floor distances into camera axes for
 * walls and people. Each render() overwrites the depth and truth buffers together, so truth()
 * matches the latest frame only.
 */
#include "synthetic_room.h"

#include <cmath>
#include <limits>

namespace crowdscope::people::testing {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHorizontalFov = 1.0144686707507438f;
constexpr float kFarthest = 8000.0f;
constexpr float kHeadShare = 0.065f;  // of a person's height: the radius of their head

FieldOfView kinectFieldOfView() {
  const float xToZ = 2.0f * std::tan(kHorizontalFov / 2.0f);
  return {xToZ, xToZ * 0.75f};
}

}  // namespace

SyntheticRoom::SyntheticRoom(int width, int height, float cameraHeight, float tiltDownDegrees)
    : projection_(width, height, kinectFieldOfView()),
      depth_(static_cast<size_t>(width) * height),
      truth_(static_cast<size_t>(width) * height) {
  const float tilt = tiltDownDegrees * kPi / 180.0f;
  floor_.normal = {0.0f, std::cos(tilt), -std::sin(tilt)};
  // The foot of the perpendicular from the camera, so dot(point, normal) is -cameraHeight and
  // floorPoint(0, 0) lies straight below the lens.
  floor_.point = -cameraHeight * floor_.normal;
  forwardAxis_ = {0.0f, std::sin(tilt), std::cos(tilt)};
  acrossAxis_ = {1.0f, 0.0f, 0.0f};
}

Vec3 SyntheticRoom::floorPoint(float forward, float across) const {
  return floor_.point + forward * forwardAxis_ + across * acrossAxis_;
}

const std::vector<uint16_t>& SyntheticRoom::render() {
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  const Vec3 up = floor_.normal;
  for (int row = 0; row < projection_.height(); ++row) {
    for (int column = 0; column < projection_.width(); ++column) {
      // The ray through the pixel, scaled so that its Z is 1.
      const Vec3 ray = projection_.realWorld(column, row, 1.0f);
      float nearest = std::numeric_limits<float>::max();
      uint16_t who = 0;
      bool dark = false;
      const float rayUp = dot(ray, up);
      // Only rays pointing below the horizon meet the floor. From 2300 mm up, rayUp = -0.5 gives
      // -2300 / -0.5 = 4600 mm.
      if (rayUp < 0.0f) nearest = dot(floor_.point, up) / rayUp;
      for (float wall : walls_) {
        const Vec3 wallPoint = floorPoint(wall, 0.0f);
        const float rayForward = dot(ray, forwardAxis_);
        if (rayForward > 0.0f) {
          const float t = dot(wallPoint, forwardAxis_) / rayForward;
          if (t < nearest) nearest = t;
        }
      }
      for (size_t i = 0; i < people_.size(); ++i) {
        const Person& person = people_[i];
        const Vec3 base = floorPoint(person.forward, person.across);
        // Solve |(t ray - base) minus its part along up| = radius.
        const Vec3 rayFlat = ray - rayUp * up;
        const Vec3 baseFlat = base - dot(base, up) * up;
        const float a = dot(rayFlat, rayFlat);
        const float b = -2.0f * dot(rayFlat, baseFlat);
        const float c = dot(baseFlat, baseFlat) - person.radius * person.radius;
        const float discriminant = b * b - 4.0f * a * c;
        if (discriminant < 0.0f) continue;
        float t = (-b - std::sqrt(discriminant)) / (2.0f * a);
        float above = dot(t * ray - base, up);
        const float headRadius = person.head ? kHeadShare * person.height : 0.0f;
        const float shoulders = person.height - 2.0f * headRadius;
        // Seen from above, a ray that passes over the near edge may meet the top.
        const float tFar = (-b + std::sqrt(discriminant)) / (2.0f * a);
        // The near hit is above the shoulders and the far one is not, so the ray enters through
        // the flat top. With the camera at 2300 mm and a person of 1750 mm, the shoulders are at
        // 1522.5 mm and t is -777.5 / rayUp.
        if (above > shoulders && dot(tFar * ray - base, up) <= shoulders) {
          t = (shoulders + dot(base, up)) / rayUp;
          above = shoulders;
        }
        if (t > 0.0f && t < nearest && above >= 0.0f && above <= shoulders) {
          nearest = t;
          who = static_cast<uint16_t>(i + 1);
          // A body in front of a dark head found earlier must clear its mark, or the pixel would
          // read 0.
          dark = false;
        }
        // The head: |t ray - centre| = headRadius.
        if (!person.head) continue;
        const Vec3 centre = base + (person.height - headRadius) * up;
        const float along = dot(ray, centre) / dot(ray, ray);
        const Vec3 closest = along * ray - centre;
        const float inside = headRadius * headRadius - dot(closest, closest);
        if (inside < 0.0f) continue;
        // Steps back from the closest approach by half the chord, divided by the ray's length
        // because t counts in units of Z.
        const float tHead = along - std::sqrt(inside / dot(ray, ray));
        if (tHead > 0.0f && tHead < nearest) {
          nearest = tHead;
          who = static_cast<uint16_t>(i + 1);
          dark = person.darkHead;
        }
      }
      float z = nearest;  // the ray's Z is 1, so t is the depth
      const size_t index = static_cast<size_t>(row) * projection_.width() + column;
      if (z > kFarthest || dark) {
        depth_[index] = 0;
        truth_[index] = 0;
        continue;
      }
      // The deviation grows with the square of depth: noise_ = 2 at 2000 mm gives 2 * 4 = 8 mm.
      // The generator carries on between frames, so their noise differs while runs repeat.
      z += noise_ * z * z * 1e-6f * gauss(random_);
      depth_[index] = static_cast<uint16_t>(std::lround(z));
      truth_[index] = who;
    }
  }
  return depth_;
}

}  // namespace crowdscope::people::testing
