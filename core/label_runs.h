// The label-map scan, one row at a time: where each run of equal labels ends
// and, for a user's run, the sum of the depths under it, both found in one
// pass over the two rows. Kept out of line so that it is compiled for speed
// once, whatever the caller's build type.
#pragma once

#include <XnTypes.h>

#include <cstdint>

#include "core/user_data.h"
#include "core/user_stats.h"

// One past the last column of the run of labels equal to rowLabels[first],
// within the map's width.
int end_of_run(const XnLabel* rowLabels, int first);

// end_of_run, reading the depths under the run on the way: their sum goes to
// *depthSum (at most a row's worth, so 640 x 65535 fits).
int end_of_user_run(const XnLabel* rowLabels, const XnDepthPixel* rowDepth, int first,
                    std::uint32_t* depthSum);

// One row of the scan: each run of labels 1 to 16 into the accumulator of its
// label (accumulator k for label k + 1), left to right; other labels are
// skipped run by run. The same result as accum on each of the row's user
// pixels in scan order.
void measure_row(const XnLabel* rowLabels, const XnDepthPixel* rowDepth, int row,
                 UserStats (&stats)[kMaxUsers]);
