// A frame source fed by a camera driver on a thread of its own.
//
// Each frame the driver reads becomes the pending frame; one not taken before
// the next arrives is replaced by it, as a camera drops frames for a slow
// reader. A lossless source instead waits until its pending frame is taken
// (recordings played as fast as they are read). When the device goes away, the
// reader's next update fails with 65570 ("The device is not connected!"), and so
// does one update a second until the driver has opened the device again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "depth_node/frame_clock.h"
#include "depth_node/frame_source.h"

namespace crowdscope::depth_node {

struct DriverFrame {
  std::vector<std::uint16_t> depth = std::vector<std::uint16_t>(kPixels, 0);  // mm, 0: no reading
  std::uint32_t id = 0;                                                      // the device's
  std::uint64_t timestamp = 0;                                               // the device's, microseconds
  std::chrono::steady_clock::time_point arrival;  // when the driver had it, before converting it
};

// What a bridge implements for its driver. All calls come from one thread at a
// time: the node's at start and stop, the source's thread in between.
class Driver {
 public:
  enum class Read {
    Frame,    // `frame` holds the next frame
    Nothing,  // no frame yet: ask again
    Lost,     // the device went away
    Ended,    // a recording at its end: no more frames will come
  };

  virtual ~Driver() = default;

  // Starts the device's depth stream; false when the device has gone.
  virtual bool start() = 0;
  virtual void stop() = 0;
  // Waits a short while (about 100 ms at most) for the next frame.
  virtual Read read(DriverFrame& frame) = 0;
  // After a loss: opens the device again and starts its stream; false while it
  // is not back.
  virtual bool reopen() = 0;
};

class DriverSource : public FrameSource {
 public:
  enum class Delivery { Latest, Lossless };

  DriverSource(std::unique_ptr<Driver> driver, Delivery delivery);
  ~DriverSource() override;  // stops the thread, then the driver

  void start() override;
  void stop() override;
  bool running() const override;
  bool pending(std::uint64_t& timestamp) const override;
  std::uint32_t take() override;

  std::uint16_t* depth() override { return current_.depth.data(); }
  std::uint64_t timestamp() const override { return current_.timestamp; }
  std::uint32_t frameId() const override { return current_.id; }
  std::chrono::steady_clock::time_point arrival() const override { return current_.arrival; }

 private:
  using Clock = std::chrono::steady_clock;

  void run(bool connected);
  // Hands `work_` over as the pending frame; false when stopped meanwhile.
  bool publish();
  void publishFailure(std::uint32_t status);
  // Sleeps for that long or until stopped; false when stopped.
  bool sleepFor(Clock::duration duration);
  void waitUntilStopped();
  bool stopping() const;

  const std::unique_ptr<Driver> driver_;
  const Delivery delivery_;
  FrameClock clock_;   // the thread's
  DriverFrame work_;   // the thread's
  DriverFrame current_;  // OpenNI's

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool hasPending_ = false;
  std::uint32_t pendingStatus_ = 0;  // a failure waits instead of a frame
  DriverFrame pending_;
  std::thread thread_;
};

}  // namespace crowdscope::depth_node
