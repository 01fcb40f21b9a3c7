#include "projector_shadow.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "simcam/pinhole.h"

namespace crowdscope::simcam {

namespace {

// The projector sees the point of column u and depth z at column u - b f / z of
// the same row (with its axes parallel to the camera's). Along a row, lit points
// keep their order; where a point lies further right in the projector than the
// point right of it (a reversal), the nearer one hides it.
struct ProjectorColumns {
  CROWDSCOPE_LOOP_BODY static void run(const float* __restrict z, float baselineFocal, float* __restrict projected,
                                       std::uint8_t* __restrict reversed) {
    for (int u = 0; u < kWidth; ++u) projected[u] = static_cast<float>(u) - baselineFocal / z[u];
    for (int u = 0; u < kWidth - 1; ++u) reversed[u] = projected[u] > projected[u + 1];
    reversed[kWidth - 1] = 0;
  }
};

// A point is unlit when some point to its right has a smaller projector column.
// Between reversals the columns increase, so that smallest column is the one
// right of a reversal: from each reversal, right to left, the shadow reaches left
// over the points whose column lies beyond it. Reversals are few (the left
// edges of near things), found eight pixels at a time.
void extendShadows(const float* projected, std::uint8_t* unlit) {
  int reversals[kWidth];
  int count = 0;
  for (int block = 0; block < kWidth; block += 8) {
    std::uint64_t any;
    std::memcpy(&any, unlit + block, sizeof any);
    if (any == 0) continue;
    for (int u = block; u < block + 8; ++u) {
      if (unlit[u]) reversals[count++] = u;
    }
  }
  float limit = std::numeric_limits<float>::infinity();
  int reached = kWidth;  // the leftmost pixel a shadow has covered
  for (int k = count - 1; k >= 0; --k) {
    const int edge = reversals[k];
    if (edge >= reached) continue;  // inside a shadow already, which it cannot widen
    limit = std::min(limit, projected[edge + 1]);
    int u = edge - 1;
    while (u >= 0 && projected[u] > limit) unlit[u--] = 1;
    reached = u + 1;
  }
}

}  // namespace

ProjectorShadow::ProjectorShadow(InstructionSet instructions) : instructions_(instructions), projected_(kWidth) {}

void ProjectorShadow::mark(const float* depth, int rows, std::uint8_t* unlit) {
  const float baselineFocal = kProjectorBaseline * static_cast<float>(focalLength());
  for (int row = 0; row < rows; ++row) {
    const int first = row * kWidth;
    runLoop<ProjectorColumns>(instructions_, depth + first, baselineFocal, projected_.data(), unlit + first);
    extendShadows(projected_.data(), unlit + first);
  }
}

}  // namespace crowdscope::simcam
