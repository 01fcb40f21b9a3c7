// The two inner loops of the label-map scan, kept out of line so that they are
// compiled for speed once: where a run of equal labels ends, and the sum of
// the depths under a run.
#pragma once

#include <XnTypes.h>

#include <cstdint>

// One past the last column of the run of labels equal to rowLabels[first],
// within the map's width.
int end_of_run(const XnLabel* rowLabels, int first);

// The sum of rowDepth[first] .. rowDepth[end - 1]; at most a row's worth, so
// 640 x 65535 fits.
std::uint32_t sum_depths(const XnDepthPixel* rowDepth, int first, int end);
