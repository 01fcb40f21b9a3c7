// The frame source the bridges share, on a scripted driver: frames handed over
// as they come, a device that goes away and returns, a recording that ends;
// and the ids and timestamps given out when a device starts over.
#include <XnStatusCodes.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "depth_node/driver_source.h"
#include "depth_node/frame_clock.h"

namespace crowdscope::depth_node {
namespace {

using namespace std::chrono_literals;

// Plays a script of reads, one step a read; then has nothing more.
class ScriptedDriver : public Driver {
 public:
  struct Step {
    Read read;
    std::uint32_t id = 0;
    std::uint64_t timestamp = 0;
  };

  ScriptedDriver(std::vector<Step> steps, int failedReopens) : steps_(steps.begin(), steps.end()), failedReopens_(failedReopens) {}

  bool start() override { return true; }
  void stop() override {}
  Read read(DriverFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (steps_.empty()) {
      std::this_thread::sleep_for(1ms);
      return Read::Nothing;
    }
    const Step step = steps_.front();
    steps_.pop_front();
    frame.id = step.id;
    frame.timestamp = step.timestamp;
    return step.read;
  }
  bool reopen() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++reopens_;
    return reopens_ > failedReopens_;
  }
  int reopens() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reopens_;
  }

 private:
  std::mutex mutex_;
  std::deque<Step> steps_;
  int failedReopens_;
  int reopens_ = 0;
};

using Step = ScriptedDriver::Step;
using Read = Driver::Read;

// What the node's reader gets: a frame's id and timestamp, or a failure.
struct Taken {
  std::uint32_t status;
  std::uint32_t id;
  std::uint64_t timestamp;
  bool operator==(const Taken& other) const {
    return status == other.status && id == other.id && timestamp == other.timestamp;
  }
};

std::ostream& operator<<(std::ostream& out, const Taken& taken) {
  return out << "{status " << taken.status << ", id " << taken.id << ", ts " << taken.timestamp << "}";
}

// Takes what becomes pending, as OpenNI's wait does, until `count` were taken.
std::vector<Taken> takeAll(DriverSource& source, size_t count, std::chrono::milliseconds timeout = 5s) {
  std::vector<Taken> taken;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (taken.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::uint64_t timestamp = 0;
    if (!source.pending(timestamp)) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    const std::uint32_t status = source.take();
    taken.push_back({status, status == 0 ? source.frameId() : 0, status == 0 ? source.timestamp() : 0});
  }
  return taken;
}

TEST(DriverSource, HandsOverEveryFrameWhenLosslessAndOnlyTheLatestOtherwise) {
  const std::vector<Step> frames{{Read::Frame, 1, 100}, {Read::Frame, 2, 200}, {Read::Frame, 3, 300}};
  {
    DriverSource source(std::make_unique<ScriptedDriver>(frames, 0), DriverSource::Delivery::Lossless);
    source.start();
    EXPECT_EQ(takeAll(source, 3), (std::vector<Taken>{{0, 1, 100}, {0, 2, 200}, {0, 3, 300}}));
  }
  DriverSource source(std::make_unique<ScriptedDriver>(frames, 0), DriverSource::Delivery::Latest);
  source.start();
  std::this_thread::sleep_for(100ms);  // all three read meanwhile
  EXPECT_EQ(takeAll(source, 1), (std::vector<Taken>{{0, 3, 300}}));
  std::uint64_t timestamp = 0;
  EXPECT_FALSE(source.pending(timestamp));
}

TEST(DriverSource, ADeviceThatGoesAwayFailsUpdatesUntilItIsBackAndTimeGoesOn) {
  // The last frame before the loss is not lost to it; the device starts over
  // when it returns. Lossless, so that the reader sees every frame.
  auto driver = std::make_unique<ScriptedDriver>(
      std::vector<Step>{{Read::Frame, 7, 7000}, {Read::Lost}, {Read::Frame, 1, 50}, {Read::Frame, 2, 83}}, 1);
  ScriptedDriver& script = *driver;
  DriverSource source(std::move(driver), DriverSource::Delivery::Lossless);
  source.start();
  const std::vector<Taken> taken = takeAll(source, 5);
  EXPECT_EQ(taken, (std::vector<Taken>{{0, 7, 7000},
                                       {XN_STATUS_DEVICE_NOT_CONNECTED, 0, 0},
                                       {XN_STATUS_DEVICE_NOT_CONNECTED, 0, 0},
                                       {0, 8, 7000 + 33333},
                                       {0, 9, 7000 + 33333 + 33}}));
  EXPECT_EQ(script.reopens(), 2);
}

TEST(DriverSource, ARecordingAtItsEndFailsOneUpdateAndGivesNoMore) {
  DriverSource source(std::make_unique<ScriptedDriver>(std::vector<Step>{{Read::Frame, 1, 0}, {Read::Ended}}, 0),
                      DriverSource::Delivery::Lossless);
  source.start();
  EXPECT_EQ(takeAll(source, 2), (std::vector<Taken>{{0, 1, 0}, {XN_STATUS_EOF, 0, 0}}));
  EXPECT_TRUE(takeAll(source, 1, 300ms).empty());
  source.stop();
  EXPECT_FALSE(source.running());
}

struct ClockCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> device;  // id, timestamp
  std::vector<std::pair<std::uint32_t, std::uint64_t>> node;
};

class FrameClockCases : public ::testing::TestWithParam<ClockCase> {};

TEST_P(FrameClockCases, IdsAndTimestampsKeepRising) {
  FrameClock clock;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> node;
  for (auto [id, timestamp] : GetParam().device) {
    clock.stamp(id, timestamp);
    node.emplace_back(id, timestamp);
  }
  EXPECT_EQ(node, GetParam().node);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FrameClockCases,
    ::testing::Values(ClockCase{"TheDevicesOwnWhileTheyRise", {{1, 0}, {2, 33333}, {5, 133333}}, {{1, 0}, {2, 33333}, {5, 133333}}},
                      ClockCase{"IdsFromOneWhenTheDeviceCountsFromNought", {{0, 10}, {1, 20}}, {{1, 10}, {2, 20}}},
                      ClockCase{"ARecordingPlayedAgain",
                                {{1, 0}, {2, 33333}, {1, 0}, {2, 33333}},
                                {{1, 0}, {2, 33333}, {3, 66666}, {4, 99999}}},
                      ClockCase{"ADeviceWhoseClockStartsOverAlone", {{8, 900000}, {9, 1000}}, {{8, 900000}, {9, 933333}}}),
    [](const ::testing::TestParamInfo<ClockCase>& clockCase) { return std::string(clockCase.param.name); });

}  // namespace
}  // namespace crowdscope::depth_node
