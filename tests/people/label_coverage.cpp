/*
 * Compares a picture of labels with the true picture of people, pixel by pixel at the same index.
 * The functions keep no state, and the label pointer must reach as many pixels as the truth or the
 * given count.
 */
#include "label_coverage.h"

namespace crowdscope::people::testing {

Coverage coverageOf(const std::vector<uint16_t>& truth, const uint16_t* labels, uint16_t person) {
  // Index 0 counts the person's unlabelled pixels and is left out of the search below. Labels
  // above 16 add to the total only, so they lower the fraction.
  std::vector<int> counts(17, 0);
  int total = 0;
  for (size_t i = 0; i < truth.size(); ++i) {
    if (truth[i] != person) continue;
    ++total;
    if (labels[i] <= 16) ++counts[labels[i]];
  }
  Coverage best;
  for (uint16_t label = 1; label <= 16; ++label) {
    // A person with no pixels, or with none labelled 1 to 16, keeps the default label 0 and
    // fraction 0.
    if (total > 0 && counts[label] > best.fraction * total) best = {label, double(counts[label]) / total};
  }
  return best;
}

int falsePixels(const std::vector<uint16_t>& truth, const uint16_t* labels) {
  int count = 0;
  for (size_t i = 0; i < truth.size(); ++i) {
    if (truth[i] == 0 && labels[i] != 0) ++count;
  }
  return count;
}

std::set<uint16_t> labelsInUse(const uint16_t* labels, size_t pixels) {
  return std::set<uint16_t>(labels, labels + pixels);
}

}  // namespace crowdscope::people::testing
