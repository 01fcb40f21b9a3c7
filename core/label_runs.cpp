#include "core/label_runs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Label by label from column end on.
int scan_to_end(const XnLabel* rowLabels, XnLabel label, int end) {
  while (end < kMapWidth && rowLabels[end] == label) ++end;
  return end;
}

std::uint32_t add_depths(const XnDepthPixel* rowDepth, int first, int end) {
  std::uint32_t sum = 0;
  for (int x = first; x < end; ++x) sum += rowDepth[x];
  return sum;
}

}  // namespace

#if defined(__SSE2__)

namespace {

__m128i load(const std::uint16_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// From kLeadingLanes + 8 - n: n set lanes, then clear ones.
alignas(16) const std::uint16_t kLeadingLanes[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Adds depths eight at a time, moved into signed range so that one multiply-add
// sums them in pairs; total() takes the shift back.
class DepthPairs {
 public:
  void add(__m128i depths) { add_pairs(shifted(depths)); }

  // Only the first n of the eight depths.
  void add_leading(__m128i depths, int n) {
    add_pairs(_mm_and_si128(shifted(depths), load(kLeadingLanes + 8 - n)));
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

}  // namespace

// Sixteen labels a step, from the run's first (so that a run from column 0
// meets the row's end at a step's end): two compares packed into one bit per
// label, whose lowest clear bit is the run's end. Only the loop's exit depends
// on the data.
int end_of_run(const XnLabel* rowLabels, int first) {
  const XnLabel label = rowLabels[first];
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(label));
  int end = first;
  for (; end + 16 <= kMapWidth; end += 16) {
    const __m128i front = _mm_cmpeq_epi16(load(rowLabels + end), pattern);
    const __m128i back = _mm_cmpeq_epi16(load(rowLabels + end + 8), pattern);
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(front, back)));
    if (equal != 0xFFFFu) return end + __builtin_ctz(~equal);
  }
  return scan_to_end(rowLabels, label, end);
}

// Eight labels and their eight depths a step, so that a user's run is read
// once; user runs are shorter than background ones, and the narrower step
// wastes less of the block where the run ends.
int end_of_user_run(const XnLabel* rowLabels, const XnDepthPixel* rowDepth, int first,
                    std::uint32_t* depthSum) {
  const XnLabel label = rowLabels[first];
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(label));
  DepthPairs pairs;
  int end = first;
  for (; end + 8 <= kMapWidth; end += 8) {
    const unsigned equalBytes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(load(rowLabels + end), pattern)));
    const __m128i depths = load(rowDepth + end);
    if (equalBytes != 0xFFFFu) {
      const int length = __builtin_ctz(~equalBytes) / 2;
      pairs.add_leading(depths, length);
      *depthSum = pairs.total(end + length - first);
      return end + length;
    }
    pairs.add(depths);
  }
  const int tail = end;
  end = scan_to_end(rowLabels, label, tail);
  *depthSum = pairs.total(tail - first) + add_depths(rowDepth, tail, end);
  return end;
}

#else

int end_of_run(const XnLabel* rowLabels, int first) {
  return scan_to_end(rowLabels, rowLabels[first], first + 1);
}

int end_of_user_run(const XnLabel* rowLabels, const XnDepthPixel* rowDepth, int first,
                    std::uint32_t* depthSum) {
  const int end = end_of_run(rowLabels, first);
  *depthSum = add_depths(rowDepth, first, end);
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
