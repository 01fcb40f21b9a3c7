// The tests of a cross build run under an emulator (scripts/test --arm64 runs
// the arm64 build's under qemu-user), where the same work takes ten to thirty
// times as long as natively. A test that repeats one check over many inputs
// (scenes, frames) checks a sample of them there, so that the emulated suite
// keeps within CI's time; see cmake/EmulatedTests.cmake.
#pragma once

namespace crowdscope::testing {

#ifdef CROWDSCOPE_TESTS_UNDER_EMULATION
inline constexpr bool kUnderEmulation = true;
#else
inline constexpr bool kUnderEmulation = false;
#endif

}  // namespace crowdscope::testing
