#include "core/label_runs.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace {

__m128i load(const std::uint16_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// From kLeadingLanes + 8 - n: n set lanes, then clear ones.
alignas(16) const std::uint16_t kLeadingLanes[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

__m128i leading_lanes(int n) { return load(kLeadingLanes + 8 - n); }

// Equal labels as one bit each, for the sixteen labels from at.
unsigned equal_labels(const XnLabel* at, __m128i pattern) {
  const __m128i front = _mm_cmpeq_epi16(load(at), pattern);
  const __m128i back = _mm_cmpeq_epi16(load(at + 8), pattern);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(front, back)));
}

// Equal labels as two bits each (SSE2 has no 16-bit movemask), for the eight
// labels from at.
unsigned equal_label_bytes(const XnLabel* at, __m128i pattern) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(load(at), pattern)));
}

// Adds depths eight at a time, moved into signed range so that one multiply-add
// sums them in pairs; total() takes the shift back.
class DepthPairs {
 public:
  void add(__m128i depths) { add_pairs(shifted(depths)); }

  // Only the depths in lanes from .. to - 1 of the eight.
  void add_lanes(__m128i depths, int from, int to) {
    const __m128i lanes = _mm_andnot_si128(leading_lanes(from), leading_lanes(to));
    add_pairs(_mm_and_si128(shifted(depths), lanes));
  }

  // The sum of the depths added, `pixels` of them.
  std::uint32_t total(int pixels) const {
    __m128i sum = _mm_add_epi32(pairs_, _mm_shuffle_epi32(pairs_, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum)) +
           0x8000u * static_cast<std::uint32_t>(pixels);
  }

 private:
  static __m128i shifted(__m128i depths) {
    return _mm_xor_si128(depths, _mm_set1_epi16(static_cast<short>(0x8000)));
  }
  void add_pairs(__m128i shiftedDepths) {
    pairs_ = _mm_add_epi32(pairs_, _mm_madd_epi16(shiftedDepths, _mm_set1_epi16(1)));
  }

  __m128i pairs_ = _mm_setzero_si128();
};

constexpr int kLastSixteen = kMapWidth - 16;
constexpr int kLastEight = kMapWidth - 8;

}  // namespace

// Sixteen labels a step, from the run's first: the lowest clear bit of the
// equal labels is the run's end. Only the loop's exit depends on the data.
int end_of_run(const XnLabel* rowLabels, int first) {
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(rowLabels[first]));
  int end = first;
  for (; end <= kLastSixteen; end += 16) {
    const unsigned equal = equal_labels(rowLabels + end, pattern);
    if (equal != 0xFFFFu) return end + __builtin_ctz(~equal);
  }
  // The rest of the row lies in its last sixteen labels; those before end are
  // known equal, and the row's end is a change.
  const unsigned before = (1u << (end - kLastSixteen)) - 1;
  return kLastSixteen + __builtin_ctz(~(equal_labels(rowLabels + kLastSixteen, pattern) | before));
}

// Eight labels and their eight depths a step, so that a user's run is read
// once; user runs are shorter than background ones, and the narrower step
// wastes less of the block where the run ends.
int end_of_user_run(const XnLabel* rowLabels, const XnDepthPixel* rowDepth, int first,
                    std::uint32_t* depthSum) {
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(rowLabels[first]));
  DepthPairs pairs;
  int end = first;
  for (; end <= kLastEight; end += 8) {
    const unsigned equalBytes = equal_label_bytes(rowLabels + end, pattern);
    const __m128i depths = load(rowDepth + end);
    if (equalBytes != 0xFFFFu) {
      const int length = __builtin_ctz(~equalBytes) / 2;
      pairs.add_lanes(depths, 0, length);
      *depthSum = pairs.total(end + length - first);
      return end + length;
    }
    pairs.add(depths);
  }
  // As in end_of_run, within the row's last eight labels.
  const int from = end - kLastEight;
  const unsigned before = (1u << 2 * from) - 1;
  const int to = __builtin_ctz(~(equal_label_bytes(rowLabels + kLastEight, pattern) | before)) / 2;
  pairs.add_lanes(load(rowDepth + kLastEight), from, to);
  *depthSum = pairs.total(kLastEight + to - first);
  return kLastEight + to;
}

#else

int end_of_run(const XnLabel* rowLabels, int first) {
  int end = first + 1;
  while (end < kMapWidth && rowLabels[end] == rowLabels[first]) ++end;
  return end;
}

int end_of_user_run(const XnLabel* rowLabels, const XnDepthPixel* rowDepth, int first,
                    std::uint32_t* depthSum) {
  const int end = end_of_run(rowLabels, first);
  std::uint32_t sum = 0;
  for (int x = first; x < end; ++x) sum += rowDepth[x];
  *depthSum = sum;
  return end;
}

#endif

// Within a run only its first pixel can set left, top or bottom and only its
// last can set right, so accum_run gives what accum gives pixel by pixel. The
// run functions are inlined here (flatten): a call per run would be a large
// share of a short run's cost.
[[gnu::flatten]] void measure_row(const XnLabel* rowLabels, const XnDepthPixel* rowDepth,
                                  int row, UserStats (&stats)[kMaxUsers]) {
  for (int first = 0; first < kMapWidth;) {
    const XnLabel label = rowLabels[first];
    if (label < 1 || label > kMaxUsers) {
      first = end_of_run(rowLabels, first);
      continue;
    }
    std::uint32_t depthSum = 0;
    const int end = end_of_user_run(rowLabels, rowDepth, first, &depthSum);
    stats[label - 1].accum_run(first, end - 1, row, rowDepth, depthSum);
    first = end;
  }
}
