// The corpus's results as a person reads them: a line per scene, then the
// distribution over the corpus, each against its target, what misses one
// marked.
#pragma once

#include <cstdio>
#include <vector>

#include "corpus.h"

namespace crowdscope::evaluate {

// jobs: how many scenes ran at once (their times are measured side by side).
void printCorpusReport(const std::vector<SceneOutcome>& outcomes, int jobs, std::FILE* out);

// The p-th percentile (0 to 100) of values, interpolated between neighbours.
double percentile(std::vector<double> values, double p);

}  // namespace crowdscope::evaluate
