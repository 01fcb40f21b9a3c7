#include "frame_producer.h"

#include <cmath>

#include "simcam/frame_timing.h"
#include "simcam/pinhole.h"

namespace crowdscope::simcam {

namespace {

// Frame n of a run is due n / 30 s after its start; integer microseconds make
// the steps 33333 or 33334.
std::uint64_t timestampOfSlot(std::uint64_t slot) { return slot * 1000000u / kFramesPerSecond; }

}  // namespace

FrameProducer::FrameProducer(const Scene& scene, std::function<void()> onNewFrame)
    : scene_(scene), onNewFrame_(std::move(onNewFrame)), renderer_(scene_), truth_(scene_.truth, renderer_.floorPlane()) {}

FrameProducer::~FrameProducer() { stop(); }

void FrameProducer::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  hasPending_ = false;
  thread_ = std::thread(&FrameProducer::run, this);
}

void FrameProducer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  thread_ = std::thread();
  if (hasPending_) {  // not taken: a restart makes it again
    nextFrameId_ = pending_.id;
    nextSlot_ = pendingSlot_;
    hasPending_ = false;
  }
}

bool FrameProducer::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return thread_.joinable() && !stopping_;
}

bool FrameProducer::pending(std::uint64_t& timestamp) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (hasPending_) timestamp = pending_.timestamp;
  return hasPending_;
}

std::uint32_t FrameProducer::take(Frame& current, Clock::time_point& arrival) {
  std::uint32_t status = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasPending_) return 0;
    status = failureOf(pending_.id);
    if (status == 0) {
      std::swap(current, pending_);
      arrival = pendingArrival_;
    }
    hasPending_ = false;
  }
  wake_.notify_all();
  return status;
}

std::uint32_t FrameProducer::failureOf(std::uint32_t frameId) const {
  for (const FailedUpdates& failure : scene_.faults.failedUpdates) {
    if (frameId >= failure.first && frameId <= failure.last) return failure.status;
  }
  return 0;
}

double FrameProducer::stallAfter(std::uint32_t frameId) const {
  double seconds = 0;
  for (const Stall& stall : scene_.faults.stalls) {
    if (stall.afterFrame == frameId) seconds += stall.seconds;
  }
  return seconds;
}

// The scene is seen at the frame's time on the grid; the device's clock stamps
// it, and hands it over, a little off it.
bool FrameProducer::deliver(std::uint32_t frameId, std::uint64_t slot,
                            const std::function<Clock::time_point(std::uint64_t)>& slotTime, Frame& work) {
  renderer_.render(frameId, timestampOfSlot(slot), work);
  const std::int64_t clock = clockError(scene_.sensor, frameId);
  work.timestamp = static_cast<std::uint64_t>(static_cast<std::int64_t>(work.timestamp) + clock);
  if (scene_.paced) {
    if (!sleepUntil(slotTime(slot) + std::chrono::microseconds(clock))) return false;
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !hasPending_; });
    if (stopping_) return false;
  }
  // A frame whose update will fail is lost: it has no truth.
  if (failureOf(frameId) == 0) truth_.write(work);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    std::swap(work, pending_);
    pendingArrival_ = Clock::now();
    hasPending_ = true;
    pendingSlot_ = slot;
    nextFrameId_ = frameId + 1;
    nextSlot_ = slot + 1;
  }
  onNewFrame_();
  return true;
}

bool FrameProducer::sleepUntil(Clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_until(lock, until, [this] { return stopping_; });
}

void FrameProducer::run() {
  std::uint32_t frameId;
  std::uint64_t slot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frameId = nextFrameId_;
    slot = nextSlot_;
  }
  // The next frame is due one frame time from now.
  const Clock::time_point start = Clock::now() - std::chrono::microseconds(timestampOfSlot(slot - 1));
  const auto slotTime = [start](std::uint64_t n) { return start + std::chrono::microseconds(timestampOfSlot(n)); };
  Frame work;
  for (;; ++slot, ++frameId) {
    // A frame the device drops never comes, and has no truth; its slot and id
    // pass, so the wait goes on to the next frame.
    if (!droppedFrame(scene_.sensor, frameId) && !deliver(frameId, slot, slotTime, work)) return;

    const double stall = stallAfter(frameId);
    if (stall > 0) {
      const Clock::time_point resume = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stall));
      if (!sleepUntil(resume)) return;
      slot += static_cast<std::uint64_t>(std::llround(stall * kFramesPerSecond));
      std::lock_guard<std::mutex> lock(mutex_);
      nextSlot_ = slot + 1;
    }
  }
}

}  // namespace crowdscope::simcam
