// Makes the camera's frames on a thread of its own: renders them, paces them in
// real time (or hands them out as fast as they are taken), writes their ground
// truth, and plays the scene's faults.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "simcam/renderer.h"
#include "simcam/scene.h"
#include "simcam/truth_writer.h"

namespace crowdscope::simcam {

class FrameProducer {
 public:
  // onNewFrame runs on the producer thread, outside the producer's lock, once for
  // every frame that becomes pending. Throws std::runtime_error when the truth
  // files cannot be created.
  FrameProducer(const Scene& scene, std::function<void()> onNewFrame);
  ~FrameProducer();  // stops and joins the thread

  FrameProducer(const FrameProducer&) = delete;
  FrameProducer& operator=(const FrameProducer&) = delete;

  void start();  // the first start is time 0; a restart goes on from the last frame
  void stop();
  bool running() const;

  // Whether a frame waits to be taken, and its timestamp.
  bool pending(std::uint64_t& timestamp) const;
  // Makes the pending frame current (swapping buffers with `current`; `arrival`
  // becomes when it was ready) and returns 0, or drops it and returns the
  // failure status the scene gives its frame id. With nothing pending it leaves
  // `current` alone and returns 0.
  std::uint32_t take(Frame& current, std::chrono::steady_clock::time_point& arrival);

 private:
  using Clock = std::chrono::steady_clock;

  void run();
  // Renders, paces and hands over one frame; false when stopped.
  bool deliver(std::uint32_t frameId, std::uint64_t slot,
               const std::function<Clock::time_point(std::uint64_t)>& slotTime, Frame& work);
  // Sleeps until `until` or until stopped; false when stopped.
  bool sleepUntil(Clock::time_point until);
  std::uint32_t failureOf(std::uint32_t frameId) const;
  double stallAfter(std::uint32_t frameId) const;

  const Scene scene_;
  const std::function<void()> onNewFrame_;
  Renderer renderer_;
  TruthWriter truth_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool hasPending_ = false;
  Frame pending_;
  Clock::time_point pendingArrival_;
  std::uint64_t pendingSlot_ = 0;
  // Ids and timestamps go on across a stop and a restart.
  std::uint32_t nextFrameId_ = 1;
  std::uint64_t nextSlot_ = 1;
  std::thread thread_;
};

}  // namespace crowdscope::simcam
