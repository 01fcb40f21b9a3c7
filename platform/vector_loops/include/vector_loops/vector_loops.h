// Per-pixel loops compiled twice: for the x86-64 baseline (SSE2), which every
// processor runs, and for AVX2, which most run twice as wide. The processor is
// asked once; no loader tricks (ifuncs), which sanitizers and dlopen()ed
// modules handle badly.
//
// A loop is a struct with a static `run` marked CROWDSCOPE_LOOP_BODY, so that it
// is inlined into, and compiled for, each of the two callers below. Without
// fused multiply-add (GCC only contracts with -mfma), both builds do the same
// IEEE operations in the same order: results are identical whichever runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

namespace crowdscope {

#if defined(__GNUC__) && defined(__x86_64__)
#define CROWDSCOPE_LOOP_BODY __attribute__((always_inline)) inline
#define CROWDSCOPE_WIDE_TARGET __attribute__((target("avx2")))
#else
#define CROWDSCOPE_LOOP_BODY inline
#define CROWDSCOPE_WIDE_TARGET
#endif

// The processor instructions of the per-pixel loops. `baseline` (SSE2) shows
// what a processor without AVX2 costs.
enum class InstructionSet { best, baseline, avx2 };

// Whether `requested` can run here: `best`, or `avx2` on a processor without
// it, becomes what the processor has.
InstructionSet usableInstructionSet(InstructionSet requested);

template <class Loop, class... Args>
auto runBaseline(Args&&... args) {
  return Loop::run(std::forward<Args>(args)...);
}

template <class Loop, class... Args>
CROWDSCOPE_WIDE_TARGET auto runWide(Args&&... args) {
  return Loop::run(std::forward<Args>(args)...);
}

// `set` as returned by usableInstructionSet.
template <class Loop, class... Args>
auto runLoop(InstructionSet set, Args&&... args) {
  return set == InstructionSet::avx2 ? runWide<Loop>(std::forward<Args>(args)...)
                                     : runBaseline<Loop>(std::forward<Args>(args)...);
}

// `condition ? yes : no` for floats, as a bit mask (the compiler keeps a float
// ?: as a branch, which stops the loop from vectorising).
inline float pick(bool condition, float yes, float no) {
  std::uint32_t yesBits, noBits;
  std::memcpy(&yesBits, &yes, sizeof yesBits);
  std::memcpy(&noBits, &no, sizeof noBits);
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(condition);
  const std::uint32_t bits = (yesBits & mask) | (noBits & ~mask);
  float result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

}  // namespace crowdscope
