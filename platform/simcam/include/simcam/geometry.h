// Small vector and rotation types for the simulated camera's geometry.
#pragma once

#include <cmath>

namespace crowdscope::simcam {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(float s, Vec3 v) { return {s * v.x, s * v.y, s * v.z}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline Vec3 normalized(Vec3 v) { return (1 / length(v)) * v; }

// A rotation as three orthonormal column vectors: the images of the x, y and z axes.
struct Rotation {
  Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};

  Vec3 apply(Vec3 v) const { return v.x * x + v.y * y + v.z * z; }
  Vec3 applyInverse(Vec3 v) const { return {dot(v, x), dot(v, y), dot(v, z)}; }
};

}  // namespace crowdscope::simcam
