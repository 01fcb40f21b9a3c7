#include "core/label_runs.h"

#include "core/user_data.h"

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

}  // namespace

// Sixteen labels a step: two compares give a 32-bit mask of equal bytes, whose
// lowest clear bit is the run's end. Only the loop's exit depends on the data.
int end_of_run(const XnLabel* rowLabels, int first) {
  const XnLabel label = rowLabels[first];
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(label));
  int end = first + 1;
  for (; end + 16 <= kMapWidth; end += 16) {
    const unsigned front = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(load(rowLabels + end), pattern)));
    const unsigned back = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(load(rowLabels + end + 8), pattern)));
    const unsigned equalBytes = front | back << 16;
    if (equalBytes != 0xFFFFFFFFu) return end + __builtin_ctz(~equalBytes) / 2;
  }
  return scan_to_end(rowLabels, label, end);
}

// Eight depths a step, moved into signed range so that one multiply-add sums
// them in pairs; the shift is taken back at the end.
std::uint32_t sum_depths(const XnDepthPixel* rowDepth, int first, int end) {
  const __m128i toSigned = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i ones = _mm_set1_epi16(1);
  __m128i pairs = _mm_setzero_si128();
  int x = first;
  for (; x + 8 <= end; x += 8) {
    pairs = _mm_add_epi32(pairs, _mm_madd_epi16(_mm_xor_si128(load(rowDepth + x), toSigned), ones));
  }
  alignas(16) std::uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), pairs);
  const std::uint32_t shifted = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  return shifted + 0x8000u * static_cast<std::uint32_t>(x - first) + add_depths(rowDepth, x, end);
}

#else

int end_of_run(const XnLabel* rowLabels, int first) {
  return scan_to_end(rowLabels, rowLabels[first], first + 1);
}

std::uint32_t sum_depths(const XnDepthPixel* rowDepth, int first, int end) {
  return add_depths(rowDepth, first, end);
}

#endif
