// Per-pixel loops written once as plain C++ and compiled several times: without
// vector instructions (portable), with the architecture's own vectors (SSE2 on
// x86-64, NEON on arm64: every such processor has them), and on x86-64 once more
// for AVX2, which most processors there run twice as wide. The processor is
// asked once; no loader tricks (ifuncs), which sanitizers and dlopen()ed
// modules handle badly.
//
// A loop is a struct with a static `run` marked CROWDSCOPE_LOOP_BODY, so that it
// is inlined into, and compiled for, each of the callers below; runLoop picks
// one. The compiler does the vectorising, in the files that build loops with
// -O3 or -ftree-vectorize. Each build does the same IEEE operations in the same
// order, so results are identical whichever runs: nothing is contracted into a
// fused multiply-add (-ffp-contract=off, for the whole project: arm64 has FMA
// everywhere and GCC would use it), and no reduction of floats is reordered.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace crowdscope {

#if defined(__GNUC__) && !defined(__clang__)
#define CROWDSCOPE_LOOP_BODY __attribute__((always_inline)) inline
#define CROWDSCOPE_PORTABLE_TARGET __attribute__((optimize("no-tree-loop-vectorize", "no-tree-slp-vectorize")))
#else
#define CROWDSCOPE_LOOP_BODY inline
#define CROWDSCOPE_PORTABLE_TARGET
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define CROWDSCOPE_AVX2_TARGET __attribute__((target("avx2")))
#endif

// The processor instructions of the per-pixel loops.
enum class InstructionSet {
  best,      // the widest this processor has
  portable,  // no vector instructions: the reference the others must match
  baseline,  // the architecture's own vectors: SSE2 on x86-64, NEON on arm64
  avx2,      // x86-64 only
};

// Whether `requested` can run here: `best`, or `avx2` on a processor without
// it, becomes what the processor has.
InstructionSet usableInstructionSet(InstructionSet requested);

// The vector instruction sets this processor runs, narrowest first: what the
// portable loops are compared with.
std::vector<InstructionSet> vectorInstructionSets();

// "portable", "sse2", "neon" or "avx2", for tests and benchmarks.
const char* instructionSetName(InstructionSet set);

template <class Loop, class... Args>
CROWDSCOPE_PORTABLE_TARGET auto runPortable(Args&&... args) {
  return Loop::run(std::forward<Args>(args)...);
}

template <class Loop, class... Args>
auto runBaseline(Args&&... args) {
  return Loop::run(std::forward<Args>(args)...);
}

#ifdef CROWDSCOPE_AVX2_TARGET
template <class Loop, class... Args>
CROWDSCOPE_AVX2_TARGET auto runAvx2(Args&&... args) {
  return Loop::run(std::forward<Args>(args)...);
}
#endif

// `set` as returned by usableInstructionSet.
template <class Loop, class... Args>
auto runLoop(InstructionSet set, Args&&... args) {
  if (set == InstructionSet::portable) return runPortable<Loop>(std::forward<Args>(args)...);
#ifdef CROWDSCOPE_AVX2_TARGET
  if (set == InstructionSet::avx2) return runAvx2<Loop>(std::forward<Args>(args)...);
#endif
  return runBaseline<Loop>(std::forward<Args>(args)...);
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
