// Counter-based random numbers for the sensor model: every value depends only on
// a key (seed and frame) and a counter (pixel), so any frame can be made again
// alone, in any order. Free of branches and of integer multiplications by
// variables, for the vectorised per-pixel loops.
#pragma once

#include <cstdint>

namespace crowdscope::simcam {

inline std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// The random bits of pixel p under `key`.
inline std::uint32_t pixelBits(std::uint32_t key, int p) {
  return mix(key + static_cast<std::uint32_t>(p) * 0x85ebca6bu);
}

// About a standard normal variate from the low three bytes (their sum has mean
// 382.5 and standard deviation 128).
inline float normalFrom(std::uint32_t bits) {
  const auto sum = static_cast<int>((bits & 0xff) + ((bits >> 8) & 0xff) + ((bits >> 16) & 0xff));
  return (static_cast<float>(sum) - 382.5f) * (1.0f / 128.0f);
}

// Uniform in [0, 1) from the high 16 bits.
inline float uniformFrom(std::uint32_t bits) { return static_cast<float>(static_cast<int>(bits >> 16)) * (1.0f / 65536.0f); }

// The key of a frame's noise; `stream` tells independent streams apart.
inline std::uint32_t frameKey(std::uint32_t seed, std::uint32_t frameId, std::uint32_t stream = 0) {
  return mix(mix(seed) ^ (frameId * 0x9e3779b9u) ^ stream);
}

}  // namespace crowdscope::simcam
