#include "vector_loops/vector_loops.h"

namespace crowdscope {

InstructionSet usableInstructionSet(InstructionSet requested) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (requested == InstructionSet::baseline) return requested;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? InstructionSet::avx2 : InstructionSet::baseline;
#else
  (void)requested;
  return InstructionSet::baseline;
#endif
}

}  // namespace crowdscope
