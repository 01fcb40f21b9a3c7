// Memory in use by the whole tracker (sensor library, modules, core, liblo)
// stays the same over 10,000 frames with a person in view, once warmed up:
// every frame's messages are freed, nothing piles up.
#include "core/sensor_nodes.h"
#include "emulation.h"
#include "private_registry.h"
#include "scenes.h"
#include "term/termapp.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <malloc.h>


namespace {

using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using crowdscope::testing::UdpReceiver;
using crowdscope::testing::read_scene;

size_t bytes_in_use() { return mallinfo2().uordblks; }

TEST(Memory, TenThousandFramesWithAPersonLeaveTheMemoryInUseUnchanged) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps its own heap; the allocator's count means nothing here";
#endif
  const PrivateRegistry registry(
      Modules::CameraAndPeople,
      read_scene("walking_round.yaml"));
  registry.useInThisProcess();
  UdpReceiver receiver;  // never read: the messages are sent and dropped

  termapp app("127.0.0.1", receiver.portText().c_str());
  app.maxDepth = create_sensor_nodes(app.sensor);
  app.tracker.clear_presence();
  start_generating(app.sensor);

  // Fewer frames under emulation, as many after the warm-up as before it.
  constexpr int kWarmUp = 500, kFrames = crowdscope::testing::kUnderEmulation ? 1000 : 10000;
  for (int frame = 0; frame < kWarmUp; ++frame) app.update();
  const size_t warm = bytes_in_use();
  int framesWithPerson = 0;
  for (int frame = kWarmUp; frame < kFrames; ++frame) {
    app.update();
    framesWithPerson += app.tracker.users[0].present && app.frame.floorAvailable;
  }
  const size_t after = bytes_in_use();
  std::printf("heap in use after warm-up %zu bytes, after %d frames %zu bytes; %d frames tracked\n",
              warm, kFrames, after, framesWithPerson);
  EXPECT_GT(framesWithPerson, (kFrames - kWarmUp) * 9 / 10);
  EXPECT_EQ(after, warm);
}

}  // namespace
