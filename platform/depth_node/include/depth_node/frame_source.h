// What a depth node shows: the frames of a source of its own (the simulated
// camera's renderer, a camera driver), handed over one at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace crowdscope::depth_node {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr int kFramesPerSecond = 30;

// What OpenNI reads once, when the node is created, and keeps.
struct SensorDescription {
  std::uint16_t maxDepth;  // millimetres
  double horizontalFov;    // radians
  double verticalFov;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;  // stops and joins the source's threads

  // Set by the node before the first start. The handler runs on the source's
  // thread, outside the source's locks, once for every frame or failure that
  // becomes pending.
  void setNewFrameHandler(std::function<void()> handler) { newFrame_ = std::move(handler); }

  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;

  // Whether a frame (or a failure) waits to be taken, and its timestamp.
  virtual bool pending(std::uint64_t& timestamp) const = 0;
  // Makes the pending frame current and returns 0, or drops a pending failure
  // and returns its status. With nothing pending the current frame stays.
  virtual std::uint32_t take() = 0;

  // The current frame: kPixels depths in millimetres (0: no reading), row-major,
  // unchanged until the next take. Before the first frame, all 0.
  virtual std::uint16_t* depth() = 0;
  virtual std::uint64_t timestamp() const = 0;  // microseconds
  virtual std::uint32_t frameId() const = 0;
  // When the current frame came from the source's device or renderer, before
  // the source did anything with it.
  virtual std::chrono::steady_clock::time_point arrival() const = 0;

  // A text the source tells about itself under a name of its own (OpenNI's
  // string properties of the node); false when it has none by that name.
  virtual bool stringProperty(const char* /*name*/, char* /*value*/, std::uint32_t /*size*/) const {
    return false;
  }

 protected:
  void announceNewFrame() const {
    if (newFrame_) newFrame_();
  }

 private:
  std::function<void()> newFrame_;
};

}  // namespace crowdscope::depth_node
