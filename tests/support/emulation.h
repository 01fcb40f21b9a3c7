// The tests of a cross build run under an emulator (scripts/test --arm64 runs
// the arm64 build's under qemu-user), where the same work takes ten to thirty
// times as long as natively. A wait for another program gives it that much
// longer there (waitUntil, UdpReceiver::receive), and a test that repeats one
// check over many inputs (scenes, frames) checks a sample of them, so that the
// emulated suite keeps within CI's time; see cmake/EmulatedTests.cmake.
#pragma once

#include <chrono>

namespace crowdscope::testing {

#ifdef CROWDSCOPE_TESTS_UNDER_EMULATION
inline constexpr bool kUnderEmulation = true;
inline constexpr int kEmulatedTimeFactor = CROWDSCOPE_TESTS_UNDER_EMULATION;
#else
inline constexpr bool kUnderEmulation = false;
inline constexpr int kEmulatedTimeFactor = 1;
#endif

// How long to wait for what takes the given time natively.
inline std::chrono::milliseconds patience(std::chrono::milliseconds native) { return native * kEmulatedTimeFactor; }

}  // namespace crowdscope::testing
