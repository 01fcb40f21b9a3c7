// The analysis of a frame allocates nothing: everything it needs is allocated
// when the analyzer is made. This binary counts every allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "people_analyzer.h"
#include "synthetic_room.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// GCC takes the replaced operators below for its own and would warn that their
// memory is freed with free(); it is, on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace crowdscope::people {
namespace {

TEST(PeopleAnalyzer, AllocatesNothingPerFrame) {
  const long start = allocations;
  const std::vector<int> probe(16);
  ASSERT_GT(allocations.load(), start) << "allocations are not counted";

  testing::SyntheticRoom room(320, 240, 2300, 20);
  room.addWall(6000);
  room.setNoise(1.5f);
  PeopleAnalyzer analyzer(320, 240, room.fieldOfView());
  analyzer.analyze(room.render().data());
  room.people() = {{2500, -1500}, {3000, 1500}, {4000, 0}};
  for (int frame = 0; frame < 60; ++frame) {
    // Two walk into each other and stand together; the third walks away.
    room.people()[0].across += 25;
    room.people()[1].across -= 25;
    room.people()[2].forward += 40;
    const std::vector<uint16_t>& depth = room.render();
    const long beforeFrame = allocations;
    analyzer.analyze(depth.data());
    ASSERT_EQ(allocations.load(), beforeFrame) << "frame " << frame;
  }
}

}  // namespace
}  // namespace crowdscope::people
