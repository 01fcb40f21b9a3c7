// How an analyzer's labels cover the people of a synthetic room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace crowdscope::people::testing {

struct Coverage {
  uint16_t label = 0;
  double fraction = 0;  // of the person's true pixels that carry it
};

// The label on most of a person's true pixels (truth holds index + 1 per
// pixel, 0 for none).
Coverage coverageOf(const std::vector<uint16_t>& truth, const uint16_t* labels, uint16_t person);

// Labelled pixels that show no person.
int falsePixels(const std::vector<uint16_t>& truth, const uint16_t* labels);

std::set<uint16_t> labelsInUse(const uint16_t* labels, size_t pixels);

}  // namespace crowdscope::people::testing
