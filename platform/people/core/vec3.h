// A small real-world vector in millimetres, and a plane given by a unit normal
// and a point on it.
#pragma once

#include <cmath>

namespace crowdscope::people {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(float s, Vec3 v) { return {s * v.x, s * v.y, s * v.z}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }

struct Plane {
  Vec3 normal;  // unit length, pointing up (away from the floor, toward the camera)
  Vec3 point;

  float signedDistance(Vec3 p) const { return dot(normal, p - point); }
};

}  // namespace crowdscope::people
