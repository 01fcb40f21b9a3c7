/*
 * Runs a camera driver on a thread that reads into work_ and swaps it with pending_ under the
 * mutex; take() swaps pending_ with current_ on the reader's side, so three buffers circulate and
 * no depths are copied between them. The condition variable wake_ carries two signals: a pending
 * slot emptied by take(), and a stop. A loss sends the loop through reopen() until the driver is
 * connected again, while the end of a recording parks the thread until stop().
 */
#include "depth_node/driver_source.h"

#include <XnStatusCodes.h>

namespace crowdscope::depth_node {

namespace {

constexpr auto kRetryInterval = std::chrono::seconds(1);

}  // namespace

DriverSource::DriverSource(std::unique_ptr<Driver> driver, Delivery delivery)
    : driver_(std::move(driver)), delivery_(delivery) {}

DriverSource::~DriverSource() { stop(); }

void DriverSource::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return;
  // False is not passed on to the caller: run() then begins with reopen() instead of read().
  const bool connected = driver_->start();
  stopping_ = false;
  thread_ = std::thread(&DriverSource::run, this, connected);
}

void DriverSource::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // The mutex must be free here: run() takes it to see stopping_, so joining under it would never
  // end. The driver is stopped only after the join, which keeps its stop() from overlapping a
  // read().
  thread_.join();
  driver_->stop();
  std::lock_guard<std::mutex> lock(mutex_);
  thread_ = std::thread();
}

bool DriverSource::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return thread_.joinable() && !stopping_;
}

bool DriverSource::pending(std::uint64_t& timestamp) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hasPending_) return false;
  // A failure has no timestamp of its own, so the current frame's is given.
  timestamp = pendingStatus_ == 0 ? pending_.timestamp : current_.timestamp;
  return true;
}

std::uint32_t DriverSource::take() {
  std::uint32_t status = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasPending_) return 0;
    status = pendingStatus_;
    if (status == 0) std::swap(current_, pending_);
    hasPending_ = false;
    pendingStatus_ = 0;
  }
  wake_.notify_all();
  return status;
}

bool DriverSource::stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

bool DriverSource::sleepFor(Clock::duration duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

void DriverSource::waitUntilStopped() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return stopping_; });
}

bool DriverSource::publish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Latest delivery does not wait: the new frame replaces an untaken one, or a pending failure.
    if (delivery_ == Delivery::Lossless) wake_.wait(lock, [this] { return stopping_ || !hasPending_; });
    if (stopping_) return false;
    std::swap(work_, pending_);
    hasPending_ = true;
    pendingStatus_ = 0;
  }
  // Announced with the mutex released, since a handler may call pending() or take(), which lock
  // it.
  announceNewFrame();
  return true;
}

void DriverSource::publishFailure(std::uint32_t status) {
  {
    // A frame that came before the failure is not lost to it.
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !hasPending_ || pendingStatus_ != 0; });
    if (stopping_) return;
    hasPending_ = true;
    pendingStatus_ = status;
  }
  announceNewFrame();
}

void DriverSource::run(bool connected) {
  while (!stopping()) {
    if (!connected) {
      connected = driver_->reopen();
      if (connected) continue;
      publishFailure(XN_STATUS_DEVICE_NOT_CONNECTED);
      if (!sleepFor(kRetryInterval)) return;
      continue;
    }
    switch (driver_->read(work_)) {
      case Driver::Read::Frame:
        clock_.stamp(work_.id, work_.timestamp);
        if (!publish()) return;
        break;
      case Driver::Read::Nothing:
        break;
      case Driver::Read::Lost:
        connected = false;
        publishFailure(XN_STATUS_DEVICE_NOT_CONNECTED);
        if (!sleepFor(kRetryInterval)) return;
        break;
      case Driver::Read::Ended:
        publishFailure(XN_STATUS_EOF);
        waitUntilStopped();
        return;
    }
  }
}

}  // namespace crowdscope::depth_node
