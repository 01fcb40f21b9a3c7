/*
 * Decides which build of the loops may run here. The processor's answer on AVX2 is the one fact
 * behind the choice, the list and the names, so the three agree.
 */
#include "vector_loops/vector_loops.h"

namespace crowdscope {

namespace {

bool hasAvx2() {
#ifdef CROWDSCOPE_AVX2_TARGET
  // The static is initialised on the first call, once even with several threads; later calls read
  // the stored answer.
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
#else
  return false;
#endif
}

}  // namespace

InstructionSet usableInstructionSet(InstructionSet requested) {
  if (requested == InstructionSet::portable || requested == InstructionSet::baseline) return requested;
  // Both best and avx2 end here, so avx2 is returned only where the processor can execute it.
  return hasAvx2() ? InstructionSet::avx2 : InstructionSet::baseline;
}

std::vector<InstructionSet> vectorInstructionSets() {
  std::vector<InstructionSet> sets{InstructionSet::baseline};
  if (hasAvx2()) sets.push_back(InstructionSet::avx2);
  return sets;
}

const char* instructionSetName(InstructionSet set) {
  // Resolved first, so the name is that of the set that would run: best gives "avx2" or the
  // baseline's name.
  switch (usableInstructionSet(set)) {
    case InstructionSet::portable:
      return "portable";
    case InstructionSet::avx2:
      return "avx2";
    default:
#if defined(__x86_64__)
      return "sse2";
#elif defined(__aarch64__)
      return "neon";
#else
      return "baseline";
#endif
  }
}

}  // namespace crowdscope
