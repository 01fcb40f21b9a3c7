// The simulated camera as a depth node's frame source: the frames its
// FrameProducer renders, and the paths of the ground truth it writes.
#pragma once

#include "depth_node/frame_source.h"
#include "frame_producer.h"
#include "simcam/node_properties.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

class SimulatedFrames : public depth_node::FrameSource {
 public:
  explicit SimulatedFrames(const Scene& scene);  // throws std::runtime_error (truth files)
  ~SimulatedFrames() override;

  void start() override { producer_.start(); }
  void stop() override { producer_.stop(); }
  bool running() const override { return producer_.running(); }
  bool pending(std::uint64_t& timestamp) const override { return producer_.pending(timestamp); }
  std::uint32_t take() override { return producer_.take(current_, arrival_); }

  std::uint16_t* depth() override { return current_.depth.data(); }
  std::uint64_t timestamp() const override { return current_.timestamp; }
  std::uint32_t frameId() const override { return current_.id; }
  std::chrono::steady_clock::time_point arrival() const override { return arrival_; }
  bool stringProperty(const char* name, char* value, std::uint32_t size) const override;

 private:
  const TruthOutput truth_;
  Frame current_;  // read only by OpenNI's thread
  std::chrono::steady_clock::time_point arrival_;
  FrameProducer producer_;
};

}  // namespace crowdscope::simcam
