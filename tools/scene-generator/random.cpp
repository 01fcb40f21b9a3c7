/*
 * Every draw comes from next(), which advances a 64-bit counter and mixes it, so results depend
 * only on the seed and the order of calls. An added or dropped draw shifts all later ones in that
 * stream.
 */
#include "random.h"

#include <algorithm>

namespace crowdscope::scenes {

std::uint64_t Random::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::uniform(double low, double high) {
  const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;  // 53 random bits
  return low + (high - low) * unit;
}

// Needs low <= high; 0 to 3 gives a span of 4.
int Random::integer(int low, int high) {
  const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<int>(next() % span);
}

double Random::normal(double mean, double sigma) {
  // Four uniform draws sum to a mean of 2 and a variance of 1/3.
  const double sum = uniform(0, 1) + uniform(0, 1) + uniform(0, 1) + uniform(0, 1);
  // Multiplying by the square root of 3 brings sigma to 1: a sum of 3 gives 1.73, and 4 would give
  // 3.46, cut to 3.
  const double z = std::clamp((sum - 2) * 1.7320508075688772, -3.0, 3.0);
  return mean + sigma * z;
}

std::uint64_t sceneSeed(const char* kind, std::uint32_t number) {
  std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the kind's name
  for (const char* c = kind; *c != '\0'; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001B3ull;
  return hash ^ (std::uint64_t{number} * 0x9E3779B97F4A7C15ull);
}

}  // namespace crowdscope::scenes
