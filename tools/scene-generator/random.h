// Random draws for the scene generator that are the same on every machine: a
// splitmix64 stream and distributions of its own (the standard library's
// distributions may differ between library versions).
#pragma once

#include <cstdint>
#include <vector>

namespace crowdscope::scenes {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next();
  double uniform(double low, double high);  // low <= x < high
  int integer(int low, int high);           // low <= n <= high
  bool chance(double probability) { return uniform(0, 1) < probability; }
  // About normal (a sum of four uniform draws), cut at three sigma.
  double normal(double mean, double sigma);

  template <class T>
  const T& pick(const std::vector<T>& options) {
    return options[static_cast<std::size_t>(integer(0, static_cast<int>(options.size()) - 1))];
  }

  // An independent stream for one part of a scene, so that redrawing one part
  // leaves the draws of the others as they were.
  Random split() { return Random(next()); }

 private:
  std::uint64_t state_;
};

// The seed of a scene of a kind: scenes of two kinds with the same number differ.
std::uint64_t sceneSeed(const char* kind, std::uint32_t number);

}  // namespace crowdscope::scenes
